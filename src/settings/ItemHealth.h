#pragma once

// How an item's backups stand at a given moment, from its schedule and its recorded runs: whether its last
// run failed and whether its last successful backup is too old (stale). Pure functions of the moment they
// are given, so the tray, the windows and quillstow-run --status agree and tests need no waiting.

#include "settings/ItemRunState.h"

#include <QString>

#include <cstdint>
#include <optional>

class ItemStateFile;
class ListBoxLines;

struct ItemHealth
{
    bool known = false;  // a run has been recorded
    bool failed = false; // the last run failed (not one the user cancelled or refused)
    bool stale = false;
    std::optional<RunOutcome> lastOutcome;
    double lastSuccess = 0; // 0: none yet

    // Known, its last run not failed, its backup not stale.
    bool fine() const { return known && !failed && !stale; }
};

// The age (in days) past which an item's backup is stale: twice the interval for "Defined Interval", two
// days for "Time of the Day", and, for every item including "Manual" ones, staleDays when above 0; the
// smallest of those that apply. Nothing when none does.
std::optional<double> staleAfter(const QString &type, double interval, std::int64_t staleDays);

// A backup is as old as its last success or, with none yet, as the first recorded run. An item without a
// recorded run is unknown, and neither failed nor stale.
ItemHealth itemHealth(const QString &type, const QString &intervalText, const ItemState &state, double now,
                      std::int64_t staleDays);
// The same for a row of the item list.
ItemHealth itemHealth(const ListBoxLines &items, int row, const ItemStateFile &states, double now,
                      std::int64_t staleDays);

// Known items by how they stand; an item whose last run failed counts as failed, stale or not.
struct HealthCounts
{
    int fine = 0;
    int failed = 0;
    int stale = 0;

    int needingAttention() const { return failed + stale; }
};
HealthCounts countHealth(const ListBoxLines &items, const ItemStateFile &states, double now, std::int64_t staleDays);
// "Backups: 2 fine, 1 failed, 1 stale."
QString healthCountsText(const HealthCounts &counts);

// The first item (in list order) whose last run failed or whose backup is stale, named with how long ago
// its last success was: "/data: the last backup failed; last successful backup 9 days ago (and 2 more)".
// Empty when no item needs attention.
QString healthWarning(const ListBoxLines &items, const ItemStateFile &states, double now, std::int64_t staleDays);

// A span of time in whole units: "9 days ago", "1 day ago", "5 hours ago", "1 minute ago", "just now".
QString agoText(double span);
// "last successful backup 9 days ago", or "no successful backup yet".
QString lastSuccessText(const ItemHealth &health, double now);
// The "Last success" column of the item lists: the date and time, or "never"; marked " (failed)",
// " (stale)" or " (failed, stale)" when so.
QString lastSuccessColumnText(const ItemHealth &health);
