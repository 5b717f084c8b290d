/*
 * Tests the archiver that packs backup folders into zip files in an archive folder. It checks the
 * entries it writes, the log lines it emits, and what it removes or keeps beside them. Each test
 * builds folders in a temporary directory through the fixture and calls archiveBackupFolder,
 * createArchives, zipProgress or removeExpiredArchives on one archiver. It then compares the
 * archive folder's listing and the collected messages. The host hook snapshots the step bar at
 * every event pass and can raise the run state's abort flag, which lets a test simulate Abort
 * mid-run. The fake clock drives both the dates in archive names and the ages used for removal.
 */
#include "EngineTestSupport.h"
#include "NoAccessOverride.h"
#include "ZipEntries.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include "archive/BackupArchiver.h"
#include "platform/Clock.h"
#include "platform/FileRoutines.h"
#include "engine/RunState.h"
#include "settings/SettingsModel.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// What a folder's archive is called with the date off: its letters and digits.
QString tokenOf(const QString &folder)
{
    QString token;
    for (const QChar ch : folder) {
        // Only ASCII letters and digits survive. For example, "/tmp/x-1/first" gives "tmpx1first",
        // so folders that differ only in separators or punctuation share a token.
        if (ch.unicode() < 128 && ch.isLetterOrNumber())
            token += ch;
    }
    return token;
}

class BackupArchiverTest : public ::testing::Test
{
protected:
    // One snapshot of the step bar's maximum, position and caption, taken whenever the archiver
    // lets events run.
    struct StepDisplay
    {
        std::int64_t max = 0;
        std::int64_t position = 0;
        QString caption;
    };

    void SetUp() override
    {
        // The step bar as it stood each time events were let through.
        m_host.onProcessEvents = [this] {
            // Each call of the hook is one event pass, so each entry in m_stepDisplays counts one
            // pass. Setting abort here mimics a click on Abort arriving during that pass.
            const auto step = RecordingHost::index(RunHost::Bar::Step);
            m_stepDisplays.push_back({m_host.maxima[step], m_host.positions[step], m_host.captions[step]});
            if (m_pressAbort)
                m_state.abort = true;
        };
        // Archives go into a fresh subfolder of the temporary directory. With the date off, an
        // archive's name is just the token plus ".zip", which archiveOf relies on.
        m_options.autoarchivefolder = m_dir.makeDir(QStringLiteral("archives"));
        m_options.adddtmtoarchive = false;
        // With showactions on, each archive also logs its root and spec lines. The test that turns
        // it off gets only the creating line and the result line per folder.
        m_options.showactions = true;
    }

    QString backupFolder(const QString &name, int files = 3)
    {
        // Each file holds 2000 copies of one letter ('a' for file0, 'b' for file1, and so on), so
        // the files differ from one another.
        for (int i = 0; i < files; ++i)
            m_dir.writeFile(name + QStringLiteral("/file%1.txt").arg(i), QByteArray(2000, char('a' + i)));
        return m_dir.filePath(name);
    }

    QString archiveOf(const QString &folder) const
    {
        // Valid only while adddtmtoarchive is false, since the expected name carries no date.
        return m_options.autoarchivefolder + u'/' + tokenOf(folder) + QStringLiteral(".zip");
    }

