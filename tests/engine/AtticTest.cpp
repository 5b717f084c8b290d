// The attic: what synchronisation removes and what a changed file replaces is moved aside by a rename,
// never part of the mirror, and pruned by age at the end of a successful run or by need when the disk
// fills up.

#include "settings/ItemFolders.h"
#include "support/ChildProcess.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symlink's own inode is returned rather than its target's. On failure the
// expectation fails and the zeroed inode is returned.
ino_t inodeOf(const QString &path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_ino;
}

} // namespace

// Fixture for the attic tests, built on the engine fixture. Its helpers locate the attic and its
// per-run folders and plant earlier runs in it.
class AtticTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // Without synchronize a run deletes nothing from the backup, so nothing would go to the
        // attic. showactions turns on the per-file "moved to the attic" lines.
        settings.options.synchronize = true;
        settings.options.showactions = true;
    }

    // Where the attic lies depends on dontcreatedir. With it set, the attic lies inside the target
    // as ".quillstow-attic" (see the assertion in the hidden-attic test).
    QString attic() const { return atticFolderOf(m_source, m_target, settings.options.dontcreatedir); }
    // Each run gets a folder named by its time, such as "2026-01-02 120000".
    QString run(const QString &name) const { return attic() + u'/' + name; }
    // The attic's entries, sorted.
    QStringList atticEntries() const
    {
        // Hidden and system entries are included so that nothing in the attic escapes the checks.
        // Sorting by name also puts the dated run folders in time order.
        return QDir(attic()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    }
    // An earlier run's folder holding one file of this size.
    void makeRun(const QString &name, qsizetype size = 1) const
    {
        // The folder is named after the run and holds a single file, kept.bin. Its size lets the
        // disk-space tests control how much room each run frees.
        writeAt(run(name) + QStringLiteral("/kept.bin"), filled(size));
    }

    // Asserts that the run succeeded, then clears the log so that the next checks see only what
    // later runs write.
    void backUpOnce()
    {
        ASSERT_TRUE(backup());
        ASSERT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        log.messages.clear();
    }
};

TEST_F(AtticTest, DeletedAndReplacedFilesAreMovedIntoTheAtticByRename)
{
    writeAt(sourceFile(QStringLiteral("gone.txt")), "gone");
    writeAt(sourceFile(QStringLiteral("dir/inner.txt")), "inner");
    writeAt(sourceFile(QStringLiteral("changed.txt")), "first version");
    backUpOnce();
    EXPECT_FALSE(QFileInfo::exists(attic())); // nothing was moved, so no attic yet
    // Inodes are taken after the first run so that the attic's entries can be shown to be the very
    // same files, moved and not copied.
    const ino_t gone = inodeOf(targetFile(QStringLiteral("gone.txt")));
    const ino_t dir = inodeOf(targetFile(QStringLiteral("dir")));
    const ino_t changed = inodeOf(targetFile(QStringLiteral("changed.txt")));

    ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("gone.txt"))));
    ASSERT_TRUE(QDir(sourceFile(QStringLiteral("dir"))).removeRecursively());
    writeAt(sourceFile(QStringLiteral("changed.txt")), "second version, longer");
    // One day later than the fixture's start, so the run folder below is "2026-01-02 120000". The
    // first run's time, 2026-01-01 12:00:00, shows up in the hidden-attic test.
    clock.advanceDays(1);
    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();

    // The same inodes: renamed, not copied.
    const QString day = run(QStringLiteral("2026-01-02 120000"));
    EXPECT_EQ(inodeOf(day + QStringLiteral("/gone.txt")), gone);
    EXPECT_EQ(inodeOf(day + QStringLiteral("/dir")), dir);
    EXPECT_EQ(inodeOf(day + QStringLiteral("/changed.txt")), changed);
    EXPECT_EQ(readWholeFile(day + QStringLiteral("/changed.txt")), "first version");
    EXPECT_EQ(readWholeFile(day + QStringLiteral("/dir/inner.txt")), "inner");
    // Only changed.txt is left in the item's folder: the deleted file and the deleted folder have
    // left the mirror.
    EXPECT_EQ(filesBelow(itemFolder()), QStringList{QStringLiteral("changed.txt")});
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("changed.txt"))), "second version, longer");
    EXPECT_EQ(permissionBits(attic()), 0700);
    for (const char *path : {"gone.txt", "dir", "changed.txt"}) {
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..moved to the attic: ") +
                                          targetFile(QString::fromLatin1(path))))
            << path << '\n'
            << log.messages.join(u'\n').toStdString();
    }
    // Two deletions (gone.txt and dir), but three moves, because the replaced old version of
    // changed.txt went to the attic as well.
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..2 files deleted from backup.")));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..3 files moved to the attic")));

    // A run within the same second keeps a folder of its own; without showactions only the count is said.
    log.messages.clear();
    settings.options.showactions = false;
    writeAt(sourceFile(QStringLiteral("changed.txt")), "third");
    ASSERT_TRUE(backup());
    // The clock did not move, yet this run's folder is 120001, one second after the earlier name.
    // The earlier run's folder is not reused, as the next line confirms.
    EXPECT_EQ(readWholeFile(run(QStringLiteral("2026-01-02 120001/changed.txt"))), "second version, longer");
    EXPECT_EQ(readWholeFile(day + QStringLiteral("/changed.txt")), "first version");
    // With showactions off, no per-file "moved" line appears, only the count.
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..moved to the attic")).isEmpty());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..1 files moved to the attic")))
        << log.messages.join(u'\n').toStdString();
}

