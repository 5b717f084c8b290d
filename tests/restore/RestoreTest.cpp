// Getting files back from an item's backup on real trees: from the mirror, as of a time (mirror and attic),
// from an archive; never over a differing file unless asked; never outside the destination.

#include "archive/BackupArchiver.h"
#include "archive/ArchiveFolder.h"
#include "archive/ArchiveName.h"
#include "archive/ZipArchiver.h"
#include "restore/BackupPlace.h"
#include "restore/FileVersions.h"
#include "restore/RestoreMoment.h"
#include "restore/RestorePath.h"
#include "restore/RestorePlan.h"
#include "restore/RestoreRun.h"
#include "settings/ItemFolders.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <map>

namespace {

// Uses local time, the same way clock.set() does in backUpAt(). secondsAt(10, 8) is therefore the
// same moment as a backup clock of 10 January 2026 at 08:00.
std::int64_t secondsAt(int day, int hour)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, 0)).toSecsSinceEpoch();
}

// lstat reads a link's own time, not its target's. A missing path fails the expectation and
// returns zeros.
struct timespec modifiedOf(const QString &path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mtim;
}

// Every file below folder with its content.
std::map<QString, QByteArray> contentsBelow(const QString &folder)
{
    // The sorted map makes a comparison independent of the order in which files are listed.
    std::map<QString, QByteArray> contents;
    for (const QString &file : filesBelow(folder))
        contents[file] = readWholeFile(folder + u'/' + file);
    return contents;
}

} // namespace

// "./a//b/" normalises to "a/b", and both "" and "." to the empty path. Any ".." part is refused,
// even in "a/.." which stays inside. "..hidden" is an ordinary name, and a backslash is no
// separator.
TEST(RestorePath, OnlyRelativePathsWithoutDotDotAreTaken)
{
    const struct
    {
        const char *path;
        bool taken;
        const char *normal;
    } cases[] = {
        {"a/b.txt", true, "a/b.txt"},     {"./a//b/", true, "a/b"},  {"", true, ""},
        {".", true, ""},                  {"a/./b", true, "a/b"},    {"/etc/passwd", false, ""},
        {"../x", false, ""},              {"a/../../x", false, ""},  {"a/..", false, ""},
        {"..hidden/x", true, "..hidden/x"}, {"a\\..\\b", true, "a\\..\\b"},
    };
    for (const auto &c : cases) {
        std::string normal;
        EXPECT_EQ(normalRelativePath(c.path, normal), c.taken) << c.path;
        // The normal form is checked only for taken paths.
        if (c.taken) {
            EXPECT_EQ(normal, c.normal) << c.path;
        }
    }
}

