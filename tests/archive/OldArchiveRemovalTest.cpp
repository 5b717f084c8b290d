/*
 * Tests removeOldArchives, which deletes old archives from the archive folder, but only those of
 * items archived in the current run. It takes the options, a log, a clock and the list of archives
 * made. A fixed clock in UTC and files with set modification times turn each day limit into exact
 * second counts. Each test checks the folder listing that remains and the log lines. Together they
 * show that a file goes only when its name is the item's token followed by one of the program's
 * date patterns. It must also be a readable regular zip whose comment is empty or names the item's
 * folder, and not the archive just made.
 */
#include "EngineTestSupport.h"
#include "NoAccessOverride.h"
#include "ZipEntries.h"
#include "support/TempDir.h"

#include "archive/ArchiveName.h"
#include "archive/OldArchiveRemoval.h"
#include "platform/Clock.h"
#include "settings/SettingsModel.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

namespace {

constexpr qint64 SecondsPerDay = 86400;
// The name token of the item whose archives are checked, and the item's archive made just now.
const QString Token = QStringLiteral("homeuserDocuments");
const QString BackupFolder = QStringLiteral("/backup/home/user/Documents");
// Ties the token to its backup folder and names the archive made now. Its date and time match the
// fixture's clock.
const MadeArchive Made{Token, BackupFolder, Token + QStringLiteral("_20260131_120000.zip")};

QString archiveName(const char *suffix)
{
    // For example, "_20251231.zip" gives "homeuserDocuments_20251231.zip".
    return Token + QLatin1String(suffix);
}

// Local time is UTC for these tests, so that "30 days ago" is exactly 30 times 24 hours.
class UtcZone
{
public:
    // Keeps the prior TZ value so the destructor can put it back.
    UtcZone() : m_saved(qgetenv("TZ"))
    {
        // tzset makes the C library take up the new TZ at once.
        qputenv("TZ", "UTC");
        ::tzset();
    }
    ~UtcZone()
    {
        // An empty saved value means TZ was unset (or empty) before, so it is unset again.
        if (m_saved.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
        ::tzset();
    }

private:
    QByteArray m_saved;
};

class OldArchiveRemovalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Noon on 31 January 2026 in UTC, converted to local time, which UtcZone also makes UTC.
        m_clock.set(QDateTime(QDate(2026, 1, 31), QTime(12, 0), QTimeZone::utc()).toLocalTime());
        // A ";" in the folder must not confuse the detail entries, whose fields ";" separates.
        m_options.autoarchivefolder = m_dir.makeDir(QStringLiteral("arch;ives"));
        m_options.showactions = true;
    }

    // An archive whose time lies `secondsAgo` before the clock's now (negative: in the future).
    QString archive(const QString &relative, qint64 secondsAgo, const QByteArray &comment = QByteArray())
    {
        const QString path = m_dir.writeFile(QStringLiteral("arch;ives/") + relative, emptyZipArchive(comment));
        // The clock's now minus secondsAgo. For example, 30 days gives exactly 2,592,000 seconds
        // earlier.
        const time_t when = static_cast<time_t>(m_clock.now().toSecsSinceEpoch() - secondsAgo);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        return path;
    }

    QStringList remaining() const
    {
        QStringList files;
        QDir dir(m_options.autoarchivefolder);
        // Directories are listed too, so a subfolder shows up and the test can see that it stays.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            files << name;
        return files;
    }

    QStringList run()
    {
        // Each call uses a fresh collector and log, so the returned lines are only this run's.
        // Made is the only archive passed as made.
        MessageCollector lines;
        ActivityLog log(m_options, m_dir.path() + u'/', m_clock, &lines);
        removeOldArchives(m_options, log, m_clock, {Made});
        return lines.messages;
    }

    // Declared first, so TZ is already UTC when the other members are built and SetUp runs, and it
    // is restored only after they are gone.
    UtcZone m_zone;
    TempDir m_dir;
    FakeClock m_clock;
    SettingsOptions m_options;
};

