// The backup folder is one file system: a disk or a bind mount inside it is never listed, written, moved or
// emptied by a run, and what is left for that reason fails the run; the attic lies on the backup folder's
// own file system. On real mounts, made in a mount namespace of the test's own.

#include "engine/BackupVerifier.h"
#include "restore/BackupPlace.h"
#include "restore/FileVersions.h"
#include "restore/RestorePlan.h"
#include "settings/ItemFolders.h"
#include "support/ChildProcess.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// This is the size unit for the small file systems mounted in these tests.
constexpr std::int64_t MiB = 1024 * 1024;

} // namespace

class OneFileSystemTest : public EngineTest
{
protected:
    void SetUp() override
    {
        settings.options.synchronize = true;
        // outside holds precious.txt and is the folder the tests mount into the backup. Every test
        // checks that its file survives, both while mounted and afterwards.
        outside = temp.makeDir(QStringLiteral("outside"));
        writeAt(outside + QStringLiteral("/precious.txt"), "precious");
    }

    // This gives a clean starting backup: the run must succeed without failure. The log is cleared
    // so later checks see only the next run. A failed ASSERT here returns only from this helper.
    void backUpOnce()
    {
        ASSERT_TRUE(backup());
        ASSERT_FALSE(engine.lastRunFailed()) << messages();
        log.messages.clear();
    }

    std::string messages() const { return log.messages.join(u'\n').toStdString(); }
    // All three must hold: a "Backup finished with errors" line, no "Backup ready" line, and the
    // engine recording a failed run.
    bool endedWithErrors() const
    {
        return !messagesStartingWith(QStringLiteral("Backup finished with errors")).isEmpty() &&
               messagesStartingWith(QStringLiteral("Backup ready")).isEmpty() && engine.lastRunFailed();
    }
    QString preciousFile() const { return outside + QStringLiteral("/precious.txt"); }

    QString outside;
};

TEST_F(OneFileSystemTest, SynchronisationNeverDeletesOrMovesWhatIsMountedInTheBackup)
{
    for (const bool atticOn : {false, true}) {
        SCOPED_TRACE(atticOn ? "attic on" : "attic off");
        settings.options.attic = atticOn;
        // Both folders are rebuilt for each round, so the attic-on round does not start from what
        // the attic-off round left.
        ASSERT_TRUE(QDir(m_target).removeRecursively() && QDir().mkpath(m_target));
        ASSERT_TRUE(QDir(m_source).removeRecursively() && QDir().mkpath(m_source));
        writeAt(sourceFile(QStringLiteral("kept.txt")), "kept");
        writeAt(sourceFile(QStringLiteral("gone/x.txt")), "x");
        // The empty gone/deep is backed up as a folder, which gives the bind mount below a place
        // in the backup.
        QDir().mkpath(sourceFile(QStringLiteral("gone/deep")));
        backUpOnce();
        // Once gone is gone from the source, synchronisation wants the whole gone folder out of
        // the backup, mount included.
        ASSERT_TRUE(QDir(sourceFile(QStringLiteral("gone"))).removeRecursively());

        // Someone mounted a folder of theirs in the backup; the source no longer has the folder holding it.
        runWithBindMount(outside, targetFile(QStringLiteral("gone/deep")), [&] {
            ASSERT_TRUE(backup());
            EXPECT_TRUE(endedWithErrors()) << messages();
            EXPECT_EQ(readWholeFile(preciousFile()), "precious");
            // With the attic on, gone is not moved at all: x.txt stays and the attic stays empty.
            // With it off, x.txt is deleted and only the mount point and its parents are kept.
            if (atticOn) {
                // A rename would have carried the mount into the attic: the folder stays, whole.
                EXPECT_TRUE(log.messages.contains(QStringLiteral("..cannot move ") +
                                                  targetFile(QStringLiteral("gone")) +
                                                  QStringLiteral(" to the attic: another file system is mounted at ") +
                                                  targetFile(QStringLiteral("gone/deep"))))
                    << messages();
                EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("gone/x.txt"))), "x");
                EXPECT_TRUE(filesBelow(atticFolderOf(m_source, m_target, false)).isEmpty());
            } else {
                // As rm --one-file-system: the rest goes, the mount point and the folder holding it stay.
                EXPECT_TRUE(log.messages.contains(QStringLiteral("..left ") + targetFile(QStringLiteral("gone/deep")) +
                                                  QStringLiteral(" in the backup: another file system is mounted "
                                                                 "there")))
                    << messages();
                EXPECT_FALSE(QFileInfo::exists(targetFile(QStringLiteral("gone/x.txt"))));
            }
        });
        // This runs after the mount is gone, to check that outside's file was not reached through
        // any path the run took.
        EXPECT_EQ(readWholeFile(preciousFile()), "precious");
    }
}

