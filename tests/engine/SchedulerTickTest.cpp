/*
 * Tests schedulerTick, which reads a TickInput (the backup item list, the run state, the time as
 * fractional days, a locale, an optional state file of recorded runs, and the retry and stale
 * settings) and returns a TickDecision: the status text and colour, the row to start if any, and
 * which flags and buttons to change. Items are list lines built by item() from "||"-separated
 * fields, with the last backup in column 4. Fixture::tick fills in the common inputs, while tests
 * that need first-tick, settings-window or run fields build a TickInput themselves. RecordedRuns
 * writes run outcomes into a temporary state file, and the tick reads it to decide on retries and
 * warnings.
 */
#include "engine/SchedulerTick.h"
#include "platform/Conventions.h"
#include "widgetmodels/ListBoxLines.h"
#include "engine/RunState.h"
#include "settings/ItemStateFile.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// One fixed locale is used both to write the last-backup text in item() and for the tick that
// reads it back, so both sides agree whatever the machine's locale.
const QLocale C = QLocale::c();

// Returns the time in days via toDays; the seconds and milliseconds allow the half-second offsets
// the tests use to keep displayed times away from rounding.
double at(int year, int month, int day, int h, int m, int s = 0, int ms = 0)
{
    return toDays(QDateTime(QDate(year, month, day), QTime(h, m, s, ms)));
}

// Field order: source, target "/backup", type, interval, last backup, with a trailing "||"; the
// tests later restamp a run's start by writing column 4.
QString item(const QString &source, const QString &type, const QString &interval, double last)
{
    return source + QStringLiteral("||/backup||") + type + QStringLiteral("||") + interval + QStringLiteral("||") +
           dateTimeToText(last, C) + QStringLiteral("||");
}

struct Fixture
{
    ListBoxLines items;
    RunState run;
    // What the items' runs came to, given to the tick when set.
    const ItemStateFile *states = nullptr;
    // Retry delay in minutes, converted to days by retryAfterDays before it reaches the tick.
    std::int64_t retryMinutes = 60;
    std::int64_t staleDays = 7;

    TickDecision tick(double now, bool pauseButtonVisible = false, double overallProgress = 0)
    {
        TickInput input;
        input.items = &items;
        input.run = &run;
        input.now = now;
        input.locale = C;
        input.pauseButtonVisible = pauseButtonVisible;
        input.overallProgress = overallProgress;
        input.states = states;
        input.retryAfter = retryAfterDays(retryMinutes);
        input.staleDays = staleDays;
        return schedulerTick(input);
    }
};

// A state file of the test's own with runs recorded as the engine records them.
struct RecordedRuns
{
    TempDir dir;
    ItemStateFile states{dir.filePath(QStringLiteral("QuillstowState.ini"))};

    void record(const QString &source, RunOutcome outcome, double started, double ended)
    {
        ItemRunRecord run;
        run.outcome = outcome;
        run.started = started;
        run.ended = ended;
        ASSERT_TRUE(states.record(source, QStringLiteral("/backup"), run));
    }
};

// One minute as a fraction of a day: 1/1440.
constexpr double Minute = 1.0 / (24 * 60);

const double Now = at(2026, 12, 16, 12, 0);

} // namespace

TEST(SchedulerTick, EmptyListSaysSoWithoutTouchingTheColour)
{
    // With no items the tick leaves statusColor unset, starts nothing and does not clear the abort
    // flag.
    Fixture f;
    const TickDecision d = f.tick(Now);
    EXPECT_EQ(d.status, QStringLiteral("NO BACKUP ITEMS DEFINED"));
    EXPECT_FALSE(d.statusColor.has_value());
    EXPECT_EQ(d.startRow, -1);
    EXPECT_FALSE(d.clearAbort);
}

TEST(SchedulerTick, TheTrayTipPutsWhatNeedsAttentionBeforeTheStatus)
{
    // "\r" separates the tip's lines: the application name first, then the warning if there is
    // one, then the status.
    EXPECT_EQ(trayTipFor(QStringLiteral("NO BACKUP ITEMS DEFINED")),
              QStringLiteral("Quillstow\rNO BACKUP ITEMS DEFINED"));
    EXPECT_EQ(trayTipFor(QStringLiteral("0:30:00 to backup of /a."), QStringLiteral("/a: the last backup failed")),
              QStringLiteral("Quillstow\r/a: the last backup failed\r0:30:00 to backup of /a."));
}

