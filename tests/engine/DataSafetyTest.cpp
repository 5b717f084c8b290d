// What a backup run must never do, whatever the file system shows it: delete a backup because a folder
// could not be read or a disk is missing, write or delete outside the backup through a link, or let two
// items' trees mix.

#include "platform/FileRoutines.h"
#include "engine/BuildFileList.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "engine/SynchronizeBackup.h"
#include "engine/TargetTree.h"
#include "settings/ItemFolders.h"
#include "support/ChildProcess.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void setMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
}

} // namespace

class DataSafetyTest : public EngineTest
{
protected:
    void SetUp() override
    {
        settings.options.synchronize = true;
        settings.options.showactions = true;
    }

    // A backup of the source as it stands now.
    void backUpOnce()
    {
        ASSERT_TRUE(backup());
        ASSERT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        log.messages.clear();
    }
};

// ---- Folders that cannot be read ---------------------------------------------------------------------

TEST_F(DataSafetyTest, UnreadableSourceRootDeletesNothingAndFailsTheItem)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    temp.writeFile(QStringLiteral("source/sub/b.txt"), "b");
    backUpOnce();
    const QStringList before = filesBelow(itemFolder());

    runUnprivileged(temp.path(), [&] {
        setMode(m_source, 0311); // can be entered, not listed
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..cannot read folder ") + m_source + QStringLiteral(": ") +
                                          qt_error_string(EACCES)))
            << log.messages.join(u'\n').toStdString();
        EXPECT_TRUE(host.massDeletionQuestions.isEmpty());
        setMode(m_source, 0755);
    });
    EXPECT_EQ(filesBelow(itemFolder()), before);
}

TEST_F(DataSafetyTest, UnreadableSubFolderKeepsItsBackupWhileTheRestIsMirrored)
{
    temp.writeFile(QStringLiteral("source/locked/kept.txt"), "k");
    temp.writeFile(QStringLiteral("source/locked/deeper/kept2.txt"), "k2");
    temp.writeFile(QStringLiteral("source/open/gone.txt"), "g");
    temp.writeFile(QStringLiteral("source/open/stays.txt"), "s");
    backUpOnce();
    QFile::remove(sourceFile(QStringLiteral("open/gone.txt")));

    runUnprivileged(temp.path(), [&] {
        setMode(sourceFile(QStringLiteral("locked")), 0311);
        settings.options.showchanged = true; // the preview must not call the unread files missing either
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..cannot read folder ") +
                                          sourceFile(QStringLiteral("locked")) + QStringLiteral(": ") +
                                          qt_error_string(EACCES)));
        ASSERT_EQ(host.previews.size(), 1);
        EXPECT_EQ(host.previews.first(),
                  QStringList{QStringLiteral("File ") + targetFile(QStringLiteral("open/gone.txt")) +
                              QStringLiteral(" does not exist on source")});
        setMode(sourceFile(QStringLiteral("locked")), 0755);
    });
    EXPECT_EQ(filesBelow(itemFolder()),
              (QStringList{QStringLiteral("locked/deeper/kept2.txt"), QStringLiteral("locked/kept.txt"),
                           QStringLiteral("open/stays.txt")}));
}

TEST_F(DataSafetyTest, EntryThatCannotBeExaminedIsAProblemNotAnAbsence)
{
    temp.writeFile(QStringLiteral("source/dir/file.txt"), "f");
    runUnprivileged(temp.path(), [&] {
        // Listed but not searchable: the names are there, their details are not.
        setMode(sourceFile(QStringLiteral("dir")), 0644);
        FileList list;
        buildFileList(list, m_source);
        ASSERT_EQ(list.problems().size(), 1u);
        EXPECT_EQ(list.problems().front().relativePath, "dir/file.txt");
        EXPECT_EQ(list.problems().front().error, EACCES);
        EXPECT_FALSE(list.problems().front().folder);
        setMode(sourceFile(QStringLiteral("dir")), 0755);
    });
}

// ---- Mass deletion -----------------------------------------------------------------------------------

