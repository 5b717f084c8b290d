/*
 * Runs BackupEngine with a real BackupArchiver over a temporary source and target. It checks when
 * a run packs the item folder into a dated zip in the archive folder, what the log reports, and
 * which old archives are removed. The fixture hands the archiver to the engine by pointer and sets
 * the clock to the real time, so archive dates and the file times of planted old archives agree.
 * The cases are: a run that changes something, an unchanged run, an aborted run, a missing archive
 * folder, an unreadable file, a non-zip file at the archive's name, a link at that name, and the
 * attic kept inside the target.
 */
#include "EngineTestSupport.h"
#include "ZipEntries.h"
#include "support/ChildProcess.h"

#include "archive/BackupArchiver.h"
#include "platform/FileRoutines.h"
#include "settings/ItemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The run's archive step with the real archiver behind it.
class ArchiveStepTest : public EngineTest
{
protected:
    ArchiveStepTest()
    {
        // Archives get the real time of packing, and old ones are judged against the clock.
        clock.set(QDateTime::currentDateTime());
        settings.options.autoarchive = true;
        // makeDir returns the path of the folder it created; the archive folder exists before any
        // run unless a test replaces it.
        settings.options.autoarchivefolder = temp.makeDir(QStringLiteral("archives"));
    }

    QStringList archives() const
    {
        return QDir(settings.options.autoarchivefolder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }

    // The tests treat true as "the item was processed", even when it failed; the failure itself is
    // read from lastRunFailed, as in the failing-archive tests.
    bool run() { return archiving.backUpItem(m_source, m_source, m_target); }

    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    QString todaysArchive() const
    {
        // Today's name follows the default options, which date the archive year first and add no
        // time; for example EBackupCUsersPublicDocuments_20100924.zip.
        return folderNameToken(itemFolder()) + u'_' + clock.now().date().toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".zip");
    }

    // A file in the archive folder dated 40 days back; returns its name.
    QString oldArchive(const QString &name)
    {
        const QString path = temp.writeFile(QStringLiteral("archives/") + name, emptyZipArchive());
        // Forty days is 40 × 86400 seconds before the clock. The first test shows this is old
        // enough for removeold to delete a file of this item's own.
        setMtime(path, clock.now().toSecsSinceEpoch() - 40 * 86400);
        return name;
    }

    // archiver is declared before archiving, which is given its address; members are initialised
    // in declaration order.
    BackupArchiver archiver{settings.options, activityLog, host, state, clock};
    BackupEngine archiving{settings, state, host, activityLog, clock, &archiver};
};

TEST_F(ArchiveStepTest, PacksTheItemFolderWhenTheRunChangedSomething)
{
    settings.options.removeold = true;
    // Only this one matches the item's name rule, so removeold may delete it; the two files
    // planted next are equally old but must survive.
    const QString old = oldArchive(folderNameToken(itemFolder()) + QStringLiteral("_20200101.zip"));
    // Just as old, but not this item's archives: the user's own zip file and another item's.
    const QString users = oldArchive(QStringLiteral("family-photos.zip"));
    const QString others = oldArchive(QStringLiteral("otheritem_20200101.zip"));
    writeAt(sourceFile(QStringLiteral("a.txt")), "first");
    writeAt(sourceFile(QStringLiteral("sub/b.txt")), "second");

    ASSERT_TRUE(run());
    EXPECT_FALSE(archiving.lastRunFailed());
    const QString name = todaysArchive();
    // archives() lists names in QDir::Name order, so the expected names are sorted the same way
    // before comparing.
    ASSERT_EQ(archives(), sorted({users, name, others}));
    EXPECT_FALSE(QFileInfo::exists(old));
    const QString archive = settings.options.autoarchivefolder + u'/' + name;
    const auto entries = readZipEntries(archive);
    EXPECT_EQ(entries.keys(), (QStringList{"a.txt", "sub/b.txt"}));
    EXPECT_EQ(entries.value("sub/b.txt").value("content").toString(), "second");

    // The run's last line comes after the archive, which it speaks for too.
    const qsizetype creating = messageIndex(messagesStartingWith(QStringLiteral("Creating archive ")).value(0));
    ASSERT_GE(creating, 0);
    // After the archive is written, the old-file check reports the one removed archive, and only
    // then does the run's closing line appear.
    EXPECT_EQ(
        log.messages.mid(creating),
        (QStringList{"Creating archive " + archive + "..", "..ready  (" + sizeToText(QFileInfo(archive).size()) + ").",
                     "Checking for old files on " + settings.options.autoarchivefolder + "..", "..1 files removed",
                     "Backup ready (0,00s)."}));

    // Nothing copied or deleted: no archive step at all.
    const QByteArray before = readWholeFile(archive);
    // The log is cleared so that only the second run's messages are searched for an archive step.
    log.messages.clear();
    ASSERT_TRUE(run());
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Creating archive ")).isEmpty());
    // Identical bytes show that the archive was not rewritten.
    EXPECT_EQ(readWholeFile(archive), before);

    // A changed file on the same day updates that day's archive.
    writeAt(sourceFile(QStringLiteral("sub/b.txt")), "second, changed");
    ASSERT_TRUE(run());
    EXPECT_EQ(archives(), sorted({users, name, others}));
    EXPECT_EQ(readZipEntries(archive).value("sub/b.txt").value("content").toString(), "second, changed");
}

