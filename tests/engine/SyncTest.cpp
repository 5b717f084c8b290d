// Synchronisation: what the source no longer has leaves the target.

#include "engine/BuildFileList.h"
#include "engine/FileList.h"
#include "engine/SynchronizeBackup.h"
#include "engine/TargetTree.h"

#include "support/ChildProcess.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>

// Fixture for the synchronisation step on its own: tests plant entries straight into the item
// folder and check what the step deletes, logs and counts.
class SyncTest : public EngineTest
{
protected:
    // The item folder is made up front so writeAt can plant target entries and the TargetTree in
    // synchronize has a folder to open even when no backup has run yet.
    void SetUp() override
    {
        QDir().mkpath(itemFolder());
        settings.options.showactions = true;
        settings.options.attic = false; // deletion itself; AtticTest moves instead
    }

    // Runs only the synchronisation step over a given pair of lists, so a test can hand it a
    // target list built in a chosen order. The step fills deleted, which tests preset to -1 so a
    // value the step never wrote shows up as a failure.
    SyncOutcome synchronize(const FileList &source, const FileList &target, int &deleted)
    {
        // The tree is built afresh on each call, so a second call in the same test sees the item
        // folder as the first call left it.
        const TargetTree tree(QFile::encodeName(itemFolder()));
        return synchronizeBackup(context, source, target, tree, m_source, deleted);
    }

    // Lists the source from disk with buildFileList and the target through listedTarget, then
    // delegates to the overload above.
    SyncOutcome synchronize(int &deleted)
    {
        FileList source;
        buildFileList(source, m_source);
        return synchronize(source, listedTarget(), deleted);
    }
};

TEST_F(SyncTest, StrayFolderIsRemovedInOneDeletionAndItsFilesAreCounted)
{
    // Sixty files, spread by i % 3 over sub0, sub1 and sub2, all below a single stray folder.
    for (int i = 0; i < 60; ++i)
        writeAt(targetFile(QStringLiteral("stray/sub%1/f%2.txt").arg(i % 3).arg(i)), "x");
    temp.writeFile(QStringLiteral("source/kept.txt"), "k");
    QFile::copy(sourceFile(QStringLiteral("kept.txt")), targetFile(QStringLiteral("kept.txt")));

    int deleted = -1;
    EXPECT_EQ(synchronize(deleted), SyncOutcome::Done);
    // The count is of files, not removals: the one directory removal accounts for all 60 files it
    // held.
    EXPECT_EQ(deleted, 60);
    EXPECT_FALSE(QFileInfo::exists(targetFile(QStringLiteral("stray"))));
    EXPECT_TRUE(QFileInfo::exists(targetFile(QStringLiteral("kept.txt"))));
    EXPECT_EQ(log.messages, QStringList{QStringLiteral("..directory ") + targetFile(QStringLiteral("stray")) +
                                        QStringLiteral(" removed")});
    // The step caption is left empty once the step is done.
    EXPECT_TRUE(host.captions[RecordingHost::index(RunHost::Bar::Step)].isEmpty());
}

TEST_F(SyncTest, EmptyTargetDoesNothing)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    int deleted = -1;
    EXPECT_EQ(synchronize(deleted), SyncOutcome::Done);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(log.messages.isEmpty());
}

// A full run: a source file matched by a mask counts as absent, so its copy in the target is
// deleted and the summary counts 1.
TEST_F(SyncTest, FileExcludedByAMaskIsDeletedFromTheTarget)
{
    temp.writeFile(QStringLiteral("source/work.tmp"), "t");
    temp.writeFile(QStringLiteral("source/work.txt"), "w");
    writeAt(targetFile(QStringLiteral("work.tmp")), "t");
    settings.masks.append(QStringLiteral("*.tmp"));
    ASSERT_TRUE(backup());
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("work.tmp"))));
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("work.txt"))));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..file ") + targetFile(QStringLiteral("work.tmp")) +
                                      QStringLiteral(" deleted")));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..1 files deleted from backup.")));
}

// On a file system that tells case apart, the renamed file arrives under its new name and the old
// spelling is then deleted, so one entry is left.
TEST_F(SyncTest, SourceRenamedToOtherLetterCaseReplacesTheOldNameInTheTarget)
{
    temp.writeFile(QStringLiteral("source/Report.txt"), "draft");
    ASSERT_TRUE(backup());
    ASSERT_TRUE(QFile::rename(sourceFile(QStringLiteral("Report.txt")), sourceFile(QStringLiteral("report.txt"))));
    ASSERT_TRUE(backup());
    EXPECT_EQ(QDir(itemFolder()).entryList(QDir::Files), QStringList{QStringLiteral("report.txt")});
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("report.txt"))), QByteArray("draft"));
}