TEST(SchedulerTick, OnlyManualItemsShowTheEarliestLastBackup)
{
    Fixture f;
    // Neither type is scheduled, so nothing starts, and the status names the earliest last backup,
    // /b's 1 Dec 2026 08:00:05, in black; this idle tick also clears the abort flag.
    f.items.append(
        item(QStringLiteral("/a"), QStringLiteral("Manual"), QStringLiteral("1:00:00"), at(2026, 12, 10, 9, 30)));
    f.items.append(
        item(QStringLiteral("/b"), QStringLiteral("Manual"), QStringLiteral("1:00:00"), at(2026, 12, 1, 8, 0, 5)));
    f.items.append(
        item(QStringLiteral("/c"), QStringLiteral("Weekly"), QStringLiteral("1:00:00"), at(2026, 12, 5, 0, 0)));
    const TickDecision d = f.tick(Now);
    EXPECT_EQ(d.status, QStringLiteral("Last backup done: 1 Dec 2026 08:00:05."));
    EXPECT_EQ(d.statusColor, TickColors::Black);
    EXPECT_EQ(d.startRow, -1);
    EXPECT_TRUE(d.clearAbort);
}

TEST(SchedulerTick, IntervalItemShowsRemainingTimeThenStarts)
{
    Fixture f;
    const double last = at(2026, 12, 9, 12, 0);
    f.items.append(
        item(QStringLiteral("/data"), QStringLiteral("Defined Interval"), QStringLiteral("168:00:00"), last));
    // Worked time: last + 167 h + 0.5 s is 59 min 59.5 s before the 168-hour interval ends, shown
    // as 0:59:59 with the half second dropped.
    const TickDecision before = f.tick(last + 167.0 / 24 + 0.5 / SecondsPerDay);
    EXPECT_EQ(before.status, QStringLiteral("0:59:59 to backup of /data."));
    EXPECT_EQ(before.statusColor, TickColors::Green);
    EXPECT_EQ(before.startRow, -1);

    // One second past 168 hours the item is due, and the tick passes on its row, source and
    // target.
    const TickDecision due = f.tick(last + 168.0 / 24 + 1.0 / SecondsPerDay);
    EXPECT_EQ(due.startRow, 0);
    EXPECT_EQ(due.startSource, QStringLiteral("/data"));
    EXPECT_EQ(due.startTarget, QStringLiteral("/backup"));
}

TEST(SchedulerTick, DueItemsStartOneByOneFromTheTop)
{
    Fixture f;
    const double old = at(2026, 12, 1, 0, 0);
    f.items.append(item(QStringLiteral("/upper"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), old));
    f.items.append(item(QStringLiteral("/lower"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), old));
    // Both items are due, and only the upper one is started on this tick.
    EXPECT_EQ(f.tick(Now).startSource, QStringLiteral("/upper"));
    // The run stamps the upper item with its start time; the next tick starts the lower one.
    f.items.setColValue(0, 4, dateTimeToText(Now, C));
    EXPECT_EQ(f.tick(Now + 2.0 / SecondsPerDay).startSource, QStringLiteral("/lower"));
}

TEST(SchedulerTick, EqualRemainingTimesNameTheUpperItem)
{
    Fixture f;
    const double last = at(2026, 12, 16, 6, 0);
    f.items.append(
        item(QStringLiteral("/first"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), last));
    f.items.append(
        item(QStringLiteral("/second"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), last));
    // Half a second before a whole time, so the text does not hang on rounding.
    EXPECT_EQ(f.tick(Now - 0.5 / SecondsPerDay).status, QStringLiteral("18:00:00 to backup of /first."));
}