TEST_F(AtticTest, WithVerifyAfterCopyOnlyTheCopiesReplacedGoThere)
{
    // Read back before they are placed, new files wait beside replacements; they replace nothing.
    settings.options.verifyaftercopy = true;
    writeAt(sourceFile(QStringLiteral("dir/changed.txt")), "first version");
    backUpOnce();
    EXPECT_FALSE(QFileInfo::exists(attic()));

    writeAt(sourceFile(QStringLiteral("dir/changed.txt")), "second version, longer");
    writeAt(sourceFile(QStringLiteral("dir/new.txt")), "new");
    clock.advanceDays(1);
    backUpOnce();
    // Only the replaced file is in the attic. new.txt replaced nothing, so none of it reaches the
    // attic.
    EXPECT_EQ(filesBelow(attic()), QStringList{QStringLiteral("2026-01-02 120000/dir/changed.txt")});
    EXPECT_EQ(readWholeFile(run(QStringLiteral("2026-01-02 120000/dir/changed.txt"))), "first version");
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("dir/changed.txt"))), "second version, longer");
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("dir/new.txt"))), "new");
}

TEST_F(AtticTest, WithTheAtticOffDeletionsAndReplacementsAreFinal)
{
    settings.options.attic = false;
    writeAt(sourceFile(QStringLiteral("gone.txt")), "gone");
    writeAt(sourceFile(QStringLiteral("changed.txt")), "one");
    backUpOnce();
    QFile::remove(sourceFile(QStringLiteral("gone.txt")));
    writeAt(sourceFile(QStringLiteral("changed.txt")), "two!");
    backUpOnce();
    // The target holds only the item folder's changed.txt. gone.txt was deleted outright and no
    // attic folder was made.
    EXPECT_EQ(filesBelow(m_target), QStringList{folderNameToken(m_source) + QStringLiteral("/changed.txt")});
}

TEST_F(AtticTest, TheMassDeletionGuardStillAsks)
{
    // Deleting all twelve files in one run is enough to raise the mass-deletion question.
    for (int i = 0; i < 12; ++i)
        writeAt(sourceFile(QStringLiteral("f%1.txt").arg(i)), "x");
    backUpOnce();
    for (int i = 0; i < 12; ++i)
        QFile::remove(sourceFile(QStringLiteral("f%1.txt").arg(i)));

    // Answering No still ends the run successfully, but nothing is deleted and no attic is
    // created.
    host.massDeletionAnswer = RunHost::Answer::No;
    ASSERT_TRUE(backup());
    EXPECT_EQ(host.massDeletionQuestions.size(), 1);
    EXPECT_EQ(filesBelow(itemFolder()).size(), 12);
    EXPECT_FALSE(QFileInfo::exists(attic()));

    // The question is asked again on the next run (count 2). This time all twelve files go to the
    // attic rather than being lost.
    host.massDeletionAnswer = RunHost::Answer::Yes;
    ASSERT_TRUE(backup());
    EXPECT_EQ(host.massDeletionQuestions.size(), 2);
    EXPECT_TRUE(filesBelow(itemFolder()).isEmpty());
    EXPECT_EQ(filesBelow(attic()).size(), 12); // a mistaken Yes can be undone
}