// Seconds, the "T" and the colons of the time may be left out, and leading blanks are skipped. A
// date alone means midnight. Impossible dates or hours, dotted dates and words give no value.
TEST(RestoreMoment, ReadsDatesTimesAndRunNamesAndNothingElse)
{
    const QDateTime expected(QDate(2026, 1, 31), QTime(14, 5, 9));
    for (const char *text : {"2026-01-31 14:05:09", "2026-01-31T14:05:09", "2026-01-31 140509", " 2026-01-31 14:05:09"})
        EXPECT_EQ(parseRestoreMoment(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(parseRestoreMoment(QStringLiteral("2026-01-31 14:05")), QDateTime(QDate(2026, 1, 31), QTime(14, 5)));
    EXPECT_EQ(parseRestoreMoment(QStringLiteral("2026-01-31")), QDateTime(QDate(2026, 1, 31), QTime(0, 0)));
    for (const char *text : {"2026-02-31", "31.01.2026", "2026-01-31 25:00", "yesterday", ""})
        EXPECT_FALSE(parseRestoreMoment(QString::fromLatin1(text))) << text;
    // The 5 ns are lost in the text, so the round trip gives back whole seconds.
    const PosixTime time{expected.toSecsSinceEpoch(), 5};
    EXPECT_EQ(parseRestoreMoment(restoreMomentText(time)), expected);
}

class RestoreTest : public EngineTest
{
protected:
    // Every restore test runs with the synchronize option on.
    void SetUp() override { settings.options.synchronize = true; }

    QString destination(const QString &name = QStringLiteral("restored")) const { return temp.filePath(name); }

    // Plans the request and runs it into the destination; the plan's problems land in problems.
    RestoreOutcome restore(const RestoreRequest &request, const QString &into, bool overwrite = false)
    {
        // A failing plan is reported, but the run still goes ahead with whatever the plan holds.
        const BackupPlace place(settings.options, m_source, m_target);
        RestorePlan plan;
        QString error;
        EXPECT_TRUE(planRestore(place, request, plan, error)) << error.toStdString();
        problems = plan.problems;
        const auto onConflict =
            overwrite ? RestoreOptions::OnConflict::Overwrite : RestoreOptions::OnConflict::KeepBoth;
        return RestoreRun(place, plan, RestoreOptions{into, onConflict, QDate(2026, 2, 3)}).run();
    }

    void backUpAt(int day, int hour)
    {
        // The fake clock stamps the run, and the attic folders seen later, such as "2026-01-12
        // 090000", are named after these times.
        clock.set(QDateTime(QDate(2026, 1, day), QTime(hour, 0)));
        ASSERT_TRUE(backup());
        ASSERT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    }

    void writeWithTime(const QString &relative, const QByteArray &content, std::int64_t seconds)
    {
        // The time is set after writing, because writing the file would change it.
        writeAt(sourceFile(relative), content);
        setMtime(sourceFile(relative), seconds);
    }

    QStringList problems;
};

// Folders come back with their modes and times, empty folders too. sub keeps its 7 ns although
// b.txt is written into it, which would change a folder's time. The folder's time must therefore
// be set after it is filled.
TEST_F(RestoreTest, TheMirrorComesBackWithModesTimesAndEmptyFolders)
{
    writeAt(sourceFile(QStringLiteral("a.txt")), "alpha");
    ASSERT_EQ(::chmod(QFile::encodeName(sourceFile(QStringLiteral("a.txt"))).constData(), 0640), 0);
    setMtime(sourceFile(QStringLiteral("a.txt")), 1700000000, 123456789);
    writeAt(sourceFile(QStringLiteral("sub/b.txt")), "beta");
    QDir().mkpath(sourceFile(QStringLiteral("empty")));
    ASSERT_EQ(::chmod(QFile::encodeName(sourceFile(QStringLiteral("empty"))).constData(), 0750), 0);
    setMtime(sourceFile(QStringLiteral("empty")), 1690000000, 42);
    setMtime(sourceFile(QStringLiteral("sub")), 1680000000, 7);
    ASSERT_TRUE(backup());

    const RestoreOutcome outcome = restore({}, destination());
    // Only files are counted; folders are not.
    EXPECT_EQ(outcome.restored, 2);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_EQ(contentsBelow(destination()), (std::map<QString, QByteArray>{{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
    EXPECT_EQ(permissionBits(destination(QStringLiteral("restored/a.txt"))), 0640);
    EXPECT_EQ(modifiedOf(destination(QStringLiteral("restored/a.txt"))).tv_nsec, 123456789);
    EXPECT_EQ(modifiedOf(destination(QStringLiteral("restored/a.txt"))).tv_sec, 1700000000);
    EXPECT_TRUE(QFileInfo(destination(QStringLiteral("restored/empty"))).isDir());
    EXPECT_EQ(permissionBits(destination(QStringLiteral("restored/empty"))), 0750);
    EXPECT_EQ(modifiedOf(destination(QStringLiteral("restored/empty"))).tv_sec, 1690000000);
    EXPECT_EQ(modifiedOf(destination(QStringLiteral("restored/sub"))).tv_nsec, 7);

    // Only what is asked for; what the backup does not have is said.
    const RestoreOutcome some =
        restore(RestoreRequest{{"sub", "nowhere.txt"}, std::nullopt, {}}, destination(QStringLiteral("some")));
    EXPECT_EQ(some.restored, 1);
    EXPECT_EQ(filesBelow(destination(QStringLiteral("some"))), QStringList{QStringLiteral("sub/b.txt")});
    EXPECT_EQ(problems, QStringList{QStringLiteral("Not in the backup: nowhere.txt")});
}

TEST_F(RestoreTest, ADifferingFileIsKeptAndTheCopyPlacedBesideItUnlessOverwriteIsAsked)
{
    writeAt(sourceFile(QStringLiteral("doc.txt")), "good");
    writeAt(sourceFile(QStringLiteral(".profile")), "p");
    writeAt(sourceFile(QStringLiteral("same.txt")), "same");
    writeAt(sourceFile(QStringLiteral("l.txt")), "a file in the backup");
    ASSERT_TRUE(backup());
    // Damaged in the source, and a link planted where a restored file goes.
    writeAt(sourceFile(QStringLiteral("doc.txt")), "damaged");
    writeAt(sourceFile(QStringLiteral(".profile")), "changed");
    const QString precious = temp.writeFile(QStringLiteral("outside/precious.txt"), "precious");
    ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("l.txt"))));
    makeLink(precious, sourceFile(QStringLiteral("l.txt")));

    // The restore goes into the source itself. doc.txt and .profile differ, and l.txt is now a
    // link, so each gets a copy beside it (besides 3); same.txt matches (unchanged 1).
    RestoreOutcome outcome = restore({}, m_source);
    EXPECT_EQ(outcome.besides, 3);
    EXPECT_EQ(outcome.unchanged, 1);
    EXPECT_EQ(outcome.restored, 0);
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("doc.txt"))), "damaged");
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("doc (restored 2026-02-03).txt"))), "good");
    // A name without an extension takes the suffix at its end.
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral(".profile (restored 2026-02-03)"))), "p");
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("l (restored 2026-02-03).txt"))), "a file in the backup");
    // The planted link is neither followed nor replaced.
    EXPECT_TRUE(QFileInfo(sourceFile(QStringLiteral("l.txt"))).isSymLink());
    EXPECT_TRUE(outcome.lines.contains(QStringLiteral("..kept ") + sourceFile(QStringLiteral("doc.txt")) +
                                       QStringLiteral(", which differs; restored beside it as ") +
                                       sourceFile(QStringLiteral("doc (restored 2026-02-03).txt"))))
        << outcome.lines.join(u'\n').toStdString();

    // Once more: the copies beside are there already.
    outcome = restore({}, m_source);
    // same.txt and the three copies placed beside their files all match now, so nothing is
    // written.
    EXPECT_EQ(outcome.unchanged, 4);
    EXPECT_EQ(outcome.besides, 0);
    // A copy beside that was changed in turn is kept too.
    writeAt(sourceFile(QStringLiteral("doc (restored 2026-02-03).txt")), "edited");
    outcome = restore(RestoreRequest{{"doc.txt"}, std::nullopt, {}}, m_source);
    EXPECT_EQ(outcome.besides, 1);
    // The first copy name is taken by a file that differs, so the next copy takes " 2".
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("doc (restored 2026-02-03 2).txt"))), "good");

    // Asked to overwrite: the file, and the link itself, are replaced; what the link led to is untouched.
    outcome = restore({}, m_source, true);
    // doc.txt, .profile and l.txt are replaced. The edited copy beside doc.txt is not in the
    // backup and stays as it is.
    EXPECT_EQ(outcome.restored, 3);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("doc.txt"))), "good");
    EXPECT_FALSE(QFileInfo(sourceFile(QStringLiteral("l.txt"))).isSymLink());
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("l.txt"))), "a file in the backup");
    EXPECT_EQ(readWholeFile(precious), "precious");
    // No file with ".quillstow-copy-" in its name may be left behind after overwriting.
    EXPECT_TRUE(filesBelow(m_source).filter(QStringLiteral(".quillstow-copy-")).isEmpty());
}

