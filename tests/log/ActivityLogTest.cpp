/*
 * Checks ActivityLog: each addtolog call stamps its text with the FakeClock time, passes the line
 * to a LogSink screen and appends it as UTF-8 with CRLF to a log file in the data folder given at
 * construction. The options are read on each call, so tests change savelog and the size limit
 * between calls. Before writing a line, a log above its limit is renamed to the older generation.
 * Any failure to write to the file adds a stamped error line to the screen only, and a link at the
 * log's name is not written through.
 */
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "settings/SettingsModel.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

// Keeps every line the log sends to the screen, in order, for comparison.
class RecordingSink : public LogSink
{
public:
    void addLine(const QString &line) override { lines << line; }
    QStringList lines;
};

// The prefix each line gets while the clock stays at its starting time, formatted under the C
// locale the constructor sets.
const QString Stamp = QStringLiteral("1 Jan 2026 12:00:00> ");

class ActivityLogTest : public ::testing::Test
{
protected:
    ActivityLogTest()
    {
        options.savelog = true;
        // The C locale keeps month names and stamp layout the same whatever the environment.
        log.setLocale(QLocale::c());
    }

    QString logFile() const { return dir.filePath(QStringLiteral("Quillstow.log")); }
    QString oldLogFile() const { return dir.filePath(QStringLiteral("Quillstow.log.old")); }

    TempDir dir;
    SettingsOptions options;
    FakeClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0))};
    RecordingSink screen;
    // Declared last because it takes the options, clock and screen by reference and dir's path,
    // all of which must be built first. The trailing slash matters: file names are joined directly
    // onto this folder path.
    ActivityLog log{options, dir.path() + u'/', clock, &screen};
};

