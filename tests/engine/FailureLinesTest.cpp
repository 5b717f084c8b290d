// Which log lines the on-screen log draws as failures, and the run's last line.

#include "engine/FailureLines.h"
#include "engine/RunEndLine.h"

#include "EngineTestSupport.h"

// Each case pairs a log line with whether reportsFailure must flag it. Several harmless lines hold
// words such as "error" or "failed" only inside a path or file name, as in the copying and listing
// lines. So these words alone must not make a line a failure. A ready run is not a failure, while
// every other run end is.
TEST(FailureLines, TellFailuresFromTheOtherLines)
{
    // The empty line closes the table and must come back as no failure.
    const std::pair<const char *, bool> cases[] = {
        {"Backup ready (1,00s).", false},
        {"Backup finished with errors (1,00s).", true},
        {"Backup cancelled (1,00s).", true},
        {"Backup aborted (1,00s).", true},
        {"Backup failed (1,00s).", true},
        {"..error(s) while copying, 18557/80400 files copied", true},
        {"..error writing the backup to disk: No space left on device", true},
        {"..exception: zip library exploded", true},
        {"..failed to copy /data/a.txt: Permission denied", true},
        {"..cannot read folder /data/private: Permission denied", true},
        {"..content differs from the source: /backup/data/a.txt", true},
        {"..cannot verify /data/a.txt: Input/output error", true},
        {"..cannot move /backup/data/old.txt to the attic: Permission denied", true},
        {"..copy interrupted by user.", true},
        {"..filtering interrupted by user.", true},
        {"..Aborted by user.", true},
        {"..Skipped backing up /data from modified files view.", true},
        {"..deletions skipped because a copy failed: 3 files stay in the backup.", true},
        {"Source folder [/media/usb] not available.. Skipping.", true},
        {"Failed to locate S:/data T:/backup", true},
        {"error writing to log file.", true},
        {"..2/2 files copied", false},
        {"..copying /data/error report.txt (1 Byte(s))", false},
        {"..skipped named pipe /data/fifo: not a file or folder", false},
        {"Generating source file list [/data/failed to copy]..", false},
        {"--- [/data] BACKUP STARTED ---", false},
        {"Quillstow Started.", false},
        {"", false},
    };
    // Streaming the line into the expectation names the offending text when a case fails.
    for (const auto &[line, failure] : cases)
        EXPECT_EQ(reportsFailure(QString::fromUtf8(line)), failure) << line;
}

// The cases show how the unit is picked from the seconds. 100 s stays in seconds, and 240 s
// becomes 4,00min. 600 s becomes 600 / 3600 = 0.1667 h, shown as 0,17h. Every duration has two
// decimals after a comma.
TEST(RunEndLine, NamesTheEndAndTheDurationInSecondsMinutesOrHours)
{
    EXPECT_EQ(runEndLine(RunEnd::Ready, 10), QStringLiteral("Backup ready (10,00s)."));
    EXPECT_EQ(runEndLine(RunEnd::FinishedWithErrors, 240), QStringLiteral("Backup finished with errors (4,00min)."));
    EXPECT_EQ(runEndLine(RunEnd::Cancelled, 100), QStringLiteral("Backup cancelled (100,00s)."));
    EXPECT_EQ(runEndLine(RunEnd::Aborted, 600), QStringLiteral("Backup aborted (0,17h)."));
    EXPECT_EQ(runEndLine(RunEnd::Failed, 0), QStringLiteral("Backup failed (0,00s)."));
}