TEST_F(RestoreTest, AsOfATimeGivesEachFileAsItWasThen)
{
    writeWithTime(QStringLiteral("a.txt"), "v1", secondsAt(10, 8));
    writeWithTime(QStringLiteral("gone.txt"), "g", secondsAt(10, 8));
    backUpAt(10, 9);
    writeWithTime(QStringLiteral("a.txt"), "v2!", secondsAt(11, 8));
    writeWithTime(QStringLiteral("new.txt"), "n", secondsAt(11, 8));
    backUpAt(11, 9);
    writeWithTime(QStringLiteral("a.txt"), "v3!!", secondsAt(12, 8));
    ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("gone.txt"))));
    // Backups run at 09:00 on days 10, 11 and 12. Each file was written at 08:00 the same day, and
    // gone.txt was removed before the last run.
    backUpAt(12, 9);

    using Files = std::map<QString, QByteArray>;
    const struct
    {
        int day;
        int hour;
        Files files;
    } cases[] = {
        {9, 12, {}},
        {10, 12, {{"a.txt", "v1"}, {"gone.txt", "g"}}},
        {11, 8, {{"a.txt", "v2!"}, {"gone.txt", "g"}, {"new.txt", "n"}}},
        {11, 12, {{"a.txt", "v2!"}, {"gone.txt", "g"}, {"new.txt", "n"}}},
        {12, 12, {{"a.txt", "v3!!"}, {"new.txt", "n"}}},
    };
    for (const auto &c : cases) {
        const QString into = destination(QStringLiteral("as-of-%1-%2").arg(c.day).arg(c.hour));
        SCOPED_TRACE(into.toStdString());
        RestoreRequest request;
        request.asOf = QDateTime(QDate(2026, 1, c.day), QTime(c.hour, 0));
        const RestoreOutcome outcome = restore(request, into);
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(contentsBelow(into), c.files);
    }

    QStringList versionProblems;
    const std::vector<FileVersion> versions =
        listFileVersions(BackupPlace(settings.options, m_source, m_target), "a.txt", versionProblems);
    EXPECT_TRUE(versionProblems.isEmpty());
    // a.txt has the mirror copy and two attic copies. Sizes 4, 3 and 2 are "v3!!", "v2!" and "v1".
    ASSERT_EQ(versions.size(), 3u);
    const struct
    {
        FileVersion::Kind kind;
        const char *where;
        std::int64_t size;
        std::int64_t modified;
    } expected[] = {
        {FileVersion::Kind::Mirror, "", 4, secondsAt(12, 8)},
        {FileVersion::Kind::Attic, "2026-01-12 090000", 3, secondsAt(11, 8)},
        {FileVersion::Kind::Attic, "2026-01-11 090000", 2, secondsAt(10, 8)},
    };
    for (std::size_t i = 0; i < versions.size(); ++i) {
        EXPECT_EQ(versions[i].kind, expected[i].kind) << i;
        EXPECT_EQ(versions[i].where, QString::fromLatin1(expected[i].where)) << i;
        EXPECT_EQ(versions[i].size, expected[i].size) << i;
        EXPECT_EQ(versions[i].modified.seconds, expected[i].modified) << i;
    }
}

