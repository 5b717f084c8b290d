/*
 * Judges how each item's backups stand at a moment the caller passes in, then turns those verdicts
 * into counts, a one-line warning and column text. itemHealth takes the last run's outcome and
 * measures the backup's age from the last success or, with none, from the first recorded run. It
 * compares that age with the limit from staleAfter, the smallest of the schedule's limit and the
 * user's. countHealth and healthWarning walk the rows in list order through the row overload,
 * which finds each item in the state file by its source and target.
 */
#include "settings/ItemHealth.h"

#include "platform/Conventions.h"
#include "widgetmodels/ListBoxLines.h"
#include "platform/VisibleText.h"
#include "settings/BackupItems.h"
#include "settings/ItemStateFile.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns spans given in days into minutes, so agoText can pick its unit.
constexpr double MinutesPerDay = 24 * 60;
// A "Time of the Day" item runs once a day: two days without a success means it missed one at least.
constexpr double TimeOfDayStaleDays = 2;

// "1 day", "9 days".
QString count(std::int64_t n, const char *unit)
{
    // Any count but 1 gets an "s": count(1, "day") gives "1 day", count(9, "day") gives "9 days".
    return QString::number(n) + u' ' + QLatin1String(unit) + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

std::optional<double> staleAfter(const QString &type, double interval, std::int64_t staleDays)
{
    std::optional<double> limit;
    // Each limit that applies keeps only the smaller one: a Defined Interval of 3 days (limit 6)
    // with staleDays 4 ends at 4.
    const auto consider = [&limit](double days) { limit = limit ? std::min(*limit, days) : days; };
    // An interval of 0 or less, as from unreadable text, adds no schedule limit; other types,
    // Manual among them, add none here.
    if (type == ItemType::DefinedInterval && interval > 0)
        consider(2 * interval);
    else if (type == ItemType::TimeOfTheDay && interval > 0)
        consider(TimeOfDayStaleDays);
    // A staleDays of 0 or less sets no limit, so a Manual item then never goes stale.
    if (staleDays > 0)
        consider(double(staleDays));
    return limit;
}

ItemHealth itemHealth(const QString &type, const QString &intervalText, const ItemState &state, double now,
                      std::int64_t staleDays)
{
    ItemHealth health;
    // With no recorded run, every flag stays false, so the item is neither failed nor stale.
    if (!state.known())
        return health;
    health.known = true;
    health.lastOutcome = state.lastRun->outcome;
    health.failed = state.lastRun->outcome == RunOutcome::Failed;
    health.lastSuccess = state.lastSuccess;
    double interval = 0;
    // Unreadable interval text counts as no interval at all, whatever textToDuration left in the
    // variable.
    if (!textToDuration(intervalText, interval))
        interval = 0;
    // An item that never succeeded ages from its first recorded run, so it too goes stale once the
    // limit passes.
    const double since = state.lastSuccess != 0 ? state.lastSuccess : state.firstRecorded;
    const std::optional<double> limit = staleAfter(type, interval, staleDays);
    // No limit means never stale. Example: now 100.0, last success 97.5, limit 2; the age is 2.5,
    // more than 2, so the item is stale.
    health.stale = limit && now - since > *limit;
    return health;
}

ItemHealth itemHealth(const ListBoxLines &items, int row, const ItemStateFile &states, double now,
                      std::int64_t staleDays)
{
    return itemHealth(items.getColValue(row, ItemColumn::Type), items.getColValue(row, ItemColumn::Interval),
                      states.state(items, row), now, staleDays);
}

HealthCounts countHealth(const ListBoxLines &items, const ItemStateFile &states, double now, std::int64_t staleDays)
{
    HealthCounts counts;
    for (int row = 0; row < items.count(); ++row) {
        const ItemHealth health = itemHealth(items, row, states, now, staleDays);
        if (!health.known)
            continue;
        // Failed is tested first, so an item both failed and stale is counted once, as failed;
        // rows not known are counted nowhere.
        if (health.failed)
            ++counts.failed;
        else if (health.stale)
            ++counts.stale;
        else
            ++counts.fine;
    }
    return counts;
}

QString healthCountsText(const HealthCounts &counts)
{
    return QStringLiteral("Backups: %1 fine, %2 failed, %3 stale.")
        .arg(counts.fine)
        .arg(counts.failed)
        .arg(counts.stale);
}

QString healthWarning(const ListBoxLines &items, const ItemStateFile &states, double now, std::int64_t staleDays)
{
    QString first;
    int more = 0;
    for (int row = 0; row < items.count(); ++row) {
        const ItemHealth health = itemHealth(items, row, states, now, staleDays);
        // Rows not known have both flags false and are skipped here too.
        if (!health.failed && !health.stale)
            continue;
        // Only the first item that needs attention is spelled out; each later one only raises the
        // count.
        if (!first.isEmpty()) {
            ++more;
            continue;
        }
        // Named by its source folder, which someone else may have named.
        first = visibleText(items.getColValue(row, ItemColumn::Source)) + QStringLiteral(": ") +
                (health.failed ? QStringLiteral("the last backup failed; ") : QString()) + lastSuccessText(health, now);
    }
    // Three items needing attention give the first one's text followed by " (and 2 more)".
    if (more > 0)
        first += QStringLiteral(" (and %1 more)").arg(more);
    return first;
}

QString agoText(double span)
{
    // A negative span clamps to 0 and reads "just now". Example: 1.5 days is 2160 minutes, which
    // gives "1 day ago"; 0.05 days is 72 minutes, which gives "1 hour ago".
    const double minutes = std::max(0.0, span) * MinutesPerDay;
    // Rounds down, so 47 hours reads "1 day ago" and 59 seconds reads "just now".
    const auto whole = [](double value) { return static_cast<std::int64_t>(std::floor(value)); };
    if (minutes >= MinutesPerDay)
        return count(whole(minutes / MinutesPerDay), "day") + QStringLiteral(" ago");
    if (minutes >= 60)
        return count(whole(minutes / 60), "hour") + QStringLiteral(" ago");
    if (minutes >= 1)
        return count(whole(minutes), "minute") + QStringLiteral(" ago");
    return QStringLiteral("just now");
}

QString lastSuccessText(const ItemHealth &health, double now)
{
    // A lastSuccess of 0 means no success, as ItemState keeps it.
    if (health.lastSuccess == 0)
        return QStringLiteral("no successful backup yet");
    return QStringLiteral("last successful backup ") + agoText(now - health.lastSuccess);
}

QString lastSuccessColumnText(const ItemHealth &health)
{
    QString text = health.lastSuccess == 0 ? QStringLiteral("never") : dateTimeToText(health.lastSuccess);
    if (health.failed && health.stale)
        text += QStringLiteral(" (failed, stale)");
    else if (health.failed)
        text += QStringLiteral(" (failed)");
    else if (health.stale)
        text += QStringLiteral(" (stale)");
    return text;
}