TEST_F(DataSafetyTest, DeletingMostOfABackupIsAskedFirstAndNoDeletesNothingButCopies)
{
    for (int i = 0; i < 20; ++i)
        temp.writeFile(QStringLiteral("source/f%1.txt").arg(i), "x");
    backUpOnce();
    for (int i = 0; i < 15; ++i) // as an emptied cloud folder or a half-synchronised disk would
        QFile::remove(sourceFile(QStringLiteral("f%1.txt").arg(i)));
    temp.writeFile(QStringLiteral("source/new.txt"), "n");

    host.massDeletionAnswer = RunHost::Answer::No;
    EXPECT_TRUE(backup());
    EXPECT_EQ(host.massDeletionQuestions,
              QStringList{QStringLiteral("Synchronisation would delete 15 of 20 files from the backup of ") + m_source +
                          QStringLiteral(". Delete them?")});
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_TRUE(
        log.messages.contains(QStringLiteral("..deletions skipped: 15 of 20 files would have gone from the backup.")));
    EXPECT_EQ(filesBelow(itemFolder()).size(), 21); // nothing deleted, the new file copied
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("new.txt"))), QByteArray("n"));

    host.massDeletionAnswer = RunHost::Answer::Yes;
    EXPECT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed());
    EXPECT_EQ(filesBelow(itemFolder()).size(), 6);
}

TEST_F(DataSafetyTest, MassDeletionRule)
{
    constexpr std::int64_t MB = std::int64_t(1) << 20;
    const struct
    {
        const char *name;
        int backupFiles;
        int sourceKeeps;
        std::int64_t maxPercent;
        bool asked;
        std::int64_t goneSize = 1; // each file that goes
        std::int64_t keptSize = 1; // each file that stays
    } cases[] = {
        {"an emptied source, however small the backup", 2, 0, 50, true},
        {"more than half and more than ten", 22, 10, 50, true},
        {"half exactly", 22, 11, 50, false},
        {"ten files are few", 12, 2, 50, false},
        {"a stricter share", 100, 85, 10, true},
        {"switched off", 20, 0, 0, false},
        {"three files holding most of the bytes", 100, 97, 50, true, 30 * MB, 4096},
        {"most of the bytes, but only a little", 4, 1, 50, false, 300 * 1024, 1},
        {"half of the bytes exactly", 4, 2, 50, false, 2 * MB, 2 * MB},
        {"bytes switched off", 4, 1, 0, false, 30 * MB, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileList source;
        FileList target;
        source.reset(dir.makeDir(QStringLiteral("s")));
        target.reset(dir.makeDir(QStringLiteral("t")));
        std::int64_t bytes = 0;
        for (int i = 0; i < c.backupFiles; ++i) {
            const std::string name = "f" + std::to_string(i);
            const bool kept = i < c.sourceKeeps;
            const std::int64_t size = kept ? c.keptSize : c.goneSize;
            bytes += size;
            dir.writeFile(QStringLiteral("t/") + QString::fromStdString(name), "x");
            ASSERT_TRUE(target.append(name, FileList::Status{size, 0, 0, S_IFREG | 0644}));
            if (kept) {
                ASSERT_TRUE(source.append(name, FileList::Status{size, 0, 0, S_IFREG | 0644}));
            }
        }
        settings.options.maxdeletepercent = c.maxPercent;
        host.massDeletionQuestions.clear();
        host.massDeletionAnswer = RunHost::Answer::No;
        int deleted = -1;
        const SyncOutcome outcome =
            synchronizeBackup(context, source, target, TargetTree(native(dir.filePath(QStringLiteral("t")))),
                              QStringLiteral("/src"), deleted);
        EXPECT_EQ(host.massDeletionQuestions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(outcome, c.asked ? SyncOutcome::Declined : SyncOutcome::Done);
        EXPECT_EQ(deleted, c.asked ? 0 : c.backupFiles - c.sourceKeeps);
        // A question asked for the bytes names them.
        if (c.asked && c.goneSize > MB) {
            const int gone = c.backupFiles - c.sourceKeeps;
            EXPECT_EQ(host.massDeletionQuestions.value(0),
                      QStringLiteral("Synchronisation would delete %1 of %2 files (%3 of %4) from the backup of /src. "
                                     "Delete them?")
                          .arg(gone)
                          .arg(c.backupFiles)
                          .arg(sizeToText(gone * c.goneSize), sizeToText(bytes)));
        }
    }
}

// ---- Items that would share or nest ------------------------------------------------------------------

TEST_F(DataSafetyTest, BackupFolderNestedWithItsSourceIsRefusedBeforeAnythingIsTouched)
{
    // A target that holds the source, without a folder of the item's own: synchronisation would delete
    // the source itself.
    const QString holder = temp.makeDir(QStringLiteral("holder"));
    const QString source = temp.writeFile(QStringLiteral("holder/docs/letter.txt"), "precious");
    const QString sourceFolder = QFileInfo(source).path();
    settings.options.dontcreatedir = true;
    settings.items.clear();
    addItem(sourceFolder, holder);
    EXPECT_FALSE(engine.backUpItem(sourceFolder, sourceFolder, holder));
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_EQ(readWholeFile(source), QByteArray("precious"));
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Generating")).isEmpty());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("The target folder ") + holder +
                                      QStringLiteral(" and the source folder ") + sourceFolder +
                                      QStringLiteral(" lie inside one another. Skipping.")))
        << log.messages.join(u'\n').toStdString();

    // A target inside the source would back the backup up into itself, one level deeper every run.
    settings.options.dontcreatedir = false;
    const QString inside = temp.makeDir(QStringLiteral("holder/docs/backup"));
    settings.items.clear();
    addItem(sourceFolder, inside);
    EXPECT_FALSE(engine.backUpItem(sourceFolder, sourceFolder, inside));
    EXPECT_TRUE(QDir(inside).isEmpty());
}