TEST(SchedulerTick, TimeOfTheDay)
{
    const struct
    {
        const char *name;
        double last;
        double now;
        bool due;
        const char *status;
    } cases[] = {
        {"three days back, before the time", at(2026, 12, 13, 18, 0), at(2026, 12, 16, 16, 59, 59, 500), false,
         "1:00:00 to backup of /t."},
        {"three days back, after the time", at(2026, 12, 13, 18, 0), at(2026, 12, 16, 18, 0, 1), true, ""},
        {"earlier today", at(2026, 12, 16, 9, 0), at(2026, 12, 16, 11, 59, 59, 500), false,
         "30:00:00 to backup of /t."},
        {"one day back, before the time", at(2026, 12, 15, 18, 0, 1), at(2026, 12, 16, 17, 58, 59, 500), false,
         "0:01:00 to backup of /t."},
        {"one day back, after the time", at(2026, 12, 15, 18, 0, 1), at(2026, 12, 16, 18, 0, 1), true, ""},
    };
    for (const auto &c : cases) {
        Fixture f;
        f.items.append(
            item(QStringLiteral("/t"), QStringLiteral("Time of the Day"), QStringLiteral("18:00:00"), c.last));
        const TickDecision d = f.tick(c.now);
        EXPECT_EQ(d.startRow == 0, c.due) << c.name;
        if (!c.due) {
            EXPECT_EQ(d.status, QString::fromUtf8(c.status)) << c.name;
        }
    }
}

TEST(SchedulerTick, UnreadableIntervalOrLastBackup)
{
    Fixture f;
    // An interval that does not read is never started nor shown as scheduled.
    f.items.append(QStringLiteral("/bad||/backup||Defined Interval||soon||") + dateTimeToText(Now - 30, C) +
                   QStringLiteral("||"));
    TickDecision d = f.tick(Now);
    EXPECT_EQ(d.startRow, -1);
    EXPECT_TRUE(d.status.startsWith(QStringLiteral("Last backup done: "))) << d.status.toStdString();

    // A Last Backup that does not read counts as long ago: the item is due now.
    f.items.append(QStringLiteral("/never||/backup||Defined Interval||24:00:00||not a date||"));
    d = f.tick(Now);
    EXPECT_EQ(d.startRow, 1);
}

TEST(SchedulerTick, RunningAndPausedOnlyRefreshTheDisplay)
{
    Fixture f;
    // A last backup of 0 makes this item long overdue, yet it is not started while a run is going
    // on or paused.
    f.items.append(item(QStringLiteral("/due"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0));
    f.run.running = true;
    f.run.activeBackupName = QStringLiteral("/data");
    TickInput input;
    input.items = &f.items;
    input.run = &f.run;
    input.now = Now;
    input.locale = C;
    input.overallProgress = 42.5;
    TickDecision d = schedulerTick(input);
    EXPECT_EQ(d.status, QStringLiteral("Backing up /data.."));
    // The caption is the overall progress with one decimal, followed by the active item's name.
    EXPECT_EQ(d.caption, QStringLiteral("42,5% /data"));
    EXPECT_TRUE(d.abortButtonVisible);
    EXPECT_FALSE(d.mainButtonsVisible);
    EXPECT_TRUE(d.showPauseButton);
    EXPECT_EQ(d.abortGradientEnd, TickColors::LightRed);
    EXPECT_EQ(d.startRow, -1);

    f.run.paused = true;
    d = schedulerTick(input);
    EXPECT_EQ(d.status, QStringLiteral("Backing up /data PAUSED"));
    EXPECT_EQ(d.pauseGradientEnd, TickColors::LightRed);
    EXPECT_EQ(d.startRow, -1);

    // After the run, the first idle tick clears the pause and hides the button.
    f.run = RunState();
    // Passing pauseButtonVisible as true on the first idle tick asks for the button to be hidden
    // and the pause cleared, and the overdue item starts on that same tick.
    d = f.tick(Now, true);
    EXPECT_TRUE(d.hidePauseButtonAndClearPaused);
    EXPECT_TRUE(d.clearAbort);
    EXPECT_EQ(d.startRow, 0);
}

// The status line, the window caption and the tray tip name items by their folders, shown with their
// control characters visible; the tray tip's own line break stays one.
TEST(SchedulerTick, ItemNamesShowTheirControlCharactersVisibly)
{
    // The name holds an escape character, a bell character and a backslash; the shown form writes
    // them as \x1b, \a and a doubled backslash.
    const QString hostile = QStringLiteral("/stick\x1b]0;owned\x07\\x");
    const QString shown = QStringLiteral("/stick\\x1b]0;owned\\a\\\\x");
    Fixture f;
    f.items.append(item(hostile, QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), Now));
    // Half a second after the stamp, 23:59:59 remain of the 24-hour interval.
    const TickDecision idle = f.tick(Now + 0.5 / SecondsPerDay);
    EXPECT_EQ(idle.status, QStringLiteral("23:59:59 to backup of ") + shown + u'.');

    f.run.running = true;
    f.run.activeBackupName = hostile;
    TickDecision d = f.tick(Now, false, 10);
    EXPECT_EQ(d.status, QStringLiteral("Backing up ") + shown + QStringLiteral(".."));
    EXPECT_EQ(d.caption, QStringLiteral("10,0% ") + shown);
    f.run.paused = true;
    d = f.tick(Now, false, 10);
    EXPECT_EQ(d.status, QStringLiteral("Backing up ") + shown + QStringLiteral(" PAUSED"));
}

