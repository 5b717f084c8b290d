/*
 * Decides what one scheduler tick shows and starts, without touching a widget. While a run goes on
 * it fills the caption and a running or paused status. Idle, it walks the item lines, takes each
 * item's remaining time from its schedule type, interval and last backup, brings that time forward
 * by the retry delay after a failed run, and returns the first item that is due. Otherwise the
 * status names the nearest item or the earliest last backup, with health counts when item states
 * are given.
 */
#include "engine/SchedulerTick.h"

#include "platform/Conventions.h"
#include "widgetmodels/ListBoxLines.h"
#include "platform/VisibleText.h"
#include "engine/RunState.h"
#include "settings/ItemHealth.h"
#include "settings/ItemStateFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinutesPerDay = 24 * 60;

// While the item's last run failed, it is due again retryAfter after that run ended.
std::optional<double> retryRemaining(const TickInput &input, const QString &source, const QString &target)
{
    // No state file, or a retry delay of 0 or less, turns retries off.
    if (!input.states || input.retryAfter <= 0)
        return std::nullopt;
    const ItemState state = input.states->state(source, target);
    if (!state.lastRun || state.lastRun->outcome != RunOutcome::Failed)
        return std::nullopt;
    // Ended 10.5, retryAfter 0.0625 (90 minutes), now 10.55: 0.0125 days remain; below zero the
    // item is due.
    return state.lastRun->ended + input.retryAfter - input.now;
}

QString progressCaption(double percent, const QString &name)
{
    QString number = QString::number(percent, 'f', 1);
    number.replace(u'.', DecimalSeparator);
    return number + QStringLiteral("% ") + name;
}

double fraction(double days)
{
    // The time of day of a day-based time: 45000.75 gives 0.75, that is 18:00.
    return days - std::trunc(days);
}

} // namespace

double retryAfterDays(std::int64_t retryMinutes)
{
    // Minutes to days: 90 gives 0.0625.
    return retryMinutes > 0 ? double(retryMinutes) / MinutesPerDay : 0;
}

QString trayTipFor(const QString &status, const QString &warning)
{
    // What needs attention comes first: the notification area cuts a long tip.
    return QStringLiteral("Quillstow") + QChar(13) + (warning.isEmpty() ? QString() : warning + QChar(13)) + status;
}

std::optional<double> timeUntilDue(const QString &type, double interval, double last, double now)
{
    // An interval that is zero, negative or unreadable leaves the item unscheduled.
    if (interval <= 0)
        return std::nullopt;
    if (type == QLatin1String("Defined Interval"))
        return interval - (now - last);
    if (type == QLatin1String("Time of the Day")) {
        const double t = fraction(interval);
        const double f = fraction(now);
        const double calendarDays = std::trunc(now) - std::trunc(last);
        // Last run today (or in the future): next time is t tomorrow. Any earlier day: t today, so an
        // item last run yesterday at t runs again today at t, every day.
        if (calendarDays <= 0)
            return t + 1 - f;
        // Interval fraction 0.25 (06:00), now 200.5, last run on day 199: 0.25 - 0.5 = -0.25, so
        // the item is due; last run on day 200 instead: 0.75 days left.
        return t - f;
    }
    return std::nullopt;
}

TickDecision schedulerTick(const TickInput &input)
{
    TickDecision out;
    if (input.firstTimeInTimerEvent) {
        out.clearFirstTimeInTimerEvent = true;
        out.minimize = input.startMinimized;
    }
    if (input.settingsWindowShowing) {
        out.suspended = true;
        return out;
    }

    // Past this point both run and items must be set.
    const RunState &run = *input.run;
    // Items are named by their source folders, which may have been named by someone else.
    const QString activeName = visibleText(run.activeBackupName);
    out.abortButtonVisible = run.running;
    out.mainButtonsVisible = !run.running;
    if (run.running)
        out.caption = progressCaption(input.overallProgress, activeName);

    const auto finish = [&out](const QString &status) {
        out.status = status;
        return out;
    };

    if (run.running && run.paused) {
        out.pauseGradientEnd = TickColors::LightRed;
        return finish(QStringLiteral("Backing up ") + activeName + QStringLiteral(" PAUSED"));
    }
    out.pauseGradientEnd = TickColors::White;
    if (run.running) {
        // Asks for the pause button only while it is hidden, so it is shown once per run.
        out.showPauseButton = !input.pauseButtonVisible;
        out.abortGradientEnd = TickColors::LightRed;
        return finish(QStringLiteral("Backing up ") + activeName + QStringLiteral(".."));
    }

    out.hidePauseButtonAndClearPaused = input.pauseButtonVisible;
    out.abortGradientEnd = TickColors::White;
    const ListBoxLines &items = *input.items;
    // An empty warning clears any warning shown earlier.
    if (items.count() == 0) {
        out.warning = QString();
        return finish(QStringLiteral("NO BACKUP ITEMS DEFINED"));
    }

    out.clearAbort = true;
    bool scheduled = false;
    double smallest = 0;
    QString smallestName;
    // Starts at now, so with no readable Last Backup the status shows the current time.
    double earliest = input.now;
    for (int row = 0; row < items.count(); ++row) {
        const QString source = items.getColValue(row, 0);
        double interval = 0;
        if (!textToDuration(items.getColValue(row, 3), interval))
            interval = 0;
        double last = 0;
        // An unreadable date counts as day 0, long past, and is left out of the earliest; every
        // readable date, scheduled or not, takes part.
        const bool lastReadable = textToDateTime(items.getColValue(row, 4), last, input.locale);
        if (!lastReadable)
            last = 0;
        else if (last < earliest)
            earliest = last;

        const QString target = items.getColValue(row, 1);
        std::optional<double> remaining = timeUntilDue(items.getColValue(row, 2), interval, last, input.now);
        if (!remaining)
            continue;
        // A failed run's retry can only bring the item forward, never push it back.
        if (const std::optional<double> retry = retryRemaining(input, source, target))
            remaining = std::min(*remaining, *retry);
        // The first due row starts at once: later rows are not looked at this tick, the status
        // stays empty and the warning stays unset.
        if (*remaining < 0) {
            out.startRow = row;
            out.startSource = source;
            out.startTarget = target;
            return out;
        }
        // The strict less-than keeps the earlier row on a tie.
        if (!scheduled || *remaining < smallest) {
            smallest = *remaining;
            smallestName = source;
        }
        scheduled = true;
    }

    QString status;
    if (scheduled) {
        out.statusColor = TickColors::Green;
        status = durationToText(0, smallest) + QStringLiteral(" to backup of ") + visibleText(smallestName) + u'.';
    } else {
        out.statusColor = TickColors::Black;
        status = QStringLiteral("Last backup done: ") + dateTimeToText(earliest, input.locale) + u'.';
    }
    out.warning = QString();
    if (input.states) {
        const HealthCounts counts = countHealth(items, *input.states, input.now, input.staleDays);
        // The counts are added only when some item is fine or needs attention.
        if (counts.fine + counts.needingAttention() > 0)
            status += u' ' + healthCountsText(counts);
        if (counts.needingAttention() > 0) {
            out.statusColor = TickColors::DarkRed;
            out.warning = healthWarning(items, *input.states, input.now, input.staleDays);
        }
    }
    out.status = status;
    return out;
}