// With skipexceptions off, the first failed deletion stops the step, so loose.txt, listed second,
// stays and deleted is 0. With it on, the step reports the failure and goes on to delete
// loose.txt, but the outcome is still Failed.
TEST_F(SyncTest, FailedDeletionIsReportedAndSkipExceptionsGoesOn)
{
    writeAt(targetFile(QStringLiteral("locked/a.txt")), "a");
    writeAt(targetFile(QStringLiteral("loose.txt")), "l");
    FolderLock lock(targetFile(QStringLiteral("locked"))); // its file cannot be deleted
    if (!lock.locked())
        GTEST_SKIP() << "cannot lock a folder here";
    // Make sure the locked folder's file comes first, whatever order the listing returns.
    FileList source;
    FileList target;
    buildFileList(source, m_source);
    target.reset(itemFolder());
    ASSERT_TRUE(target.append("locked/a.txt", FileList::Status{1, 0, 0, S_IFREG | 0644}));
    ASSERT_TRUE(target.append("loose.txt", FileList::Status{1, 0, 0, S_IFREG | 0644}));

    int deleted = -1;
    settings.options.skipexceptions = false;
    // Ending on this line shows no deletion was tried after the failed one.
    EXPECT_EQ(synchronize(source, target, deleted), SyncOutcome::Failed);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("loose.txt"))));
    EXPECT_EQ(log.messages.last(), QStringLiteral("..failed to delete file ") +
                                       targetFile(QStringLiteral("locked/a.txt")) + QStringLiteral(" (1)"));

    settings.options.skipexceptions = true;
    EXPECT_EQ(synchronize(source, target, deleted), SyncOutcome::Failed);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("loose.txt"))));
}

// A link in the target to a folder outside it counts as one deleted entry and goes itself, while
// the file in the folder it points to remains.
TEST_F(SyncTest, LinkInTheTargetIsRemovedAsItselfNotWhatItPointsTo)
{
    const QString outside = temp.writeFile(QStringLiteral("outside/precious.txt"), "p");
    ASSERT_EQ(::symlink(QFile::encodeName(temp.filePath(QStringLiteral("outside"))).constData(),
                        QFile::encodeName(targetFile(QStringLiteral("link"))).constData()),
              0);
    int deleted = -1;
    EXPECT_EQ(synchronize(deleted), SyncOutcome::Done);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(QFileInfo(targetFile(QStringLiteral("link"))).isSymLink());
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(SyncTest, AbortStopsBeforeTheNextEntry)
{
    writeAt(targetFile(QStringLiteral("stray.txt")), "s");
    // Abort is set before the step starts, so it stops before the first entry and logs only the
    // interruption line.
    state.abort = true;
    int deleted = -1;
    EXPECT_EQ(synchronize(deleted), SyncOutcome::Failed);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("stray.txt"))));
    EXPECT_EQ(log.messages, QStringList{QStringLiteral("..delete files interrupted by user.")});
}

TEST_F(SyncTest, CopiesArePlacedBeforeAnythingIsDeleted)
{
    // A folder renamed in the source: the new name is in the backup before the old one goes.
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        temp.writeFile(QStringLiteral("source/old/") + QLatin1StringView(name), name);
    ASSERT_TRUE(backup());
    ASSERT_TRUE(QDir().rename(sourceFile(QStringLiteral("old")), sourceFile(QStringLiteral("new"))));
    log.messages.clear();

    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    // Each index is the position of the first log line equal to the text. Ascending indices prove
    // that checking precedes copying, that all three copies finish before old is removed, and that
    // the summary comes right after that removal.
    const qsizetype checking = messageIndex(QStringLiteral("Checking for files to delete from backup.."));
    const qsizetype copying = messageIndex(QStringLiteral("Checking for new and changed files.."));
    const qsizetype lastCopy = messageIndex(QStringLiteral("..3/3 files copied"));
    const qsizetype removed =
        messageIndex(QStringLiteral("..directory ") + targetFile(QStringLiteral("old")) + QStringLiteral(" removed"));
    const qsizetype summary = messageIndex(QStringLiteral("..3 files deleted from backup."));
    ASSERT_GE(checking, 0);
    EXPECT_LT(checking, copying);
    EXPECT_LT(copying, lastCopy);
    EXPECT_LT(lastCopy, removed);
    // The summary line comes directly after the only removal, with no other line between them.
    EXPECT_EQ(summary, removed + 1);
    EXPECT_FALSE(QFileInfo::exists(targetFile(QStringLiteral("old"))));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("new/c.txt"))), QByteArray("c.txt"));
}

TEST_F(SyncTest, NothingIsDeletedWhenACopyFailed)
{
    for (const char *name : {"a.txt", "b.txt"})
        temp.writeFile(QStringLiteral("source/old/") + QLatin1StringView(name), name);
    ASSERT_TRUE(backup());
    ASSERT_TRUE(QDir().rename(sourceFile(QStringLiteral("old")), sourceFile(QStringLiteral("new"))));
    log.messages.clear();

    // The target is full: the renamed folder's files cannot be placed, so the old ones must stay.
    runWithFailingSystemCalls({SYS_copy_file_range}, ENOSPC, [&] {
        // backup() still returns true here; the failed copies show through lastRunFailed and the
        // two failure lines instead.
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..failed to copy ")).size(), 2);
        EXPECT_TRUE(log.messages.contains(
            QStringLiteral("..deletions skipped because a copy failed: 2 files stay in the backup.")))
            << log.messages.join(u'\n').toStdString();
        // No line names the old directory at all, so it was neither removed nor reported as
        // removed.
        EXPECT_TRUE(messagesStartingWith(QStringLiteral("..directory ") + targetFile(QStringLiteral("old"))).isEmpty());
    });
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("old/a.txt"))), QByteArray("a.txt"));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("old/b.txt"))), QByteArray("b.txt"));

    // With room again, the move completes.
    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed());
    EXPECT_FALSE(QFileInfo::exists(targetFile(QStringLiteral("old"))));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("new/b.txt"))), QByteArray("b.txt"));
}