TEST_F(ArchiveStepTest, NoArchiveAfterAnAbortedRun)
{
    writeAt(sourceFile(QStringLiteral("small.txt")), "copied before the abort");
    // 24 << 20 is 24 MiB, large enough for the copy to give the callback a chance to fire while
    // this file is being copied.
    writeAt(sourceFile(QStringLiteral("zz-big.bin")), filled(24 << 20, 'b'));
    // When the step caption shows the big file, the callback sets abort, so the run stops during
    // that copy.
    host.onProcessEvents = [&] {
        if (host.captions[RecordingHost::index(RunHost::Bar::Step)] == QStringLiteral("zz-big.bin"))
            state.abort = true;
    };
    run();
    EXPECT_TRUE(state.abort);
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Creating archive ")).isEmpty());
    EXPECT_EQ(archives(), QStringList());
}

TEST_F(ArchiveStepTest, MissingArchiveFolderIsReportedAndNothingPacked)
{
    // The folder is reported as missing rather than being created, as the checks after the run
    // confirm.
    settings.options.autoarchivefolder = temp.filePath(QStringLiteral("nowhere"));
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    ASSERT_TRUE(run());
    EXPECT_EQ(log.messages.mid(log.messages.size() - 2),
              (QStringList{"Archive folder doesn't exist " + settings.options.autoarchivefolder,
                           "Backup finished with errors (0,00s)."}));
    EXPECT_FALSE(QFileInfo::exists(settings.options.autoarchivefolder));
    // No zip file appears anywhere under the temporary folder, not even beside the missing folder.
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
}

TEST_F(ArchiveStepTest, ArchiveWithoutAnUnreadableFileFailsTheItemAndKeepsOldArchives)
{
    settings.options.removeold = true;
    // With synchronize off, the file that exists only in the backup stays in the target and would
    // go into the archive.
    settings.options.synchronize = false;
    const QString old = oldArchive(folderNameToken(itemFolder()) + QStringLiteral("_20200101.zip"));
    const QString locked = writeAt(targetFile(QStringLiteral("locked.txt")), "only in the backup, unreadable");
    // Mode 0 removes every read permission. Root can still read such a file, which is why the
    // checks run under runUnprivileged.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    writeAt(sourceFile(QStringLiteral("a.txt")), "new");

    runUnprivileged(temp.path(), [&] {
        EXPECT_TRUE(run());
        EXPECT_TRUE(archiving.lastRunFailed());
        const qsizetype creating = messageIndex(messagesStartingWith(QStringLiteral("Creating archive ")).value(0));
        ASSERT_GE(creating, 0);
        // The archive is still written without the unreadable file, and its size is reported.
        // Because the run failed, the old-file check is skipped and the old archive is kept.
        EXPECT_EQ(
            log.messages.mid(creating + 1, 2),
            (QStringList{"..cannot archive " + locked + ": Permission denied",
                         "..ready  (" +
                             sizeToText(QFileInfo(settings.options.autoarchivefolder + u'/' + todaysArchive()).size()) +
                             ")."}));
        EXPECT_TRUE(messagesStartingWith(QStringLiteral("Checking for old files on ")).isEmpty());
    });
    EXPECT_EQ(archives(), sorted({old, todaysArchive()}));
    // The archive holds only the readable file; the locked one is missing from it.
    EXPECT_EQ(readZipEntries(settings.options.autoarchivefolder + u'/' + todaysArchive()).keys(), QStringList{"a.txt"});
}

