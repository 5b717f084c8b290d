/*
 * Prints --status. For each item, in list order, it reads the recorded state and the health at
 * now, then writes one tab-separated line numbered from 1. verdict builds the short word from the
 * health, and detail builds the longer text from the last run record. The exit code is Done only
 * if every item is known, last succeeded and is not stale.
 */
#include "app/RunnerStatus.h"

#include "app/Runner.h"
#include "platform/VisibleText.h"
#include "settings/BackupItems.h"
#include "settings/ItemHealth.h"
#include "settings/ItemStateFile.h"
#include "settings/SettingsModel.h"

#include <QTextStream>

namespace {

QString verdict(const ItemHealth &health)
{
    QString word;
    // lastOutcome is dereferenced only after health.known has been checked.
    if (!health.known)
        word = QStringLiteral("never run");
    else if (*health.lastOutcome == RunOutcome::Succeeded)
        word = health.stale ? QString() : QStringLiteral("ok");
    else
        word = runOutcomeName(*health.lastOutcome);
    // A stale success has an empty word here and so becomes "stale"; any other word gets ",stale"
    // added, as in "failed,stale".
    if (health.stale)
        word += word.isEmpty() ? QStringLiteral("stale") : QStringLiteral(",stale");
    return word;
}

QString detail(const ItemState &state, const ItemHealth &health, double now)
{
    // The state's own known() guards the dereference of lastRun below, independently of
    // health.known.
    if (!state.known())
        return QStringLiteral("no run recorded yet");
    const ItemRunRecord &run = *state.lastRun;
    QString text = QStringLiteral("last run ") + runOutcomeName(run.outcome) + u' ' + agoText(now - run.ended);
    if (run.outcome != RunOutcome::Succeeded && !run.firstFailure.isEmpty())
        text += QStringLiteral(": ") + run.firstFailure;
    return text + QStringLiteral("; ") + lastSuccessText(health, now);
}

} // namespace

int printStatus(const SettingsModel &settings, const ItemStateFile &states, double now)
{
    QTextStream out(stdout);
    const ListBoxLines &items = settings.items;
    bool allGood = true;
    for (int row = 0; row < items.count(); ++row) {
        const ItemState state = states.state(items, row);
        const ItemHealth health = itemHealth(items, row, states, now, settings.options.staledays);
        // One bad item makes the whole result Failed, but every item is still printed.
        allGood = allGood && health.known && *health.lastOutcome == RunOutcome::Succeeded && !health.stale;
        // The folder comes from outside: no tab or escape may break the line. The failure line was recorded as
        // the log shows it, its control characters already made visible.
        out << row + 1 << '\t' << verdict(health) << '\t' << visibleText(items.getColValue(row, ItemColumn::Source))
            << '\t' << detail(state, health, now) << '\n';
    }
    return allGood ? RunnerExit::Done : RunnerExit::Failed;
}
