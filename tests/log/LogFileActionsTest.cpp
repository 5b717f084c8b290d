/*
 * Tests the log file actions against a temporary folder. logViewText gives the text shown for the
 * log. clearLogFile deletes the file for good, and clearLog moves it to the trash. Each action
 * reports through a MessageHost. Every test gets a fresh TempDir and a RecordingMessages, so it
 * can compare the whole run of messages with a single list. A std::nullopt result is expected
 * wherever the view is to stay as it is.
 */
#include "log/LogFileActions.h"
#include "platform/MessageHost.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A MessageHost that keeps each message in the order shown and lets any confirmation go ahead, so
// the actions run to the end unattended.
class RecordingMessages : public MessageHost
{
public:
    void showMessage(Kind kind, const QString &text) override { shown.append({kind, text}); }
    bool confirm(const QString &) override { return true; }

    struct Shown
    {
        Kind kind;
        QString text;
        // The defaulted equality lets EXPECT_EQ compare two QLists of Shown member by member.
        bool operator==(const Shown &) const = default;
    };
    QList<Shown> shown;
};

// Found by googletest through argument-dependent lookup in this namespace, so a failed list
// comparison prints each entry as its kind number and text.
void PrintTo(const RecordingMessages::Shown &s, std::ostream *os)
{
    *os << int(s.kind) << ": " << s.text.toStdString();
}

using Kind = MessageHost::Kind;

class LogFileActionsTest : public ::testing::Test
{
protected:
    QString logFile() const { return dir.filePath(QStringLiteral("Quillstow.log")); }
    // The path in the message is the full path, e.g. the TempDir path followed by
    // "/Quillstow.log".
    QString failedToOpen() const { return QStringLiteral("Failed to open \"%1\".").arg(logFile()); }
    static QString noLogFileYet() { return QStringLiteral("There is no log file yet."); }

    TempDir dir;
    RecordingMessages messages;
};

TEST_F(LogFileActionsTest, ViewShowsTheFileThatThereIsNoneYetOrTheFailedToOpenLine)
{
    EXPECT_EQ(logViewText(logFile()), noLogFileYet());
    // With false, the missing-file line also gives the reason the file is absent.
    EXPECT_EQ(logViewText(logFile(), false),
              QStringLiteral("There is no log file yet: \"Save log messages to File\" is off."));
    dir.writeFile(QStringLiteral("Quillstow.log"), "1 Jan 2026 12:00:00> Grüße\r\n");
    EXPECT_EQ(logViewText(logFile()), QStringLiteral("1 Jan 2026 12:00:00> Grüße\r\n"));
    // Once the file exists, its bytes come back unchanged (CRLF and UTF-8 kept) whatever the flag.
    EXPECT_EQ(logViewText(logFile(), false), QStringLiteral("1 Jan 2026 12:00:00> Grüße\r\n"));
    // There, but not a file that can be read.
    ASSERT_TRUE(QFile::remove(logFile()));
    // The path now exists but names a folder, which cannot be opened as a file.
    dir.makeDir(QStringLiteral("Quillstow.log"));
    EXPECT_EQ(logViewText(logFile()), failedToOpen());
}

TEST_F(LogFileActionsTest, ClearLogFileDeletesForGoodAndReloadsTheView)
{
    dir.writeFile(QStringLiteral("Quillstow.log"), "line\r\n");

    // On success the result is the no-file view text, so the caller can show it at once.
    EXPECT_EQ(clearLogFile(logFile(), messages), noLogFileYet());
    EXPECT_FALSE(QFileInfo::exists(logFile()));
    EXPECT_EQ(messages.shown, (QList<RecordingMessages::Shown>{{Kind::Information, "Log file deleted."}}));
}

TEST_F(LogFileActionsTest, ClearLogFileWarnsOrFailsAndKeepsTheView)
{
    // With no file to delete, only a warning is shown.
    EXPECT_EQ(clearLogFile(logFile(), messages), std::nullopt);

    // A non-empty folder of that name cannot be deleted as a file.
    dir.writeFile(QStringLiteral("Quillstow.log/keep"), "x");
    EXPECT_EQ(clearLogFile(logFile(), messages), std::nullopt);

    EXPECT_EQ(messages.shown, (QList<RecordingMessages::Shown>{{Kind::Warning, "Log file does not exist."},
                                                               {Kind::Error, "Failed to delete log file."}}));
}

TEST_F(LogFileActionsTest, ClearLogWithoutAFileSaysTheBookIsEmpty)
{
    EXPECT_EQ(clearLog(logFile(), messages), QStringLiteral("Log book empty."));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(LogFileActionsTest, ClearLogMovesTheFileToTheTrashQuietly)
{
    // The trash of this test's own data folder, not the user's.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    dir.writeFile(QStringLiteral("Quillstow.log"), "line\r\n");

    EXPECT_EQ(clearLog(logFile(), messages), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(logFile()));
    EXPECT_EQ(readWholeFile(dir.filePath(QStringLiteral("data/Trash/files/Quillstow.log"))), QByteArray("line\r\n"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // Only EXPECT checks come before this, so the environment is always restored, and it is unset
    // again if it was unset before.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST_F(LogFileActionsTest, ClearLogThatFailsSaysSoAndKeepsTheView)
{
    // A folder of that name is no log file the trash would take.
    dir.makeDir(QStringLiteral("Quillstow.log"));
    // The folder stays where it is, and the only message is an error.
    EXPECT_EQ(clearLog(logFile(), messages), std::nullopt);
    EXPECT_TRUE(QFileInfo(logFile()).isDir());
    EXPECT_EQ(messages.shown, (QList<RecordingMessages::Shown>{{Kind::Error, "Failed to delete log book file."}}));
}

} // namespace
