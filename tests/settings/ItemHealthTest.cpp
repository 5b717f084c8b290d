/*
 * Tests how an item's health is judged from its recorded runs. itemHealth turns a schedule type,
 * an interval text, an ItemState, the current time and staledays into known, failed and stale
 * flags. agoText and the last-success texts render spans and marks, and countHealth tallies a
 * whole item list against an ItemStateFile. All times are counted in days, so a span of 1.0/1440
 * is one minute.
 */
#include "settings/ItemHealth.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "widgetmodels/ListBoxLines.h"
#include "settings/ItemStateFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// One hour as a fraction of a day, the unit toDays returns; 47 * Hour is about 1.958 days.
constexpr double Hour = 1.0 / 24;

// A lastSuccess of 0 means no success yet. The run then starts at firstRecorded, so an item
// without a success is as old as its first recorded run.
ItemState stateWith(RunOutcome outcome, double lastSuccess, double firstRecorded)
{
    ItemRunRecord run;
    run.outcome = outcome;
    run.started = lastSuccess != 0 ? lastSuccess : firstRecorded;
    return ItemState{run, lastSuccess, firstRecorded};
}

} // namespace

TEST(ItemHealth, StalenessFollowsEachScheduleAndStaleDays)
{
    // Every case is given relative to now, so only the ago columns decide.
    const double now = toDays(FakeClock().now());
    const struct
    {
        const char *type;
        const char *interval;
        std::int64_t staleDays;
        double lastSuccessAgo; // 0: none yet
        double firstRecordedAgo;
        // For Defined Interval 24:00:00 the limit is 48 hours, so 47 hours is fine and 49 is
        // stale. With 168:00:00 twice the interval is 14 days, so 8 days is stale only when
        // staledays 7 is the sooner limit. With no success, 1 day since the first record is fine
        // and 3 days is stale.
        bool stale;
    } cases[] = {
        // Defined Interval: twice the interval.
        {"Defined Interval", "24:00:00", 0, 47 * Hour, 60, false},
        {"Defined Interval", "24:00:00", 0, 49 * Hour, 60, true},
        {"Defined Interval", "1:00:00", 0, 2 * Hour - 0.001, 60, false},
        {"Defined Interval", "1:00:00", 0, 2 * Hour + 0.001, 60, true},
        // ... or staledays, whichever is sooner.
        {"Defined Interval", "168:00:00", 7, 8, 60, true},
        {"Defined Interval", "168:00:00", 0, 8, 60, false},
        // Time of the Day: 48 hours, whatever the time.
        {"Time of the Day", "18:00:00", 0, 47 * Hour, 60, false},
        {"Time of the Day", "18:00:00", 0, 49 * Hour, 60, true},
        {"Time of the Day", "18:00:00", 7, 49 * Hour, 60, true},
        // Manual: staledays alone; 0 is off.
        {"Manual", "0:00:00", 7, 6.9, 60, false},
        {"Manual", "0:00:00", 7, 7.1, 60, true},
        {"Manual", "0:00:00", 0, 365, 400, false},
        {"Manual", "0:00:00", -3, 365, 400, false},
        // An interval that cannot be read leaves staledays alone.
        {"Defined Interval", "soon", 7, 3, 60, false},
        // No success yet: as old as the first recorded run.
        {"Defined Interval", "24:00:00", 7, 0, 1, false},
        {"Defined Interval", "24:00:00", 7, 0, 3, true},
        {"Manual", "0:00:00", 7, 0, 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.interval + " staledays " + std::to_string(c.staleDays) +
                     ", success " + std::to_string(c.lastSuccessAgo) + " days ago");
        // A case without a success records a Cancelled run, not a Failed one, so failed stays
        // false throughout and fine() turns on stale alone.
        const ItemState state = stateWith(c.lastSuccessAgo != 0 ? RunOutcome::Succeeded : RunOutcome::Cancelled,
                                          c.lastSuccessAgo != 0 ? now - c.lastSuccessAgo : 0, now - c.firstRecordedAgo);
        const ItemHealth health =
            itemHealth(QString::fromLatin1(c.type), QString::fromLatin1(c.interval), state, now, c.staleDays);
        EXPECT_TRUE(health.known);
        EXPECT_FALSE(health.failed);
        EXPECT_EQ(health.stale, c.stale);
        EXPECT_EQ(health.fine(), !c.stale);
    }
}