TEST_F(OneFileSystemTest, TheBackupIsListedWrittenAndSynchronisedWithoutEnteringAMountPoint)
{
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    backUpOnce();
    // The source has a folder where the backup has a disk mounted, and lacks one where it has a bind mount.
    writeAt(sourceFile(QStringLiteral("disk/new.txt")), "new");
    // disk gets a file system of its own and bound a bind mount of outside. The source has a disk
    // folder holding new.txt but no bound folder, so the run wants to write into one and remove
    // the other.
    const QString disk =
        temp.makeDir(QStringLiteral("target/") + engine.sourceFolderName(m_source) + QStringLiteral("/disk"));
    const QString bound =
        temp.makeDir(QStringLiteral("target/") + engine.sourceFolderName(m_source) + QStringLiteral("/bound"));
    writeAt(sourceFile(QStringLiteral("b.txt")), "b");
    runWithMounts({TestMount::smallFileSystem(disk, MiB), TestMount::bind(outside, bound)}, [&] {
        writeAt(disk + QStringLiteral("/stranger.txt"), "not the backup's");
        ASSERT_TRUE(backup());
        EXPECT_TRUE(endedWithErrors()) << messages();
        // Each mount point must be reported exactly once. A second line would mean some other pass
        // of the same run also walked into it.
        for (const QString &point : {disk, bound}) {
            EXPECT_EQ(log.messages.count(QStringLiteral("..not entering ") + point +
                                         QStringLiteral(": another file system is mounted there")),
                      1)
                << messages();
        }
        // Nothing written across the mount, nothing of it deleted; the rest of the backup goes on.
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..") + disk +
                                          QStringLiteral(" in the backup is a mount point: another file system is "
                                                         "mounted there")))
            << messages();
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..left ") + bound +
                                          QStringLiteral(" in the backup: another file system is mounted there")))
            << messages();
        // disk keeps only the stranger's file, with no new.txt written into it. b.txt still
        // reaches the backup.
        EXPECT_EQ(filesBelow(disk), QStringList{QStringLiteral("stranger.txt")});
        EXPECT_EQ(readWholeFile(preciousFile()), "precious");
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("b.txt"))), "b");

        // Restore does not read across it, and says so where it was asked for what lies there.
        const BackupPlace place(settings.options, m_source, m_target);
        const struct
        {
            std::vector<std::string> paths;
            bool named;
        } requests[] = {{{}, true}, {{"disk"}, true}, {{"disk/new.txt"}, true}, {{"a.txt"}, false}};
        for (const auto &request : requests) {
            RestoreRequest asked;
            asked.paths = request.paths;
            RestorePlan plan;
            QString error;
            ASSERT_TRUE(planRestore(place, asked, plan, error));
            EXPECT_EQ(plan.problems.contains(QStringLiteral("Not entering ") + disk +
                                             QStringLiteral(": another file system is mounted there")),
                      request.named)
                << plan.problems.join(u'\n').toStdString();
            for (const RestoreEntry &entry : plan.entries)
                EXPECT_FALSE(entry.relative.starts_with("disk")) << entry.relative;
        }

        // Verification does not read across the mount either.
        log.messages.clear();
        BackupVerifier verifier{settings, state, host, activityLog, clock};
        verifier.verifyItem(0, false);
        // Two files are compared, a.txt and b.txt, because disk/new.txt sits behind the mount and
        // is not read.
        EXPECT_EQ(verifier.counts().compared, 2) << messages();
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..not entering ") + disk +
                                          QStringLiteral(": another file system is mounted there")))
            << messages();
    });
}