TEST_F(DataSafetyTest, ItemsWhoseFoldersCollideAreBothRefused)
{
    const QString a = temp.writeFile(QStringLiteral("data/ab/one.txt"), "1");
    const QString b = temp.writeFile(QStringLiteral("data/a/b/two.txt"), "2");
    settings.items.clear();
    addItem(QFileInfo(a).path(), m_target);
    addItem(QFileInfo(b).path(), m_target);
    EXPECT_FALSE(engine.backupAll());
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_TRUE(QDir(m_target).isEmpty());
    EXPECT_EQ(messagesStartingWith(QStringLiteral("The backup of ")).size(), 2);
}

// ---- Links in the backup -----------------------------------------------------------------------------

TEST_F(DataSafetyTest, LinkInTheBackupNeverRedirectsACopyOrADeletion)
{
    const QString outside = temp.makeDir(QStringLiteral("outside"));
    temp.writeFile(QStringLiteral("outside/stray.txt"), "not the backup's");
    temp.writeFile(QStringLiteral("outside/f.txt"), "someone else's");
    temp.writeFile(QStringLiteral("source/d/f.txt"), "from the source");
    QDir().mkpath(itemFolder());
    makeLink(outside, targetFile(QStringLiteral("d")));

    // Without synchronisation nothing may be deleted: the copy fails rather than go through the link.
    settings.options.synchronize = false;
    EXPECT_TRUE(backup());
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_EQ(messagesStartingWith(QStringLiteral("..") + targetFile(QStringLiteral("d"))),
              QStringList{QStringLiteral("..") + targetFile(QStringLiteral("d")) +
                          QStringLiteral(" in the backup is a link, not a folder")})
        << log.messages.join(u'\n').toStdString();
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..failed to copy")).isEmpty());
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("outside/f.txt"))), QByteArray("someone else's"));

    // With it, the link is removed as itself and a real folder takes its place.
    settings.options.synchronize = true;
    EXPECT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo(targetFile(QStringLiteral("d"))).isSymLink());
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("d/f.txt"))), QByteArray("from the source"));
    EXPECT_EQ(filesBelow(outside), (QStringList{QStringLiteral("f.txt"), QStringLiteral("stray.txt")}));
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("outside/f.txt"))), QByteArray("someone else's"));
}

TEST_F(DataSafetyTest, DeletionsResolveNoLinkOnTheWay)
{
    // The listing saw a real folder; by the time of the deletion it is a link to another tree.
    temp.writeFile(QStringLiteral("outside/victim.txt"), "v");
    writeAt(targetFile(QStringLiteral("d/victim.txt")), "old backup");
    const FileList target = listedTarget();
    FileList source;
    buildFileList(source, m_source);
    ASSERT_TRUE(QDir(targetFile(QStringLiteral("d"))).removeRecursively());
    makeLink(temp.filePath(QStringLiteral("outside")), targetFile(QStringLiteral("d")));

    settings.options.maxdeletepercent = 0;
    int deleted = -1;
    const TargetTree tree(native(itemFolder()));
    EXPECT_EQ(synchronizeBackup(context, source, target, tree, m_source, deleted), SyncOutcome::Done);
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("outside/victim.txt"))), QByteArray("v"));
    EXPECT_FALSE(QFileInfo::exists(targetFile(QStringLiteral("d"))));
}