TEST_F(ActivityLogTest, SameStampedLineGoesToScreenAndFileInUtf8WithCrLf)
{
    log.addtolog(QStringLiteral("Quillstow Started."));
    // 61 seconds later the stamps read 12:01:01. An empty QString still produces a full stamped
    // line with nothing after the prompt.
    clock.advanceMs(61000);
    log.addtolog(QStringLiteral("Grüße"));
    log.addtolog(QString());

    const QStringList expected = {Stamp + QStringLiteral("Quillstow Started."),
                                  QStringLiteral("1 Jan 2026 12:01:01> Grüße"),
                                  QStringLiteral("1 Jan 2026 12:01:01> ")};
    EXPECT_EQ(screen.lines, expected);
    EXPECT_EQ(readWholeFile(logFile()), (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(log.logFilePath(), logFile());
    EXPECT_EQ(log.oldLogFilePath(), oldLogFile());
}

TEST_F(ActivityLogTest, SettingsAreReadAtEveryCall)
{
    options.savelog = false;
    log.addtolog(QStringLiteral("screen only"));
    EXPECT_FALSE(QFileInfo::exists(logFile()));
    EXPECT_EQ(screen.lines, QStringList{Stamp + QStringLiteral("screen only")});

    options.savelog = true;
    log.addtolog(QStringLiteral("both"));
    EXPECT_EQ(readWholeFile(logFile()), (Stamp + QStringLiteral("both\r\n")).toUtf8());
}

// Rotation happens only when the existing size is strictly above limitKb times 1024: 1024 bytes at
// 1 kB stays, 1025 rotates, and 2049 at 2 kB rotates. A zero or negative limit, or the switch off,
// never rotates.
TEST_F(ActivityLogTest, RotatesOnlyAboveTheLimitBeforeWritingTheLine)
{
    const struct
    {
        bool limitOn;
        std::int64_t limitKb;
        int existingSize;
        bool rotates;
    } cases[] = {
        {true, 1, 1024, false},  {true, 1, 1025, true},   {true, 0, 5000, false},
        {true, -1, 5000, false}, {false, 1, 5000, false}, {true, 2, 2049, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("limit %1 %2 kB, %3 bytes").arg(c.limitOn).arg(c.limitKb).arg(c.existingSize).toStdString());
        const QByteArray existing(c.existingSize, 'x');
        // Both files are rewritten for each case, so the outcome of one case does not carry into
        // the next.
        dir.writeFile(QStringLiteral("Quillstow.log"), existing);
        dir.writeFile(QStringLiteral("Quillstow.log.old"), "an older generation");
        options.logfile_size_limit = c.limitOn;
        options.logfile_size_limkb = c.limitKb;

        log.addtolog(QStringLiteral("next"));

        const QByteArray line = (Stamp + QStringLiteral("next\r\n")).toUtf8();
        if (c.rotates) {
            // On rotation the whole existing log replaces the older generation, and the new log
            // holds only the new line.
            EXPECT_EQ(readWholeFile(oldLogFile()), existing);
            EXPECT_EQ(readWholeFile(logFile()), line);
        } else {
            EXPECT_EQ(readWholeFile(oldLogFile()), QByteArray("an older generation"));
            EXPECT_EQ(readWholeFile(logFile()), existing + line);
        }
    }
}

TEST_F(ActivityLogTest, RefusedRotationKeepsAppendingToTheSameFile)
{
    const QByteArray existing(2000, 'x');
    dir.writeFile(QStringLiteral("Quillstow.log"), existing);
    // A non-empty folder in the way of the older generation cannot be replaced.
    dir.writeFile(QStringLiteral("Quillstow.log.old/keep"), "x");
    options.logfile_size_limkb = 1;

    log.addtolog(QStringLiteral("next"));

    EXPECT_EQ(readWholeFile(logFile()), existing + (Stamp + QStringLiteral("next\r\n")).toUtf8());
    EXPECT_EQ(screen.lines.size(), 1);
}

TEST_F(ActivityLogTest, UnwritableDataFolderShowsTheErrorLineOnScreenOnly)
{
    // A folder below a plain file can be written by nobody, root included.
    const QString blocker = dir.writeFile(QStringLiteral("blocker"), "x");
    // Because the data path lies below a plain file, opening the log fails on every call. Each
    // failure adds an error line right after the line itself.
    ActivityLog blocked(options, blocker + QStringLiteral("/data/"), clock, &screen);
    blocked.setLocale(QLocale::c());

    blocked.addtolog(QStringLiteral("lost for the file"));
    blocked.addtolog(QStringLiteral("again"));

    const QStringList expected = {Stamp + QStringLiteral("lost for the file"),
                                  Stamp + QStringLiteral("error writing to log file."), Stamp + QStringLiteral("again"),
                                  Stamp + QStringLiteral("error writing to log file.")};
    EXPECT_EQ(screen.lines, expected);
    EXPECT_EQ(readWholeFile(blocker), QByteArray("x"));
}

TEST_F(ActivityLogTest, FailedWriteAfterOpenAlsoShowsTheErrorLine)
{
    // Opening succeeds, every write fails with "no space left".
    runWithFailingSystemCalls({SYS_write}, ENOSPC, [&] {
        log.addtolog(QStringLiteral("disk full"));
        EXPECT_TRUE(QFileInfo::exists(logFile()));
        // The file was created before the write failed, and the failure produces the same error
        // line as a failed open.
        EXPECT_EQ(screen.lines, (QStringList{Stamp + QStringLiteral("disk full"),
                                             Stamp + QStringLiteral("error writing to log file.")}));
    });
}

// The log lists every path a run touches: a new log is the user's alone, and a link planted at its name
// (to another file of the user's, or a device) is never written through.
TEST_F(ActivityLogTest, ANewLogIsPrivateAndALinkAtItsNameIsNotFollowed)
{
    // With umask 022 a plain new file would be 0644, so 0600 shows that the log sets its own mode.
    const mode_t umaskBefore = ::umask(022);
    log.addtolog(QStringLiteral("first"));
    EXPECT_EQ(permissionBits(logFile()), 0600);
    // Rotation renames: the older generation keeps the mode the log had.
    ASSERT_TRUE(QFile::setPermissions(logFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    dir.writeFile(QStringLiteral("Quillstow.log"), QByteArray(2000, 'x'));
    options.logfile_size_limkb = 1;
    log.addtolog(QStringLiteral("second"));
    EXPECT_EQ(permissionBits(oldLogFile()), 0640);
    EXPECT_EQ(permissionBits(logFile()), 0600);
    ::umask(umaskBefore);

    const QByteArray precious = "keys\n";
    const QString other = dir.writeFile(QStringLiteral("precious"), precious);
    // For both a regular file and a device, the link stays in place, the second screen line is the
    // error, and the precious file's contents are unchanged.
    for (const QString &target : {other, QStringLiteral("/dev/null")}) {
        QFile::remove(logFile());
        ASSERT_TRUE(QFile::link(target, logFile()));
        screen.lines.clear();
        log.addtolog(QStringLiteral("to the link"));
        EXPECT_EQ(screen.lines.value(1), Stamp + QStringLiteral("error writing to log file.")) << target.toStdString();
        EXPECT_EQ(QFileInfo(logFile()).symLinkTarget(), target);
    }
    EXPECT_EQ(readWholeFile(other), precious);
}

TEST_F(ActivityLogTest, WorksWithoutAScreen)
{
    // With no screen the file is still written, and the recording sink receives nothing.
    log.setScreen(nullptr);
    log.addtolog(QStringLiteral("file only"));
    EXPECT_EQ(readWholeFile(logFile()), (Stamp + QStringLiteral("file only\r\n")).toUtf8());
    EXPECT_TRUE(screen.lines.isEmpty());
}

} // namespace