TEST_F(OldArchiveRemovalTest, RemovesTheItemsArchivesPastTheLimitEitherWay)
{
    // Under the default limit, one minute past 30 days goes while exactly 30 days stays, so the
    // age must exceed the limit.
    const QString old = archive(archiveName("_20251231.zip"), 30 * SecondsPerDay + 60);
    archive(archiveName("_01012026.zip"), 30 * SecondsPerDay);
    // Upper-case ".ZIP" and a date with a time still match.
    const QString upper = archive(archiveName("_20251230_235959.ZIP"), 31 * SecondsPerDay);
    // Thirty-one days in the future goes too: the age is taken either way round.
    const QString future = archive(archiveName(".zip"), -31 * SecondsPerDay);
    archive(QStringLiteral("notes.txt"), 100 * SecondsPerDay);
    // An archive in a subfolder stays, so removal does not descend into subfolders.
    archive(QStringLiteral("sub/") + archiveName("_20251001.zip"), 100 * SecondsPerDay);

    const QStringList lines = run();
    EXPECT_EQ(remaining(), (QStringList{archiveName("_01012026.zip"), "notes.txt", "sub"}));
    EXPECT_TRUE(QFile::exists(m_options.autoarchivefolder + QStringLiteral("/sub/") + archiveName("_20251001.zip")));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.first(), "Checking for old files on " + m_options.autoarchivefolder + "..");
    // The removed files' lines come in no fixed order, so the middle lines are compared as a set.
    EXPECT_EQ(
        QSet<QString>(lines.begin() + 1, lines.end() - 1),
        (QSet<QString>{"..file " + old + " removed", "..file " + upper + " removed", "..file " + future + " removed"}));
    EXPECT_EQ(lines.last(), "..3 files removed");
}

TEST_F(OldArchiveRemovalTest, OnlyTheItemsOwnArchiveNamesAreRemoved)
{
    // Old enough, but the user's own files, another item's archives, or names the rule never makes.
    const char *kept[] = {"family-photos.zip",
                          "otheritem_20251001.zip",
                          "homeuserDocuments2_20251001.zip",
                          "HOMEUSERDOCUMENTS.zip",
                          "homeuserDocuments-old.zip",
                          "homeuserDocuments_2025100.zip",
                          "homeuserDocuments_202510011.zip",
                          "homeuserDocuments_20251001_12x.zip",
                          "homeuserDocuments_20251001.zip.zip",
                          "x_homeuserDocuments_20251001.zip",
                          "semi;colon.zip"};
    for (const char *name : kept)
        archive(QString::fromLatin1(name), 100 * SecondsPerDay);
    // Among files that are all 100 days old, only this name, the token plus a date and time,
    // matches.
    archive(archiveName("_20251001_140509.zip"), 100 * SecondsPerDay);

    EXPECT_EQ(run().last(), "..1 files removed");
    QStringList expected;
    for (const char *name : kept)
        expected << QString::fromLatin1(name);
    expected.sort();
    EXPECT_EQ(remaining(), expected);

    // Without an archive made in this run there is no name to remove.
    archive(archiveName("_20251002.zip"), 100 * SecondsPerDay);
    MessageCollector lines;
    ActivityLog log(m_options, m_dir.path() + u'/', m_clock, &lines);
    // With no archive made, nothing is removed even though the file is old and well named.
    removeOldArchives(m_options, log, m_clock, {});
    EXPECT_EQ(lines.messages.last(), "..no files removed.");
    EXPECT_TRUE(remaining().contains(archiveName("_20251002.zip")));
}