TEST(SchedulerTick, FirstTickAndOpenSettingsWindow)
{
    Fixture f;
    f.items.append(item(QStringLiteral("/due"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0));
    TickInput input;
    input.items = &f.items;
    input.run = &f.run;
    input.now = Now;
    input.locale = C;
    // On the first tick with startMinimized set, the decision asks to minimize and to clear the
    // first-tick flag; an open settings window suspends the tick, so nothing starts and the status
    // stays empty.
    input.firstTimeInTimerEvent = true;
    input.startMinimized = true;
    input.settingsWindowShowing = true;
    const TickDecision d = schedulerTick(input);
    EXPECT_TRUE(d.clearFirstTimeInTimerEvent);
    EXPECT_TRUE(d.minimize);
    EXPECT_TRUE(d.suspended);
    EXPECT_EQ(d.startRow, -1); // no backup starts while the settings window is open
    EXPECT_TRUE(d.status.isEmpty());
}

TEST(SchedulerTick, AFailedScheduledRunIsStartedAgainEveryRetryMinutesUntilOneSucceeds)
{
    const struct
    {
        const char *type;
        const char *interval;
        RunOutcome outcome;
        std::int64_t retryMinutes;
        bool retried;
    } cases[] = {
        {"Defined Interval", "24:00:00", RunOutcome::Failed, 60, true},
        {"Time of the Day", "18:00:00", RunOutcome::Failed, 60, true},
        {"Defined Interval", "24:00:00", RunOutcome::Failed, 15, true},
        // The user's own Cancel or No, and a success, wait for the schedule; so do retries that are off.
        {"Defined Interval", "24:00:00", RunOutcome::Cancelled, 60, false},
        {"Defined Interval", "24:00:00", RunOutcome::Refused, 60, false},
        {"Defined Interval", "24:00:00", RunOutcome::Succeeded, 60, false},
        {"Defined Interval", "24:00:00", RunOutcome::Failed, 0, false},
        {"Defined Interval", "24:00:00", RunOutcome::Failed, -5, false},
        // The timer never starts a manual item.
        {"Manual", "0:00:00", RunOutcome::Failed, 60, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + ", " + runOutcomeName(c.outcome).toStdString() + ", retry after " +
                     std::to_string(c.retryMinutes));
        RecordedRuns runs;
        Fixture f;
        f.states = &runs.states;
        f.retryMinutes = c.retryMinutes;
        // Run at 10:00 (stamped then), ended two minutes later.
        const double started = at(2026, 12, 16, 10, 0);
        // Worked retry: a run started at 10:00 and ended at 10:02 with 60 retry minutes gives
        // retryAt 11:02, so the delay counts from the run's end, not from its stamped start.
        const double ended = started + 2 * Minute;
        f.items.append(
            item(QStringLiteral("/data"), QString::fromLatin1(c.type), QString::fromLatin1(c.interval), started));
        runs.record(QStringLiteral("/data"), c.outcome, started, ended);
        const double retryAt = ended + double(c.retryMinutes) * Minute;

        // Half a second before the retry, nothing starts yet; a retried item shows 0:00:00 because
        // the half second is dropped.
        const TickDecision before = f.tick(retryAt - 0.5 / SecondsPerDay);
        EXPECT_EQ(before.startRow, -1);
        if (c.retried) {
            EXPECT_TRUE(before.status.startsWith(QStringLiteral("0:00:00 to backup of /data.")))
                << before.status.toStdString();
        }
        // With -5 minutes retryAt falls before the end of the run; std::max makes the check one
        // second after the end, where a disabled retry must still start nothing.
        EXPECT_EQ(f.tick(std::max(retryAt, ended) + 1.0 / SecondsPerDay).startRow, c.retried ? 0 : -1);

        if (!c.retried)
            continue;
        // The retry failed too: the next one comes as long after it.
        const double again = retryAt + 1.0 / SecondsPerDay;
        // The retry's start is written into column 4, as a run would stamp it, and its failure is
        // recorded a minute later; the next retry is then due retryMinutes after that end.
        f.items.setColValue(0, 4, dateTimeToText(again, C));
        runs.record(QStringLiteral("/data"), RunOutcome::Failed, again, again + Minute);
        EXPECT_EQ(f.tick(again + Minute + double(c.retryMinutes) * Minute - 1.0 / SecondsPerDay).startRow, -1);
        EXPECT_EQ(f.tick(again + Minute + double(c.retryMinutes) * Minute + 1.0 / SecondsPerDay).startRow, 0);
        // It succeeded: back to the schedule.
        runs.record(QStringLiteral("/data"), RunOutcome::Succeeded, again, again + Minute);
        // Once the run has succeeded, nothing starts three retry delays later, because the item
        // waits for its regular schedule again.
        EXPECT_EQ(f.tick(again + 3 * double(c.retryMinutes) * Minute).startRow, -1);
    }
}

TEST(SchedulerTick, TheIdleStatusCountsTheItemsAndTheFirstInTroubleIsNamed)
{
    RecordedRuns runs;
    Fixture f;
    f.states = &runs.states;
    // Half an hour ago (and half a second, so no text hangs on rounding).
    const double last = Now - 30 * Minute + 0.5 / SecondsPerDay;
    for (const char *name : {"/fine", "/failed", "/stale", "/new"})
        f.items.append(
            item(QString::fromLatin1(name), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), last));
    runs.record(QStringLiteral("/fine"), RunOutcome::Succeeded, last, last);
    runs.record(QStringLiteral("/failed"), RunOutcome::Succeeded, Now - 2, Now - 2);
    runs.record(QStringLiteral("/failed"), RunOutcome::Failed, last, last);
    runs.record(QStringLiteral("/stale"), RunOutcome::Succeeded, Now - 3, Now - 3);
    runs.record(QStringLiteral("/stale"), RunOutcome::Cancelled, last, last);

    const TickDecision d = f.tick(Now);
    // The failed item is due again an hour after its run.
    const QString status = QStringLiteral("0:30:00 to backup of /failed. Backups: 1 fine, 1 failed, 1 stale.");
    const QString warning =
        QStringLiteral("/failed: the last backup failed; last successful backup 2 days ago (and 1 more)");
    EXPECT_EQ(d.status, status);
    EXPECT_EQ(d.statusColor, TickColors::DarkRed);
    EXPECT_EQ(d.warning, warning);

    // Nothing in trouble: the schedule's colour, no warning.
    runs.record(QStringLiteral("/failed"), RunOutcome::Succeeded, last, last);
    runs.record(QStringLiteral("/stale"), RunOutcome::Succeeded, last, last);
    // With all three fine, the soonest is /fine, the upper of equal 23:30:00 waits, and the colour
    // returns to green with an empty warning.
    const TickDecision fine = f.tick(Now);
    EXPECT_EQ(fine.status, QStringLiteral("23:30:00 to backup of /fine. Backups: 3 fine, 0 failed, 0 stale."));
    EXPECT_EQ(fine.statusColor, TickColors::Green);
    EXPECT_EQ(fine.warning, QString());

    // While a run goes on, the warning is left as it was.
    f.run.running = true;
    // While a run goes on, the warning has no value, which tells the caller to leave the shown one
    // unchanged.
    EXPECT_FALSE(f.tick(Now).warning.has_value());
}
