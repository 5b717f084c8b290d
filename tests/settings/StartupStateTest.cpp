/*
 * Checks how startup state is loaded from a settings file, how the welcome text is assembled, and
 * that the privilege and priority helpers report success. Loading is tested against a temporary
 * directory and a fixed fake clock, so each expected value can be written down ahead of time. The
 * priority test runs in a child process so that the test program keeps its own priority.
 */
#include "settings/StartupState.h"
#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "platform/ProcessPriority.h"
#include "settings/WelcomeText.h"
#include "support/TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

class StartupStateTest : public ::testing::Test
{
protected:
    QString settingsFile() const { return dir.filePath(QStringLiteral("Quillstow.ini")); }

    TempDir dir;
    // A fixed clock makes "now" deterministic, so the fallback cases can compare against
    // clock.nowDays().
    FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
};

TEST_F(StartupStateTest, NoSettingsFileIsAFirstStartAtDayZero)
{
    // There is no file in the fresh temporary directory, so every flag takes its first-start value
    // and the backup time is zero.
    const StartupState state = loadStartupState(settingsFile(), clock, QLocale::c());
    EXPECT_TRUE(state.FirstStartup);
    EXPECT_EQ(state.LastBackupTime, 0.0);
    EXPECT_TRUE(state.firsttime);
    EXPECT_TRUE(state.firstTimeInTimerEvent);
    EXPECT_FALSE(state.shuttingdown);
}

TEST_F(StartupStateTest, LastBackupTimeComesFromTheFileOrIsNow)
{
    // The lowercase variants show that section and key names are matched without regard to case.
    // "30 Dec 1899" is expected to give day zero. An unparseable date, a missing key and an empty
    // file all fall back to the clock's current time.
    const struct
    {
        const char *content;
        double expected;
    } cases[] = {
        {"[Settings]\r\nLastBackupTime=2 Feb 2025 10:30:00\r\n", toDays(QDateTime(QDate(2025, 2, 2), QTime(10, 30)))},
        {"[settings]\r\nlastbackuptime=30 Dec 1899\r\n", 0.0},
        {"[settings]\r\nlastbackuptime=not a date\r\n", clock.nowDays()},
        {"[settings]\r\nleft=10\r\n", clock.nowDays()},
        {"", clock.nowDays()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        // Each case overwrites the same file, so no case sees an earlier case's content. Because a
        // file exists, even an empty one, FirstStartup is expected to be false.
        dir.writeFile(QStringLiteral("Quillstow.ini"), c.content);
        const StartupState state = loadStartupState(settingsFile(), clock, QLocale::c());
        EXPECT_FALSE(state.FirstStartup);
        EXPECT_DOUBLE_EQ(state.LastBackupTime, c.expected);
    }
}

TEST(WelcomeText, LinesJoinedByCarriageReturnsEndingWithTheWebSite)
{
    const QString text = welcomeText(QStringLiteral("https://example.org/"));
    // Splitting on carriage returns into 17 pieces means the text has 16 separators and, as
    // checked below, no newline characters at all.
    const QStringList lines = text.split(u'\r');
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines.first(), QStringLiteral("Wellcome to Quillstow!"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[5], QStringLiteral("on the \"settings\" button on top of the main window."));
    EXPECT_TRUE(lines[6].isEmpty());
    EXPECT_TRUE(lines[12].isEmpty());
    EXPECT_EQ(lines[13], QStringLiteral("To test backup settings, you may click on \"backup\" or \"select\""));
    EXPECT_EQ(lines[15], QStringLiteral("questions you may have, visit web site at "));
    EXPECT_EQ(lines[16], QStringLiteral("https://example.org/"));
    EXPECT_FALSE(text.contains(u'\n'));

    // With an empty site, the first 14 lines stay the same and the last three collapse into one
    // different line, for 15 lines in all.
    const QStringList withoutSite = welcomeText(QString()).split(u'\r');
    EXPECT_EQ(withoutSite.mid(0, 14), lines.mid(0, 14));
    EXPECT_EQ(withoutSite.mid(14), QStringList{QStringLiteral("button on the main view's top-right.")});
    // The default argument must be equivalent to passing configuredWebSite() explicitly.
    EXPECT_EQ(welcomeText(), welcomeText(configuredWebSite()));
}

TEST(Privileges, AlwaysGranted)
{
    // On this platform, setPrivilege is expected to report success for these privilege names.
    EXPECT_TRUE(setPrivilege(QStringLiteral("SeSecurityPrivilege"), true));
    EXPECT_TRUE(setPrivilege(QStringLiteral("SeBackupPrivilege"), true));
}

// In a child process, so the test program keeps its own priority.
TEST(PriorityDeathTest, BelowNormalIsNiceTen)
{
    // Calling the function twice checks that it sets an absolute nice value of 10 rather than
    // lowering the priority one more step per call. The exit code 100 for a failed call can never
    // match the expected 10.
    EXPECT_EXIT(
        {
            const bool lowered = setPriorityBelowNormal() && setPriorityBelowNormal();
            std::exit(lowered ? getpriority(PRIO_PROCESS, 0) : 100);
        },
        ::testing::ExitedWithCode(10), "");
}

} // namespace