TEST_F(OldArchiveRemovalTest, LimitMustBeAWholeNumber)
{
    archive(archiveName(".zip"), 100 * SecondsPerDay);
    // A trailing blank, letters, an empty string, a decimal comma and a unit suffix all fail
    // conversion, and nothing is removed.
    for (const char *limit : {"30 ", "abc", "", "3,5", "30d"}) {
        m_options.remove_older_than = QString::fromLatin1(limit);
        EXPECT_EQ(run(), QStringList{"..failed to convert days to remove setting to number"}) << limit;
        EXPECT_EQ(remaining(), QStringList{archiveName(".zip")}) << limit;
    }
}

TEST_F(OldArchiveRemovalTest, LimitAcceptsLeadingBlanksAndASign)
{
    struct Case
    {
        const char *limit;
        QStringList kept;
    };
    const QString a = archiveName("_20260129.zip");
    const QString b = archiveName("_20260131.zip");
    const QString c40 = archiveName("_20251222.zip");
    // The files are 0, 2 and 40 days old. +50 keeps all three, 5 keeps the two newest, 0 keeps
    // only the zero-age one, and -1 removes all.
    const Case cases[] = {
        {"  +50", {c40, a, b}},
        {" 5", {a, b}},
        {"0", {b}},
        {"-1", {}},
    };
    for (const Case &c : cases) {
        // Rewritten each round because the previous round may have removed them.
        archive(a, 2 * SecondsPerDay);
        archive(b, 0);
        archive(c40, 40 * SecondsPerDay);
        m_options.remove_older_than = QString::fromLatin1(c.limit);
        run();
        EXPECT_EQ(remaining(), c.kept) << c.limit;
    }
}

TEST_F(OldArchiveRemovalTest, QuietWithoutShowActions)
{
    // Without showactions, per-file lines are dropped but the header and the count remain. A
    // one-day-old file is within the default limit.
    m_options.showactions = false;
    archive(archiveName("_20260130.zip"), SecondsPerDay);
    EXPECT_EQ(run(),
              (QStringList{"Checking for old files on " + m_options.autoarchivefolder + "..", "..no files removed."}));
    // Sixty days is past the limit, and the count line still shows.
    archive(archiveName("_20251202.zip"), 60 * SecondsPerDay);
    EXPECT_EQ(run().last(), "..1 files removed");
}

TEST_F(OldArchiveRemovalTest, MissingFolderRemovesNothing)
{
    // A folder that does not exist.
    m_options.autoarchivefolder = m_dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(run().last(), "..no files removed.");
}

TEST_F(OldArchiveRemovalTest, FailedDeletionsAreCountedAndTheRestGoesOn)
{
    // In someone else's folder with the sticky bit only a file's owner may delete it: an archive that
    // belongs to that other user stays while ours go.
    const QString foreign = archive(archiveName("_20251201.zip"), 60 * SecondsPerDay);
    const QString own1 = archive(archiveName("_20251202.zip"), 60 * SecondsPerDay);
    const QString own2 = archive(archiveName("_20251203.zip"), 60 * SecondsPerDay);
    archive(archiveName("_20260131.zip"), 0);
    archive(QStringLiteral("family-photos.zip"), 60 * SecondsPerDay);
    const QByteArray folder = QFile::encodeName(m_options.autoarchivefolder);
    // The foreign archive and the folder are both given to another user. Without root, chown fails
    // and the test is skipped.
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) != 0 ||
        ::chown(folder.constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "needs to run as root to give files to another user";
    // 01777 lets everyone write, and the sticky bit lets only a file's owner delete it.
    ASSERT_EQ(::chmod(folder.constData(), 01777), 0);

    QStringList lines;
    {
        // Without the dropped capabilities, root could delete the foreign file anyway.
        NoAccessOverride obeyPermissions;
        lines = run();
    }
    EXPECT_EQ(remaining(),
              (QStringList{"family-photos.zip", archiveName("_20251201.zip"), archiveName("_20260131.zip")}));
    // The failure is logged and the remaining old archives are still removed.
    EXPECT_TRUE(lines.contains("..failed to delete " + foreign));
    EXPECT_TRUE(lines.contains("..file " + own1 + " removed"));
    EXPECT_TRUE(lines.contains("..file " + own2 + " removed"));
    EXPECT_EQ(lines.last(), "..2 of 4 files was removed");
}