TEST_F(DataSafetyTest, TheSourceStillFollowsItsLinks)
{
    temp.writeFile(QStringLiteral("elsewhere/linked.txt"), "l");
    makeLink(temp.filePath(QStringLiteral("elsewhere")), sourceFile(QStringLiteral("via-link")));
    backUpOnce();
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("via-link/linked.txt"))), QByteArray("l"));
    EXPECT_FALSE(QFileInfo(targetFile(QStringLiteral("via-link"))).isSymLink());
    backUpOnce(); // and the second run finds the pair unchanged
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..copying")).isEmpty());
}

// ---- What the mirror holds ---------------------------------------------------------------------------

TEST_F(DataSafetyTest, FolderLeftOutByAMaskKeepsTheFilesThatStay)
{
    temp.writeFile(QStringLiteral("source/cache.tmp/keep.txt"), "k");
    settings.masks.append(QStringLiteral("*.tmp"));
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "with the preview" : "without the preview");
        QDir(itemFolder()).removeRecursively();
        settings.options.showchanged = preview;
        for (int run = 0; run < 3; ++run) {
            ASSERT_TRUE(backup());
            EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("cache.tmp/keep.txt"))), QByteArray("k")) << run;
            EXPECT_TRUE(messagesStartingWith(QStringLiteral("..directory ") + targetFile(QStringLiteral("cache.tmp")) +
                                             QStringLiteral(" removed"))
                            .isEmpty());
        }
    }
}

TEST_F(DataSafetyTest, EntryThatChangedTypeIsReplacedThroughTheDeletionStep)
{
    temp.writeFile(QStringLiteral("source/becomes-folder"), "file first");
    temp.writeFile(QStringLiteral("source/becomes-file/inner.txt"), "folder first");
    backUpOnce();
    QFile::remove(sourceFile(QStringLiteral("becomes-folder")));
    temp.writeFile(QStringLiteral("source/becomes-folder/inner.txt"), "now a folder");
    QDir(sourceFile(QStringLiteral("becomes-file"))).removeRecursively();
    temp.writeFile(QStringLiteral("source/becomes-file"), "now a file");

    for (const bool preview : {true, false}) {
        EXPECT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("becomes-folder/inner.txt"))), QByteArray("now a folder"));
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("becomes-file"))), QByteArray("now a file"));
        settings.options.showchanged = preview;
    }
}

TEST_F(DataSafetyTest, EmptySourceFoldersAreMirroredAndThePreviewSettles)
{
    temp.makeDir(QStringLiteral("source/empty/nested-empty"));
    settings.options.showchanged = true;
    ASSERT_TRUE(backup());
    EXPECT_TRUE(QFileInfo(targetFile(QStringLiteral("empty/nested-empty"))).isDir());
    host.previews.clear();
    ASSERT_TRUE(backup());
    EXPECT_TRUE(host.previews.isEmpty());
}