TEST_F(ArchiveStepTest, FailedArchiveFailsTheItemAndKeepsOldArchives)
{
    settings.options.removeold = true;
    const QString old = oldArchive(folderNameToken(itemFolder()) + QStringLiteral("_20200101.zip"));
    // Today's archive name is taken by a file that is no archive: the archive cannot be made.
    temp.writeFile(QStringLiteral("archives/") + todaysArchive(), "not a zip archive");
    writeAt(sourceFile(QStringLiteral("a.txt")), "new");

    EXPECT_TRUE(run());
    EXPECT_TRUE(archiving.lastRunFailed());
    // The run ends on the archiver's error, with no old-file check after it, so the old archive
    // survives next to the non-zip file.
    EXPECT_EQ(log.messages.mid(log.messages.size() - 2),
              (QStringList{"..error: Not a zip archive", "Backup finished with errors (0,00s)."}));
    EXPECT_EQ(archives(), sorted({old, todaysArchive()}));
}

TEST_F(ArchiveStepTest, LinkAtTheArchivesNameFailsTheItemAndNothingElsewhereChanges)
{
    settings.options.removeold = true;
    const QString old = oldArchive(folderNameToken(itemFolder()) + QStringLiteral("_20200101.zip"));
    // Another user who may write in the archive folder points today's archive name at the user's own zip.
    const QString users = temp.filePath(QStringLiteral("documents/letters.zip"));
    writeAt(users, emptyZipArchive("the user's letters"));
    const QString archive = settings.options.autoarchivefolder + u'/' + todaysArchive();
    // QFile::link makes a symbolic link here, so the archive's path leads to the user's zip
    // elsewhere.
    ASSERT_TRUE(QFile::link(users, archive));
    writeAt(sourceFile(QStringLiteral("a.txt")), "new");

    EXPECT_TRUE(run());
    EXPECT_TRUE(archiving.lastRunFailed());
    EXPECT_EQ(
        log.messages.mid(log.messages.size() - 2),
        (QStringList{"..error: " + archive + " is a link, not an archive", "Backup finished with errors (0,00s)."}));
    // The link and the file it points to are both left as they were; the archiver refuses the name
    // rather than writing through the link.
    EXPECT_EQ(QFileInfo(archive).symLinkTarget(), users);
    EXPECT_EQ(readWholeFile(users), emptyZipArchive("the user's letters"));
    EXPECT_EQ(archives(), sorted({old, todaysArchive()}));
}

} // namespace

TEST_F(ArchiveStepTest, TheAtticInsideTheTargetIsNeverArchivedNorRemoved)
{
    settings.options.dontcreatedir = true;
    settings.options.synchronize = true;
    settings.options.removeold = true;
    // An age limit of "0" makes every file old enough for removal, so anything of the attic that
    // counted as an archive would be deleted.
    settings.options.remove_older_than = QStringLiteral("0");
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    writeAt(sourceFile(QStringLiteral("b.txt")), "b");
    ASSERT_TRUE(run());
    // Removing b.txt and running again with synchronize on moves its backup copy into the attic,
    // which then holds exactly one file.
    ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("b.txt"))));
    ASSERT_TRUE(run());
    EXPECT_FALSE(archiving.lastRunFailed()) << log.messages.join(u'\n').toStdString();

    const QString attic = atticFolderOf(m_source, m_target, true);
    EXPECT_EQ(filesBelow(attic).size(), 1);
    // With dontcreatedir the archive sits beside the archive folder, named after it, with the date
    // suffix added.
    const QString archive = settings.options.autoarchivefolder + u'_' +
                            clock.now().date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
    // An archive is updated in place: b.txt stays in it from the first run, but nothing of the attic goes in.
    EXPECT_EQ(readZipEntries(archive).keys(), (QStringList{"a.txt", "b.txt"}));
}