TEST_F(AtticTest, AnAtticInsideTheTargetIsNeverListedSynchronisedOrPreviewed)
{
    // dontcreatedir writes the item straight into the target, so the attic ends up among the
    // backed-up files. showchanged turns on the preview that must not list it.
    settings.options.dontcreatedir = true;
    settings.options.showchanged = true;
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    writeAt(sourceFile(QStringLiteral("b.txt")), "b");
    // The name is the attic's: a source folder of that name would be written into it.
    writeAt(sourceFile(QStringLiteral(".quillstow-attic/planted.txt")), "p");
    backUpOnce();
    QFile::remove(sourceFile(QStringLiteral("b.txt")));
    ASSERT_TRUE(backup());
    // Confirms that the attic really lies inside the target, which is what makes this test
    // meaningful.
    ASSERT_EQ(attic(), m_target + QStringLiteral("/.quillstow-attic"));
    EXPECT_EQ(filesBelow(attic()), QStringList{QStringLiteral("2026-01-01 120000/b.txt")});

    // Runs that change nothing see nothing: neither the preview nor synchronisation meets the attic.
    host.previews.clear();
    log.messages.clear();
    // Two runs in a row with no source change: in neither may the existing attic look like an
    // extra target entry to delete or to preview.
    ASSERT_TRUE(backup());
    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_TRUE(host.previews.isEmpty()) << host.previews.value(0).join(u'\n').toStdString();
    EXPECT_EQ(filesBelow(attic()), QStringList{QStringLiteral("2026-01-01 120000/b.txt")});
    // The target holds the attic and a.txt. The planted source folder was never copied into it.
    EXPECT_EQ(filesBelow(m_target), (QStringList{QStringLiteral(".quillstow-attic/2026-01-01 120000/b.txt"),
                                                 QStringLiteral("a.txt")}));
    // Each run logs why it skipped the source folder that has the attic's name.
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..skipped ") + m_source +
                                      QStringLiteral("/.quillstow-attic: the backup folder keeps its attic under "
                                                     "that name")))
        << log.messages.join(u'\n').toStdString();
}