TEST_F(DataSafetyTest, NamesThatAreNotUtf8KeepTheirBytesThroughCopyAndSync)
{
    const QByteArray folder = native(m_source) + "/dir\xff";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const int fd = ::open((folder + "/inner\xfe.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "raw", 3), 3);
    ::close(fd);

    backUpOnce();
    const QByteArray copy = native(itemFolder()) + "/dir\xff/inner\xfe.txt";
    struct stat st;
    ASSERT_EQ(::stat(copy.constData(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    backUpOnce();
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..copying")).isEmpty());

    ASSERT_EQ(::unlink((folder + "/inner\xfe.txt").constData()), 0);
    ASSERT_EQ(::rmdir(folder.constData()), 0);
    backUpOnce();
    EXPECT_NE(::lstat((native(itemFolder()) + "/dir\xff").constData(), &st), 0);
}

// ---- Deletion failures -------------------------------------------------------------------------------

TEST_F(DataSafetyTest, AnEntryThatCannotBeExaminedIsAFailedDeletionNotAnAbsentOne)
{
    writeAt(targetFile(QStringLiteral("closed/stray.txt")), "s");
    writeAt(targetFile(QStringLiteral("kept.txt")), "k");
    temp.writeFile(QStringLiteral("source/kept.txt"), "k");
    runUnprivileged(temp.path(), [&] {
        const FileList target = listedTarget();
        FileList source;
        buildFileList(source, m_source);
        // Its folder can no longer be searched: whether the file is there cannot be told.
        setMode(targetFile(QStringLiteral("closed")), 0600);
        FileList targetFileOnly;
        targetFileOnly.reset(itemFolder());
        ASSERT_TRUE(targetFileOnly.append("closed/stray.txt", FileList::Status{1, 0, 0, S_IFREG | 0644}));
        int deleted = -1;
        EXPECT_EQ(
            synchronizeBackup(context, source, targetFileOnly, TargetTree(native(itemFolder())), m_source, deleted),
            SyncOutcome::Failed);
        EXPECT_EQ(log.messages, QStringList{QStringLiteral("..failed to delete file ") +
                                            targetFile(QStringLiteral("closed/stray.txt")) + QStringLiteral(" (2)")});
        setMode(targetFile(QStringLiteral("closed")), 0755);
    });
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("closed/stray.txt"))));
}

// ---- Copies on file systems that refuse things -------------------------------------------------------

TEST_F(DataSafetyTest, ATargetThatKeepsNoPermissionsStillGetsItsCopies)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    runWithFailingSystemCalls({SYS_fchmod, SYS_fchmodat, SYS_chmod}, EPERM, [&] {
        EXPECT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("a.txt"))), QByteArray("a"));
    });
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("a.txt"))), QByteArray("a"));
}

TEST_F(DataSafetyTest, AReplacedCopyReachesTheDiskBeforeItTakesTheOldOnesPlace)
{
    // The file system cannot be flushed here: a copy that replaces an earlier one must then fail and keep
    // the earlier one, while a new copy, which puts nothing at risk, is placed all the same; and the run
    // does not call the backup ready on disk.
    temp.writeFile(QStringLiteral("source/changed.txt"), "new content");
    writeAt(targetFile(QStringLiteral("changed.txt")), "old");
    temp.writeFile(QStringLiteral("source/new.txt"), "n");
    runWithFailingSystemCalls({SYS_syncfs, SYS_sync_file_range, SYS_fdatasync, SYS_fsync, SYS_sync}, EIO, [&] {
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..failed to copy ")),
                  QStringList{QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("changed.txt")) +
                              QStringLiteral(" (11 Byte(s)): ") + qt_error_string(EIO)});
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..error(s) while copying, 1/2 files copied")));
        EXPECT_TRUE(
            log.messages.contains(QStringLiteral("..error writing the backup to disk: ") + qt_error_string(EIO)));
    });
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("changed.txt"))), QByteArray("old"));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("new.txt"))), QByteArray("n"));
    EXPECT_EQ(QDir(itemFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
}

TEST_F(DataSafetyTest, ManyReplacedCopiesAreFlushedInBatchesAndAllPlaced)
{
    // More than one batch, half of them on helper threads.
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        temp.writeFile(QStringLiteral("source/") + name, "new " + QByteArray::number(i));
        writeAt(targetFile(name), "old");
    }
    settings.options.showactions = false;
    EXPECT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..300/300 files copied")));
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("f%1.txt").arg(i))), "new " + QByteArray::number(i));
    EXPECT_EQ(QDir(itemFolder()).entryList(QDir::Files | QDir::Hidden).size(), 300);
}

TEST_F(DataSafetyTest, SparseFilesStaySparse)
{
    const QString source = sourceFile(QStringLiteral("sparse.bin"));
    constexpr std::int64_t Size = std::int64_t(256) << 20;
    const int fd = ::open(native(source).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "middle", 6, Size / 2), 6);
    ASSERT_EQ(::ftruncate(fd, Size), 0);
    ::close(fd);
    struct stat st;
    ASSERT_EQ(::stat(native(source).constData(), &st), 0);
    if (st.st_blocks * 512 > (std::int64_t(1) << 20))
        GTEST_SKIP() << "this file system keeps no holes";

    backUpOnce();
    ASSERT_EQ(::stat(native(targetFile(QStringLiteral("sparse.bin"))).constData(), &st), 0);
    EXPECT_EQ(st.st_size, Size);
    EXPECT_LE(st.st_blocks * 512, std::int64_t(1) << 20);
    QFile copy(targetFile(QStringLiteral("sparse.bin")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.seek(Size / 2 - 1));
    EXPECT_EQ(copy.read(8), QByteArray("\0middle\0", 8));
}