TEST_F(OneFileSystemTest, PruningTheAtticLeavesWhatIsMountedInARun)
{
    // With 30 attic days at this clock, both runs below are older than the limit. The run holding
    // a mount loses kept.txt but keeps the mount, and the newest run, 2025-02-01, is kept whole.
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    settings.options.atticdays = 30;
    const QString attic = atticFolderOf(m_source, m_target, false);
    const QString mountedRun = attic + QStringLiteral("/2025-01-01 000000");
    writeAt(mountedRun + QStringLiteral("/kept.txt"), "old");
    QDir().mkpath(mountedRun + QStringLiteral("/folder/mounted"));
    writeAt(attic + QStringLiteral("/2025-02-01 000000/kept.txt"), "newest");
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    runWithBindMount(outside, mountedRun + QStringLiteral("/folder/mounted"), [&] {
        ASSERT_TRUE(backup());
        EXPECT_TRUE(endedWithErrors()) << messages();
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..left ") + mountedRun +
                                          QStringLiteral("/folder/mounted in the attic: another file system is "
                                                         "mounted there")))
            << messages();
        EXPECT_FALSE(QFileInfo::exists(mountedRun + QStringLiteral("/kept.txt")));
        EXPECT_EQ(readWholeFile(preciousFile()), "precious");
        EXPECT_EQ(readWholeFile(attic + QStringLiteral("/2025-02-01 000000/kept.txt")), "newest");
    });
    EXPECT_EQ(readWholeFile(preciousFile()), "precious");
}

