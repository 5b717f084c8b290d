#pragma once

// What the runs of one backup item came to: the last run's outcome and figures, and when the item was last
// backed up successfully. "Last Backup" of the item line is stamped when a run starts, whatever it comes
// to; this is what tells a good backup from a run that only started.

#include <QString>

#include <cstdint>
#include <optional>

enum class RunOutcome
{
    Succeeded,
    Failed,    // the run did not go through, or a step ended with failures
    Cancelled, // the user stopped it: Abort, "Cancel Backup" in the preview, Yes to the free-space question
    Refused,   // the user said No: to "Ready to start backup now?" or to a mass deletion
};

// "succeeded", "failed", "cancelled", "refused": the words of the state file and the runner.
QString runOutcomeName(RunOutcome outcome);
std::optional<RunOutcome> runOutcomeFromName(const QString &name);

// One run of one item. Times are day-based local date-times.
struct ItemRunRecord
{
    RunOutcome outcome = RunOutcome::Failed;
    double started = 0;
    double ended = 0;
    QString firstFailure; // the first log line that reported a failure; empty when none did
    std::int64_t filesCopied = 0;
    std::int64_t filesDeleted = 0;
    std::int64_t filesFailed = 0;
    std::int64_t bytesWritten = 0;

    bool operator==(const ItemRunRecord &) const = default;
};

// Everything kept about an item; nothing before its first recorded run.
struct ItemState
{
    std::optional<ItemRunRecord> lastRun;
    double lastSuccess = 0;   // the start of the last run that succeeded (what its backup holds); 0: none
    double firstRecorded = 0; // the start of the first recorded run: a backup that never succeeded is as old

    bool known() const { return lastRun.has_value(); }
    bool operator==(const ItemState &) const = default;
};