TEST(ItemHealth, UnknownItemsAreNeitherFailedNorStaleAndOnlyFailuresFail)
{
    const double now = 46000;
    // A default ItemState holds no run, so the item is unknown. It is neither failed nor stale,
    // yet still not fine, and its column reads never.
    const ItemHealth unknown = itemHealth(QStringLiteral("Manual"), QStringLiteral("0:00:00"), {}, now, 7);
    EXPECT_FALSE(unknown.known);
    EXPECT_FALSE(unknown.failed);
    EXPECT_FALSE(unknown.stale);
    EXPECT_FALSE(unknown.fine());
    EXPECT_EQ(lastSuccessColumnText(unknown), QStringLiteral("never"));

    for (const RunOutcome outcome :
         {RunOutcome::Succeeded, RunOutcome::Failed, RunOutcome::Cancelled, RunOutcome::Refused}) {
        const ItemHealth health = itemHealth(QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"),
                                             stateWith(outcome, now - 1, now - 1), now, 7);
        // Only Failed sets failed. Cancelled and Refused do not, and lastOutcome keeps whichever
        // outcome was recorded.
        EXPECT_EQ(health.failed, outcome == RunOutcome::Failed) << runOutcomeName(outcome).toStdString();
        EXPECT_EQ(health.lastOutcome, outcome);
    }
}

TEST(ItemHealth, TextsSayHowLongAgoAndMarkTheColumn)
{
    const struct
    {
        double span;
        const char *text;
    } spans[] = {
        {0, "just now"},
        {-1, "just now"},
        {59.0 / 1440, "59 minutes ago"},
        {1.0 / 1440, "1 minute ago"},
        {1.0 / 24, "1 hour ago"},
        {23.99 / 24, "23 hours ago"},
        {1, "1 day ago"},
        {9.9, "9 days ago"},
    };
    // Spans round down to whole units: 23.99 hours reads as 23 hours and 9.9 days as 9 days. Zero
    // and negative spans both read as just now.
    for (const auto &s : spans)
        EXPECT_EQ(agoText(s.span), QString::fromLatin1(s.text)) << s.span;

    ItemHealth health;
    health.known = true;
    // lastSuccess is still 0 here, which reads as no success rather than as a date.
    EXPECT_EQ(lastSuccessText(health, 100), QStringLiteral("no successful backup yet"));
    health.lastSuccess = 91;
    // 100 - 91 gives the 9 days.
    EXPECT_EQ(lastSuccessText(health, 100), QStringLiteral("last successful backup 9 days ago"));
    const QString date = lastSuccessColumnText(health);
    EXPECT_FALSE(date.contains(u'('));
    health.failed = true;
    // The marks follow the date in parentheses, failed before stale and joined by a comma when
    // both hold.
    EXPECT_EQ(lastSuccessColumnText(health), date + QStringLiteral(" (failed)"));
    health.stale = true;
    EXPECT_EQ(lastSuccessColumnText(health), date + QStringLiteral(" (failed, stale)"));
    health.failed = false;
    EXPECT_EQ(lastSuccessColumnText(health), date + QStringLiteral(" (stale)"));
}

TEST(ItemHealth, CountsKnownItemsOnceEach)
{
    TempDir dir;
    ItemStateFile states(dir.filePath(QStringLiteral("QuillstowState.ini")));
    const double now = 46000;
    ListBoxLines items;
    items.setLines(
        {QStringLiteral("/fine||/t||Manual||0:00:00||||"), QStringLiteral("/failed||/t||Manual||0:00:00||||"),
         QStringLiteral("/stale||/t||Manual||0:00:00||||"), QStringLiteral("/failedstale||/t||Manual||0:00:00||||"),
         QStringLiteral("/unknown||/t||Manual||0:00:00||||")});
    const auto record = [&](const char *source, RunOutcome outcome, double started) {
        ItemRunRecord run;
        run.outcome = outcome;
        run.started = started;
        states.record(QString::fromLatin1(source), QStringLiteral("/t"), run);
    };
    // /unknown gets no record and is counted nowhere. /failedstale failed 10 days ago with no
    // success, past staledays 7, yet it is counted only under failed. So the counts are fine 1,
    // failed 2 and stale 1.
    record("/fine", RunOutcome::Succeeded, now - 1);
    record("/failed", RunOutcome::Failed, now - 1);
    record("/stale", RunOutcome::Succeeded, now - 10);
    record("/failedstale", RunOutcome::Failed, now - 10);
    const HealthCounts counts = countHealth(items, states, now, 7);
    EXPECT_EQ(counts.fine, 1);
    EXPECT_EQ(counts.failed, 2);
    EXPECT_EQ(counts.stale, 1);
    EXPECT_EQ(healthCountsText(counts), QStringLiteral("Backups: 1 fine, 2 failed, 1 stale."));
    // Row 3 is /failedstale. Its own health is still stale; only the count files it under failed
    // alone.
    EXPECT_TRUE(itemHealth(items, 3, states, now, 7).stale);
}