TEST_F(AtticTest, RunsOlderThanAtticdaysGoAtTheEndOfASuccessfulRunButNeverTheNewest)
{
    // A fixed "now" makes each run's age exact. With 30 days the limit is 2026-01-30 12:00:00, so
    // "2026-01-29 115959" is one second too old and is removed.
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    const QString outside = temp.makeDir(QStringLiteral("outside"));
    const struct
    {
        const char *name;
        std::int64_t days;
        QStringList runs;
        QStringList kept;
    } cases[] = {
        {"old runs go, a recent one stays",
         30,
         {"2026-01-01 120000", "2026-01-29 115959", "2026-02-20 080000"},
         {"2026-02-20 080000"}},
        {"the newest stays however old", 30, {"2025-06-01 000000", "2026-01-15 120000"}, {"2026-01-15 120000"}},
        {"exactly at the limit stays", 30, {"2026-01-30 120000", "2026-02-01 000000"}, {"2026-01-30 120000", "2026-02-01 000000"}},
        {"0 keeps them forever", 0, {"2020-01-01 000000", "2021-01-01 000000"}, {"2020-01-01 000000", "2021-01-01 000000"}},
        {"a short limit", 1, {"2026-02-27 120000", "2026-02-28 130000"}, {"2026-02-28 130000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty attic. Removing a folder that is not there also succeeds,
        // which covers the first case.
        ASSERT_TRUE(QDir(attic()).removeRecursively());
        for (const QString &name : c.runs)
            makeRun(name);
        // What is no run of this program is never touched, whatever its name.
        writeAt(run(QStringLiteral("notes.txt")), "n");
        // A plain file and a symlink with run-like, very old names are planted as decoys. Pruning
        // must leave both alone. The link's target is checked at the end, to show that pruning did
        // not follow the link.
        writeAt(run(QStringLiteral("2019-01-01 000000")), "a file named as a run");
        makeLink(outside, run(QStringLiteral("2019-01-02 000000")));
        settings.options.atticdays = c.days;
        log.messages.clear();
        ASSERT_TRUE(backup());
        QStringList expected = c.kept;
        // The decoys are expected in every case, alongside the runs that were kept.
        expected << QStringLiteral("2019-01-01 000000") << QStringLiteral("2019-01-02 000000")
                 << QStringLiteral("notes.txt");
        expected.sort();
        EXPECT_EQ(atticEntries(), expected);
        // Each run that was removed gets its own "removed from the attic" line, and a kept run
        // gets none.
        for (const QString &name : c.runs) {
            EXPECT_EQ(log.messages.contains(QStringLiteral("..removed from the attic: ") + run(name)),
                      !c.kept.contains(name))
                << name.toStdString();
        }
    }
    // The folder the symlink pointed to still exists, so removing runs never went through the
    // link.
    EXPECT_TRUE(QFileInfo(outside).isDir());
}

TEST_F(AtticTest, ARunThatFailedRemovesNoAtticRun)
{
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    // Runs planted long before the fixed clock must survive this run, because this run fails.
    makeRun(QStringLiteral("2025-01-01 000000"));
    makeRun(QStringLiteral("2025-02-01 000000"));
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    // A file where the backup needs the item's folder: the copies fail.
    ASSERT_TRUE(QDir(itemFolder()).removeRecursively());
    writeAt(itemFolder(), "in the way");
    ASSERT_TRUE(backup());
    ASSERT_TRUE(engine.lastRunFailed());
    // Both old runs are still there after the failed run.
    EXPECT_EQ(atticEntries(), (QStringList{QStringLiteral("2025-01-01 000000"), QStringLiteral("2025-02-01 000000")}));
}

TEST_F(AtticTest, ACopyWithoutSpaceRemovesTheOldestRunsAndIsTriedOnceMore)
{
    makeRun(QStringLiteral("2025-12-01 000000"));
    makeRun(QStringLiteral("2025-12-02 000000"));
    writeAt(sourceFile(QStringLiteral("new.txt")), "new");
    // Every copy finds the disk full: room is made once, the copy tried again, and then it fails.
    runWithFailingSystemCalls({SYS_copy_file_range}, ENOSPC, [&] {
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        // Room is made only once: just the oldest run, 2025-12-01, is removed. The retry then
        // fails again and is reported as a single failed copy.
        EXPECT_EQ(atticEntries(), QStringList{QStringLiteral("2025-12-02 000000")});
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..removed from the attic")),
                  QStringList{QStringLiteral("..removed from the attic to make room: ") +
                              run(QStringLiteral("2025-12-01 000000"))});
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..failed to copy ")).size(), 1)
            << log.messages.join(u'\n').toStdString();
    });
}

TEST_F(AtticTest, AFullDiskGetsItsRoomFromTheOldestRuns)
{
    constexpr qsizetype KiB = 1024;
    writeAt(sourceFile(QStringLiteral("big.bin")), filled(400 * KiB, 'b'));
    // On a 1024 KiB file system, 600 + 200 KiB of runs plus the 400 KiB copy come to 1200 KiB,
    // which does not fit. Removing the oldest, 600 KiB run leaves about 600 KiB in use, so the
    // copy fits and the newer 200 KiB run is kept.
    runWithSmallFileSystem(m_target, 1024 * KiB, [&] {
        makeRun(QStringLiteral("2025-12-20 000000"), 600 * KiB);
        makeRun(QStringLiteral("2025-12-25 000000"), 200 * KiB);
        EXPECT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("big.bin"))), filled(400 * KiB, 'b'));
        EXPECT_EQ(atticEntries(), QStringList{QStringLiteral("2025-12-25 000000")});
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..removed from the attic to make room: ") +
                                          run(QStringLiteral("2025-12-20 000000"))));
    });
}