TEST_F(RestoreTest, AnArchiveOfTheItemGivesItsFilesWithModesAndTimes)
{
    clock.set(QDateTime::currentDateTime());
    settings.options.autoarchive = true;
    settings.options.autoarchivefolder = temp.makeDir(QStringLiteral("archives"));
    // The archiver is handed to a second engine, so this backup also writes an archive into the
    // archives folder.
    BackupArchiver archiver{settings.options, activityLog, host, state, clock};
    BackupEngine archiving{settings, state, host, activityLog, clock, &archiver};
    writeAt(sourceFile(QStringLiteral("a.txt")), "from the archive");
    ASSERT_EQ(::chmod(QFile::encodeName(sourceFile(QStringLiteral("a.txt"))).constData(), 0600), 0);
    setMtime(sourceFile(QStringLiteral("a.txt")), 1700000000, 123456700);
    writeAt(sourceFile(QStringLiteral("sub/b.txt")), "b");
    ASSERT_TRUE(archiving.backUpItem(m_source, m_source, m_target));
    const BackupPlace place(settings.options, m_source, m_target);
    ASSERT_EQ(place.archives().size(), 1);
    const QString archive = place.archives().front();

    RestoreRequest request;
    request.archive = archive;
    const RestoreOutcome outcome = restore(request, destination());
    EXPECT_EQ(outcome.restored, 2);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(contentsBelow(destination()),
              (std::map<QString, QByteArray>{{"a.txt", "from the archive"}, {"sub/b.txt", "b"}}));
    EXPECT_EQ(permissionBits(destination(QStringLiteral("restored/a.txt"))), 0600);
    EXPECT_EQ(modifiedOf(destination(QStringLiteral("restored/a.txt"))).tv_sec, 1700000000);
    EXPECT_EQ(modifiedOf(destination(QStringLiteral("restored/a.txt"))).tv_nsec, 123456700);

    QStringList versionProblems;
    const std::vector<FileVersion> versions = listFileVersions(place, "a.txt", versionProblems);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].kind, FileVersion::Kind::Archive);
    EXPECT_EQ(versions[1].where, archive);
    // 16 is the length of "from the archive".
    EXPECT_EQ(versions[1].size, 16);

    // The archive of another backup folder is not this item's.
    ZipArchiver zip;
    ArchiveFolder folder(temp.path());
    // The comment marks the archive as belonging to /elsewhere, so planning refuses it for this
    // item and names the item's folder.
    ASSERT_TRUE(zip.add(folder, "other.zip", m_source, archiveOwnerComment(QStringLiteral("/elsewhere"))).ok());
    RestorePlan plan;
    QString error;
    request.archive = temp.filePath(QStringLiteral("other.zip"));
    EXPECT_FALSE(planRestore(place, request, plan, error));
    EXPECT_EQ(error, QStringLiteral("The archive ") + request.archive + QStringLiteral(" is no backup of ") +
                         place.itemFolder() + u'.');
}