TEST_F(OneFileSystemTest, AnItemFolderThatIsAMountPointKeepsItsAtticInside)
{
    const QString item = temp.makeDir(QStringLiteral("target/") + engine.sourceFolderName(m_source));
    writeAt(sourceFile(QStringLiteral("a.txt")), "first");
    writeAt(sourceFile(QStringLiteral("gone.txt")), "gone");
    // The item folder is its own 4 MiB file system. The replaced a.txt and the deleted gone.txt go
    // into .quillstow-attic inside it, and the attic beside the item folder is never made.
    runWithSmallFileSystem(item, 4 * MiB, [&] {
        backUpOnce();
        writeAt(sourceFile(QStringLiteral("a.txt")), "second, longer");
        QFile::remove(sourceFile(QStringLiteral("gone.txt")));
        clock.advanceDays(1);
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << messages();
        const QString inner = item + QStringLiteral("/.quillstow-attic");
        EXPECT_EQ(filesBelow(inner), (QStringList{QStringLiteral("2026-01-02 120000/a.txt"),
                                                  QStringLiteral("2026-01-02 120000/gone.txt")}));
        EXPECT_EQ(readWholeFile(inner + QStringLiteral("/2026-01-02 120000/a.txt")), "first");
        EXPECT_FALSE(QFileInfo::exists(atticFolderOf(m_source, m_target, false)));

        // A run that changes nothing neither lists nor synchronises the attic away.
        log.messages.clear();
        // A third run with no changes must keep both attic files. Synchronisation must not treat
        // the inner attic as a folder missing from the source.
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << messages();
        EXPECT_EQ(filesBelow(inner).size(), 2);

        // Restore, its version list and verification find it where the run put it.
        const BackupPlace place(settings.options, m_source, m_target);
        // Restore looks for the attic where the run wrote it. a.txt's second version is the attic
        // copy from that run, and verification compares every file.
        EXPECT_EQ(place.atticFolder(), inner);
        QStringList problems;
        const std::vector<FileVersion> versions = listFileVersions(place, "a.txt", problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        ASSERT_EQ(versions.size(), 2U);
        EXPECT_EQ(versions[1].kind, FileVersion::Kind::Attic);
        EXPECT_EQ(versions[1].where, QStringLiteral("2026-01-02 120000"));
        BackupVerifier verifier{settings, state, host, activityLog, clock};
        EXPECT_TRUE(verifier.verifyItem(0, false)) << messages();
        EXPECT_EQ(verifier.counts().notCompared, 0);
    });
}

TEST_F(OneFileSystemTest, AnAtticStillOnAnotherFileSystemIsNamedWithWhatToDo)
{
    const QString item = temp.makeDir(QStringLiteral("target/") + engine.sourceFolderName(m_source));
    const QString inner = temp.makeDir(QStringLiteral("target/") + engine.sourceFolderName(m_source) +
                                       QStringLiteral("/.quillstow-attic"));
    writeAt(sourceFile(QStringLiteral("a.txt")), "first");
    // The item folder a mount point of its own (the attic goes inside it), and a disk mounted there too.
    runWithMounts({TestMount::bind(item, item), TestMount::smallFileSystem(inner, MiB)}, [&] {
        backUpOnce();
        writeAt(sourceFile(QStringLiteral("a.txt")), "second, longer");
        ASSERT_TRUE(backup());
        EXPECT_TRUE(endedWithErrors()) << messages();
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..") + targetFile(QStringLiteral("a.txt")) +
                                          QStringLiteral(": cannot keep the earlier version: the attic is on another "
                                                         "file system (") +
                                          inner +
                                          QStringLiteral(" is a mount point); unmount it or turn the attic off")))
            << messages();
        // The earlier copy stays where it was, whole.
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("a.txt"))), "first");
        EXPECT_TRUE(filesBelow(inner).isEmpty());
    });
}

TEST_F(OneFileSystemTest, ALinkWhereTheAtticMustWriteIsNamed)
{
    for (const bool dontcreatedir : {false, true}) {
        SCOPED_TRACE(dontcreatedir ? "inside the target" : "beside the backup folder");
        settings.options.dontcreatedir = dontcreatedir;
        ASSERT_TRUE(QDir(m_target).removeRecursively() && QDir().mkpath(m_target));
        ASSERT_TRUE(QDir(m_source).removeRecursively() && QDir().mkpath(m_source));
        const QString backupFolder = itemFolderOf(m_source, m_target, dontcreatedir);
        writeAt(sourceFile(QStringLiteral("changed.txt")), "first");
        writeAt(sourceFile(QStringLiteral("gone.txt")), "gone");
        backUpOnce();
        const QString attic = atticFolderOf(m_source, m_target, dontcreatedir);
        makeLink(outside, attic);
        // This checks the exact sentence naming the file that was to move and the attic path that
        // turned out to be a link.
        const auto linkNamed = [&](const char *name) {
            return log.messages.contains(QStringLiteral("..cannot move ") + backupFolder + u'/' +
                                         QString::fromLatin1(name) + QStringLiteral(" to the attic: ") + attic +
                                         QStringLiteral(" is a link, not a folder"));
        };

        // What synchronisation takes out, and what a changed file replaces.
        QFile::remove(sourceFile(QStringLiteral("gone.txt")));
        ASSERT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(linkNamed("gone.txt")) << messages();
        log.messages.clear();
        writeAt(sourceFile(QStringLiteral("changed.txt")), "second, longer");
        ASSERT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(linkNamed("changed.txt")) << messages();

        EXPECT_EQ(filesBelow(outside), QStringList{QStringLiteral("precious.txt")});
        EXPECT_EQ(readWholeFile(backupFolder + QStringLiteral("/changed.txt")), "first");
        EXPECT_EQ(readWholeFile(backupFolder + QStringLiteral("/gone.txt")), "gone");
        // The link is removed before the next round rebuilds the folders and backs up again.
        QFile::remove(attic);
        log.messages.clear();
    }
}