    QStringList archiveFolder() const
    {
        // Hidden entries are included, so no leftover in the folder escapes a comparison. The list
        // is sorted by name, so tests compare against sorted lists.
        return QDir(m_options.autoarchivefolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TempDir m_dir;
    SettingsOptions m_options;
    FakeClock m_clock;
    MessageCollector m_lines;
    // The log writes its file into the temporary directory and passes its screen lines to m_lines,
    // whose messages the tests compare.
    ActivityLog m_log{m_options, m_dir.path() + u'/', m_clock, &m_lines};
    RecordingHost m_host;
    RunState m_state;
    std::vector<StepDisplay> m_stepDisplays;
    bool m_pressAbort = false;
    // Declared last because members are built in declaration order, and the archiver takes every
    // one of the members above by reference.
    BackupArchiver m_archiver{m_options, m_log, m_host, m_state, m_clock, QLocale::c()};
};

TEST_F(BackupArchiverTest, SeveralFolderLinesMakeSeveralArchives)
{
    const QString first = backupFolder(QStringLiteral("first"));
    const QString second = backupFolder(QStringLiteral("second"), 1);
    // The two folders are joined by a CRLF, an empty line and a trailing newline. The call must
    // therefore split on both line-end styles and skip empty lines, giving exactly two archives.
    EXPECT_TRUE(m_archiver.archiveBackupFolder(first + QStringLiteral("\r\n\n") + second + u'\n'));

    EXPECT_EQ(readZipEntries(archiveOf(first)).keys(), (QStringList{"file0.txt", "file1.txt", "file2.txt"}));
    EXPECT_EQ(readZipEntries(archiveOf(second)).keys(), QStringList{"file0.txt"});
    // The size in each ready line is read from the written zip, so this compares the wording and
    // order of the lines, not a fixed byte count.
    EXPECT_EQ(m_lines.messages,
              (QStringList{"Creating archive " + archiveOf(first) + "..", "..root: " + first + "/", "..spec: *.*",
                           "..ready  (" + sizeToText(QFileInfo(archiveOf(first)).size()) + ").",
                           "Creating archive " + archiveOf(second) + "..", "..root: " + second + "/", "..spec: *.*",
                           "..ready  (" + sizeToText(QFileInfo(archiveOf(second)).size()) + ")."}));
}

TEST_F(BackupArchiverTest, FailureIsLoggedAndTheNextFolderStillPacked)
{
    m_options.showactions = false;
    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    const QString present = backupFolder(QStringLiteral("present"));
    // The present folder is still packed after the missing one fails, yet the result is false
    // because one folder failed.
    EXPECT_FALSE(m_archiver.createArchives({missing, present}));

    // With showactions off, each folder gives a creating line and then either an error or a ready
    // line. So index 1 is the missing folder's error and index 3 is the present folder's ready
    // line.
    ASSERT_EQ(m_lines.messages.size(), 4);
    EXPECT_EQ(m_lines.messages[1], "..error: Can't open folder: No such file or directory (" + missing + ")");
    EXPECT_TRUE(m_lines.messages[3].startsWith("..ready  ("));
    // Nothing at all is left for the missing folder.
    EXPECT_EQ(archiveFolder(), QStringList{tokenOf(present) + ".zip"});
}

TEST_F(BackupArchiverTest, UnwritableArchiveFolderGivesLibzipsText)
{
    const QString folder = backupFolder(QStringLiteral("backup"));
    // Read and search only: the folder can be listed but nothing can be created in it.
    ASSERT_TRUE(QFile::setPermissions(m_options.autoarchivefolder, QFile::ReadOwner | QFile::ExeOwner));
    bool made = true;
    {
        // Root ignores permission bits, so the capabilities must be dropped for the create to fail
        // when the suite runs as root.
        NoAccessOverride obeyPermissions;
        made = m_archiver.archiveBackupFolder(folder);
    }
    // Write permission is restored before any check, so the temporary directory can be removed at
    // teardown whatever the outcome.
    QFile::setPermissions(m_options.autoarchivefolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(made);
    // The message is the zip library's own text, carrying the system error.
    EXPECT_EQ(m_lines.messages.last(), "..error: Failure to create temporary file: Permission denied");
    EXPECT_EQ(archiveFolder(), QStringList());
}

TEST_F(BackupArchiverTest, DontCreateDirPutsTheArchiveBesideTheArchiveFolder)
{
    // With dontcreatedir and the date on but without date formatting, the archive goes beside the
    // archive folder, named after that folder plus _ddMMyyyy. Here that gives
    // archives_24092010.zip.
    m_options.dontcreatedir = true;
    m_options.adddtmtoarchive = true;
    m_options.dateformatting = false;
    // What a killed run left beside the archive folder goes as well.
    const QString unfinished = m_dir.writeFile(QStringLiteral("archives_23092010.zip.Ab12Cd"), "part of a zip");
    // A minute older than the clock's time at construction, so it counts as stale rather than as
    // possibly still being written.
    setMtime(unfinished, m_clock.now().toSecsSinceEpoch() - 60);
    // The clock moves only after the leftover's time is set, and this new date is what names the
    // archive.
    m_clock.set(QDateTime(QDate(2010, 9, 24), QTime(14, 5, 9)));
    EXPECT_TRUE(m_archiver.archiveBackupFolder(backupFolder(QStringLiteral("backup"))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("archives_24092010.zip"))));
    // The leftover bears an earlier day's date than the new archive, so any archive name this item
    // could produce qualifies as a stale leftover, not only today's name.
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    // Nothing is created inside the archive folder itself.
    EXPECT_EQ(archiveFolder(), QStringList());
}

TEST_F(BackupArchiverTest, ArchiveFolderThatIsAnotherUsersLinkFailsWithALine)
{
    // Another user replaced the archive folder by a link to a folder of the user's.
    const QString documents = m_dir.makeDir(QStringLiteral("documents"));
    ASSERT_TRUE(QDir(m_options.autoarchivefolder).removeRecursively());
    // The archive folder is replaced by a symlink to the documents folder.
    ASSERT_TRUE(QFile::link(documents, m_options.autoarchivefolder));
    // lchown changes the link itself, not its target. Failure means the test lacks the rights to
    // give the link to another user, so the test is skipped rather than failed.
    if (::lchown(QFile::encodeName(m_options.autoarchivefolder).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "needs to run as root to give a link to another user";

    EXPECT_FALSE(m_archiver.archiveBackupFolder(backupFolder(QStringLiteral("backup"))));
    EXPECT_EQ(m_lines.messages.last(), "..error: " + m_options.autoarchivefolder + " is a link owned by another user");
    // The documents folder stays empty: neither the archive nor any temporary file is written
    // through the link.
    EXPECT_TRUE(QDir(documents).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(BackupArchiverTest, EveryTwentiethProgressEventMovesTheStepBar)
{
    // Events are counted per call, not by the index they carry. Forty-five calls give displays at
    // the 20th and 40th, each captioned with that event's name.
    for (int i = 1; i <= 45; ++i)
        m_archiver.zipProgress({i, QStringLiteral("file%1").arg(i)});
    ASSERT_EQ(m_stepDisplays.size(), 2u);
    EXPECT_EQ(m_stepDisplays[0].max, 100);
    EXPECT_EQ(m_stepDisplays[0].position, 20);
    EXPECT_EQ(m_stepDisplays[0].caption, "file20");
    EXPECT_EQ(m_stepDisplays[1].position, 40);

    // The count carries over to the next archive: its first display comes after 15 of its events.
    for (int i = 1; i <= 15; ++i)
        m_archiver.zipProgress({i, QStringLiteral("next%1").arg(i)});
    ASSERT_EQ(m_stepDisplays.size(), 3u);
    EXPECT_EQ(m_stepDisplays[2].caption, "next15");
}

TEST_F(BackupArchiverTest, AbortDuringPackingKeepsThePreviousArchive)
{
    const QString folder = backupFolder(QStringLiteral("backup"));
    // A first, whole archive exists, so the test can show that the cancelled run leaves it byte
    // for byte.
    ASSERT_TRUE(m_archiver.archiveBackupFolder(folder));
    const QByteArray before = readWholeFile(archiveOf(folder));
    // Forty files of 128 KiB of text with varying numbers give the packer enough work for an event
    // pass to arrive while packing is under way.
    for (int i = 0; i < 40; ++i) {
        QByteArray text;
        while (text.size() < 128 * 1024)
            text += "some text that deflates " + QByteArray::number(i * 100000 + text.size()) + '\n';
        m_dir.writeFile(QStringLiteral("backup/more/%1.txt").arg(i), text);
    }

    m_pressAbort = true; // the user presses Abort as soon as events run
    m_lines.messages.clear();
    EXPECT_FALSE(m_archiver.archiveBackupFolder(folder));
    EXPECT_EQ(m_lines.messages.last(), "..error: Operation cancelled");
    // Only one event pass happens: packing stops at the first pass in which abort is set.
    EXPECT_EQ(m_stepDisplays.size(), 1u);
    // The cancelled run did not write into the existing archive.
    EXPECT_EQ(readWholeFile(archiveOf(folder)), before);
    // No temporary file of the cancelled run remains.
    EXPECT_EQ(archiveFolder(), QStringList{tokenOf(folder) + ".zip"});
}

TEST_F(BackupArchiverTest, UnreadableFileIsNamedAndTheRestArchived)
{
    const QString folder = backupFolder(QStringLiteral("backup"));
    const QString locked = m_dir.writeFile(QStringLiteral("backup/locked.txt"), "cannot be read");
    // Mode 0 removes every permission bit, so an unprivileged process cannot open the file.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    // Root could read a mode-0 file, so the archiving is done inside runUnprivileged's callback.
    runUnprivileged(m_dir.path(), [&] {
        // Made, but not whole: the run counts it as a failure.
        EXPECT_FALSE(m_archiver.archiveBackupFolder(folder));
        EXPECT_EQ(m_lines.messages,
                  (QStringList{"Creating archive " + archiveOf(folder) + "..", "..root: " + folder + "/", "..spec: *.*",
                               "..cannot archive " + locked + ": Permission denied",
                               "..ready  (" + sizeToText(QFileInfo(archiveOf(folder)).size()) + ")."}));
    });
    // Read after the callback returns: the three readable files are all in the zip and the locked
    // one is not.
    EXPECT_EQ(readZipEntries(archiveOf(folder)).keys(), (QStringList{"file0.txt", "file1.txt", "file2.txt"}));
}

TEST_F(BackupArchiverTest, RemovalTakesOnlyOldArchivesOfFoldersArchivedWhole)
{
    m_options.adddtmtoarchive = true;
    // The limit is 30 days, and every old file below is backdated 40 days.
    m_options.remove_older_than = QStringLiteral("30");
    m_clock.set(QDateTime::currentDateTime());
    const QString folder = backupFolder(QStringLiteral("backup"));
    const QString other = backupFolder(QStringLiteral("other"), 1);
    const auto oldFile = [&](const QString &name) {
        const QString path = m_dir.writeFile(QStringLiteral("archives/") + name, emptyZipArchive());
        setMtime(path, m_clock.now().toSecsSinceEpoch() - 40 * 86400);
        return name;
    };
    // Three old candidates: this folder's dated archive, the other folder's, and a file of the
    // user's. Only the first belongs to a folder archived in this run.
    const QString own = oldFile(tokenOf(folder) + QStringLiteral("_20200101.zip"));
    const QString others = oldFile(tokenOf(other) + QStringLiteral("_20200101.zip"));
    const QString users = oldFile(QStringLiteral("family-photos.zip"));
    // The archive made now, named with the clock's date in yyyyMMdd form.
    const QString today = tokenOf(folder) + u'_' + m_clock.now().date().toString(QStringLiteral("yyyyMMdd")) + ".zip";

    ASSERT_TRUE(m_archiver.archiveBackupFolder(folder));
    m_archiver.removeExpiredArchives();
    // Only the folder's own old archive goes. The other folder was not archived in this run, and
    // the user's file does not have an archive name.
    EXPECT_EQ(m_lines.messages.last(), "..1 files removed");
    QStringList expected{others, users, today};
    expected.sort();
    EXPECT_EQ(archiveFolder(), expected);

    // A folder whose archive could not be made gives removal nothing to take.
    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    // An old archive named for the missing folder. Because that folder's archive fails, removal
    // leaves the file.
    oldFile(tokenOf(missing) + QStringLiteral("_20200101.zip"));
    EXPECT_FALSE(m_archiver.archiveBackupFolder(missing));
    m_archiver.removeExpiredArchives();
    EXPECT_EQ(m_lines.messages.last(), "..no files removed.");
    // The other folder's archive, the user's file, today's archive and the missing folder's old
    // archive.
    EXPECT_EQ(archiveFolder().size(), 4);
}

TEST_F(BackupArchiverTest, StaleTemporariesOfTheItemsArchivesGoAtItsNextArchive)
{
    const QString folder = backupFolder(QStringLiteral("backup"));
    const QString token = tokenOf(folder);
    // The archiver started with the clock as it stands now.
    const qint64 started = m_clock.now().toSecsSinceEpoch();
    // Writes a partial file and sets its modification time to `time`. It returns only the name,
    // which is relative to the archive folder.
    const auto leftover = [&](const QString &name, qint64 time) {
        setMtime(m_dir.writeFile(QStringLiteral("archives/") + name, "the first part of a zip"), time);
        return name;
    };
    // What a run killed while packing left: an archive name of the item, "." and six letters or digits.
    const QStringList stale{leftover(token + QStringLiteral(".zip.Ab12Cd"), started - 3600),
                            leftover(token + QStringLiteral("_20251231_235959.zip.x9Y8z7"), started - 40 * 86400)};
    // Possibly being written by another run right now, other names, or not a file of the program's own.
    QStringList kept{leftover(token + QStringLiteral(".zip.Fresh1"), started + 60),
                     leftover(token + QStringLiteral(".zip.Ab12C"), started - 3600),
                     leftover(token + QStringLiteral(".zip.Ab12Cde"), started - 3600),
                     leftover(token + QStringLiteral(".zip.Ab-2Cd"), started - 3600),
                     leftover(token + QStringLiteral("2.zip.Ab12Cd"), started - 3600),
                     leftover(QStringLiteral("other.zip.Ab12Cd"), started - 3600),
                     leftover(QStringLiteral("family-photos.zip.Ab12Cd"), started - 3600)};
    // A file of the user's outside the archive folder, made the target of a link named like a
    // leftover.
    const QString documents = m_dir.writeFile(QStringLiteral("documents/letter.txt"), "the user's letter");
    const QString link = m_options.autoarchivefolder + u'/' + token + QStringLiteral(".zip.Link01");
    ASSERT_TRUE(QFile::link(documents, link));
    // Old enough by time to be stale, so only its being a link keeps it and its target.
    setMtime(link, started - 3600);
    kept << token + QStringLiteral(".zip.Link01");
    // A directory whose name looks like a stale leftover must stay.
    const QString folderNamedLikeOne =
        m_dir.makeDir(QStringLiteral("archives/") + token + QStringLiteral(".zip.Fold01"));
    setMtime(folderNamedLikeOne, started - 3600);
    const QString foreign = leftover(token + QStringLiteral(".zip.Other1"), started - 3600);
    // If chown works (as root), the leftover belongs to another user and must stay. Otherwise it
    // is the user's own, removed by the archiver, and is expected in neither list.
    if (::chown(QFile::encodeName(m_options.autoarchivefolder + u'/' + foreign).constData(), 65534, 65534) == 0)
        kept << foreign; // another user's

    ASSERT_TRUE(m_archiver.archiveBackupFolder(folder));
    // The finished archive joins the names that must remain.
    kept << token + QStringLiteral(".zip");
    kept.sort();
    EXPECT_EQ(archiveFolder(), kept);
    EXPECT_TRUE(QFileInfo(folderNamedLikeOne).isDir());
    EXPECT_EQ(readWholeFile(documents), "the user's letter");
    // Each stale leftover's removal is logged with its full path.
    for (const QString &name : stale)
        EXPECT_TRUE(
            m_lines.messages.contains("..removed unfinished archive " + m_options.autoarchivefolder + u'/' + name))
            << name.toStdString();
}

TEST_F(BackupArchiverTest, RemovalNeverTakesTheArchiveJustMade)
{
    // A limit of 0 removes every archive whose time differs from now at all, a negative one every
    // archive; either way the one this run made stays.
    m_options.adddtmtoarchive = true;
    const QString folder = backupFolder(QStringLiteral("backup"));
    // Each limit is tried in turn with a fresh clock and a fresh earlier archive.
    for (const char *limit : {"0", "-1"}) {
        SCOPED_TRACE(limit);
        m_options.remove_older_than = QString::fromLatin1(limit);
        const QDateTime now = QDateTime::currentDateTime();
        m_clock.set(now);
        // An earlier dated archive a minute old, which is past both limit 0 and limit -1.
        const QString earlier = tokenOf(folder) + QStringLiteral("_20200101.zip");
        setMtime(m_dir.writeFile(QStringLiteral("archives/") + earlier, emptyZipArchive()),
                 now.toSecsSinceEpoch() - 60);
        ASSERT_TRUE(m_archiver.archiveBackupFolder(folder));
        m_clock.set(now.addSecs(5)); // removal runs a moment later
        m_archiver.removeExpiredArchives();
        // Only the earlier archive goes. The one made this run is 5 s old at removal, which would
        // also pass either limit, yet it stays.
        EXPECT_EQ(m_lines.messages.last(), "..1 files removed");
        // Both rounds use the same date, so the second round's archive overwrites the first one's
        // and a single file remains.
        EXPECT_EQ(archiveFolder(), QStringList{tokenOf(folder) + u'_' + now.date().toString("yyyyMMdd") + ".zip"});
    }
}

TEST_F(BackupArchiverTest, RemovalLeavesAnotherFoldersArchivesThatShareTheName)
{
    // "ta/sx" and "t-a/sx" have the same letters and digits, so their archives have the same names.
    m_options.adddtmtoarchive = true;
    m_options.remove_older_than = QStringLiteral("30");
    // Both folders reduce to the same token, so their dated archives have identical names.
    const QString mine = backupFolder(QStringLiteral("ta/sx"));
    const QString theirs = backupFolder(QStringLiteral("t-a/sx"), 1);
    ASSERT_EQ(tokenOf(mine), tokenOf(theirs));
    const QDateTime now = QDateTime::currentDateTime();
    // Sets the clock back daysAgo days, archives the folder, and backdates the archive's file time
    // to match, returning its dated name.
    const auto archiveOn = [&](const QString &folder, int daysAgo) {
        m_clock.set(now.addDays(-daysAgo));
        EXPECT_TRUE(m_archiver.archiveBackupFolder(folder));
        const QString name = tokenOf(folder) + u'_' + m_clock.now().date().toString("yyyyMMdd") + ".zip";
        setMtime(m_options.autoarchivefolder + u'/' + name, m_clock.now().toSecsSinceEpoch());
        return name;
    };
    // The own archive is 41 days old, the other folder's 40 days, and the own third archive is
    // made today.
    const QString myOld = archiveOn(mine, 41);
    const QString theirOld = archiveOn(theirs, 40);
    const QString today = archiveOn(mine, 0);

    m_archiver.removeExpiredArchives();
    // Only myOld goes. theirOld is also past the limit and matches the name pattern, but it
    // belongs to the other folder.
    EXPECT_EQ(m_lines.messages.last(), "..1 files removed");
    EXPECT_FALSE(archiveFolder().contains(myOld));
    QStringList expected{theirOld, today};
    expected.sort();
    EXPECT_EQ(archiveFolder(), expected);
}

} // namespace