TEST_F(RestoreTest, ArchiveEntriesThatWouldLeadOutOfTheDestinationAreRefused)
{
    const QString archive = temp.filePath(QStringLiteral("hostile.zip"));
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    static const char data[] = "payload";
    // ZIP_FL_ENC_RAW stores each name as given. Three of the names lead out of the destination;
    // only fine.txt stays inside.
    for (const char *name : {"../escaped.txt", "/tmp/quillstow-absolute.txt", "ok/../../deeper.txt", "fine.txt"}) {
        zip_source_t *source = zip_source_buffer(zip, data, sizeof data - 1, 0);
        ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_ENC_RAW), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);

    // The destination is nested one level down, so a file written through "../" would appear under
    // deep and be caught by filesBelow(deep).
    const QString into = temp.makeDir(QStringLiteral("deep/restored"));
    RestoreRequest request;
    request.archive = archive;
    const RestoreOutcome outcome = restore(request, into);
    EXPECT_EQ(outcome.restored, 1);
    EXPECT_EQ(problems.size(), 3) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("Refused the archive entry ../escaped.txt: its path leads out of the "
                                                 "folder it is restored to")));
    EXPECT_EQ(filesBelow(temp.filePath(QStringLiteral("deep"))), QStringList{QStringLiteral("restored/fine.txt")});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/quillstow-absolute.txt")));
}