TEST_F(OldArchiveRemovalTest, OnlyReadableArchivesOfTheItemsOwnFolderGo)
{
    const qint64 old = 100 * SecondsPerDay;
    // Archives of this item: one made before archives named their folder, and one that names it.
    const QStringList removed{archive(archiveName("_20251001.zip"), old),
                              archive(archiveName("_20251002.zip"), old, archiveOwnerComment(BackupFolder))};
    // Named like them, but another folder's whose name gives the same token, a zip someone commented,
    // no zip archive at all, one the user cannot read, a link, a folder, and the archive just made.
    archive(archiveName("_20251003.zip"), old, archiveOwnerComment(QStringLiteral("/backup/home-user/Documents")));
    archive(archiveName("_20251004.zip"), old, "made by another tool");
    setMtime(m_dir.writeFile(QStringLiteral("arch;ives/") + archiveName("_20251005.zip"), "not a zip archive"),
             m_clock.now().toSecsSinceEpoch() - old);
    const QString unreadable = archive(archiveName("_20251006.zip"), old);
    // No permission bits, so the file cannot be opened and is kept.
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::Permissions()));
    const QString elsewhere = m_dir.writeFile(QStringLiteral("elsewhere.zip"), emptyZipArchive());
    setMtime(elsewhere, m_clock.now().toSecsSinceEpoch() - old);
    // A link named like an archive, pointing outside the folder. Neither the link nor its target
    // may go.
    ASSERT_TRUE(QFile::link(elsewhere, m_options.autoarchivefolder + u'/' + archiveName("_20251007.zip")));
    setMtime(m_options.autoarchivefolder + u'/' + archiveName("_20251007.zip"), m_clock.now().toSecsSinceEpoch() - old);
    setMtime(m_dir.makeDir(QStringLiteral("arch;ives/") + archiveName("_20251008.zip")),
             m_clock.now().toSecsSinceEpoch() - old);
    // The archive just made, backdated, still stays.
    archive(Made.fileName, old);
    // A negative limit makes every candidate old enough, so only name, comment, readability and
    // file type decide.
    m_options.remove_older_than = QStringLiteral("-1");

    QStringList lines;
    {
        // Dropped capabilities keep the unreadable file unreadable when running as root.
        NoAccessOverride obeyPermissions;
        lines = run();
    }
    EXPECT_EQ(lines.last(), "..2 files removed");
    for (const QString &path : removed)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(remaining(), (QStringList{archiveName("_20251003.zip"), archiveName("_20251004.zip"),
                                        archiveName("_20251005.zip"), archiveName("_20251006.zip"),
                                        archiveName("_20251007.zip"), archiveName("_20251008.zip"), Made.fileName}));
    // The link's target is unchanged.
    EXPECT_EQ(readWholeFile(elsewhere), emptyZipArchive());
}

TEST_F(OldArchiveRemovalTest, ArchiveFolderThatIsAnotherUsersLinkIsLeftAlone)
{
    // The user's own archives, reached through a link another user put where the archive folder was.
    const QString own = archive(archiveName("_20251001.zip"), 100 * SecondsPerDay);
    const QString planted = m_dir.filePath(QStringLiteral("planted"));
    // planted is a link to the real archive folder, placed beside it.
    ASSERT_TRUE(QFile::link(m_options.autoarchivefolder, planted));
    if (::lchown(QFile::encodeName(planted).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "needs to run as root to give a link to another user";
    // The options now name the link as the archive folder.
    m_options.autoarchivefolder = planted;

    // The error line is followed by the count, and nothing reached through the link is touched.
    EXPECT_EQ(run(), (QStringList{"Checking for old files on " + planted + "..",
                                  "..error: " + planted + " is a link owned by another user", "..no files removed."}));
    EXPECT_TRUE(QFile::exists(own));
}

} // namespace