TEST_F(OneFileSystemTest, AFullDiskEmptiesNoAtticRunThatCannotHelp)
{
    constexpr qsizetype KiB = 1024;
    settings.options.showactions = false;
    const struct
    {
        const char *name;
        qsizetype older;
        qsizetype newest;
        // older and newest are the sizes of the two attic runs, and file is the size of the file
        // to back up, all on a 1024 KiB file system.
        qsizetype file;
    } cases[] = {
        {"too large even for an empty attic", 300 * KiB, 300 * KiB, 900 * KiB},
        {"only the newest run would make room", 100 * KiB, 600 * KiB, 500 * KiB},
    };
    const QString attic = atticFolderOf(m_source, m_target, false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeAt(sourceFile(QStringLiteral("big.bin")), filled(c.file, 'b'));
        runWithSmallFileSystem(m_target, 1024 * KiB, [&] {
            writeAt(attic + QStringLiteral("/2025-12-20 000000/kept.bin"), filled(c.older));
            writeAt(attic + QStringLiteral("/2025-12-25 000000/kept.bin"), filled(c.newest));
            ASSERT_TRUE(backup());
            EXPECT_TRUE(engine.lastRunFailed());
            // Both runs must survive with no removal line. One disk-full line ends with the reason
            // none was removed, and exactly one copy fails.
            EXPECT_EQ(QDir(attic).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                      (QStringList{QStringLiteral("2025-12-20 000000"), QStringLiteral("2025-12-25 000000")}));
            EXPECT_TRUE(messagesStartingWith(QStringLiteral("..removed from the attic")).isEmpty()) << messages();
            const QStringList full = messagesStartingWith(QStringLiteral("..the backup's disk is full: ") +
                                                          sourceFile(QStringLiteral("big.bin")));
            ASSERT_EQ(full.size(), 1) << messages();
            EXPECT_TRUE(full[0].endsWith(QStringLiteral("so none was removed"))) << full[0].toStdString();
            EXPECT_EQ(messagesStartingWith(QStringLiteral("..failed to copy ")).size(), 1) << messages();
        });
        // Each case counts its own lines, so the log is cleared between cases.
        log.messages.clear();
    }
}

TEST_F(OneFileSystemTest, AFullDiskSaysWhyItEmptiesTheOldestRuns)
{
    constexpr qsizetype KiB = 1024;
    const QString attic = atticFolderOf(m_source, m_target, false);
    writeAt(sourceFile(QStringLiteral("big.bin")), filled(400 * KiB, 'b'));
    // About 224 KiB is free before the run, less the file system's own overhead. Emptying the 300
    // KiB oldest run gives enough room for the 400 KiB file, so no other run is removed.
    runWithSmallFileSystem(m_target, 1024 * KiB, [&] {
        writeAt(attic + QStringLiteral("/2025-12-20 000000/kept.bin"), filled(300 * KiB));
        writeAt(attic + QStringLiteral("/2025-12-21 000000/kept.bin"), filled(300 * KiB));
        writeAt(attic + QStringLiteral("/2025-12-25 000000/kept.bin"), filled(200 * KiB));
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << messages();
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("big.bin"))), filled(400 * KiB, 'b'));
        // The oldest first, only as many as it takes, the newest never.
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..the backup's disk is full")),
                  QStringList{QStringLiteral("..the backup's disk is full: the attic's oldest runs make room for ") +
                              sourceFile(QStringLiteral("big.bin")) + QStringLiteral(" (400,00 KB)")})
            << messages();
        // Exactly one run is removed, 2025-12-20. The other 300 KiB run and the newest run stay.
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..removed from the attic")),
                  QStringList{QStringLiteral("..removed from the attic to make room: ") + attic +
                              QStringLiteral("/2025-12-20 000000")});
    });
}
