#pragma once

// What every step of a backup run works with: the options, the run's state, the host and the log.
// The progress bars are driven through this context so the steps can read back a bar's position.

#include "engine/FileCopy.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"

#include <QString>

#include <array>
#include <cstdint>

class ActivityLog;
struct SettingsOptions;

// What the steps of one run did, for the item's record.
struct RunTotals
{
    std::int64_t filesFailed = 0;  // copies and deletions that failed
    std::int64_t bytesWritten = 0; // the sizes of the files copied
};

class RunContext
{
public:
    RunContext(const SettingsOptions &options, RunState &state, RunHost &host, ActivityLog &log);

    const SettingsOptions &options;
    RunState &state;
    RunHost &host;
    // Writes the data of the copies; empty: pwrite. A test puts in one that corrupts what it writes.
    CopyWriteFn copyWriter;

    RunTotals totals;

    void addtolog(const QString &text);
    // A line that reports a failure (see ActivityLog::addFailure).
    void addFailure(const QString &text);

    void setBarPosition(RunHost::Bar bar, std::int64_t position);
    std::int64_t barPosition(RunHost::Bar bar) const { return m_positions[index(bar)]; }
    void setBarCaption(RunHost::Bar bar, const QString &caption) { host.setBarCaption(bar, caption); }

    void processEvents() { host.processEvents(); }
    // While the run is paused: waits, letting events through, until it is resumed or aborted.
    void waitWhilePaused();

private:
    static std::size_t index(RunHost::Bar bar) { return static_cast<std::size_t>(bar); }

    ActivityLog &m_log;
    std::array<std::int64_t, 3> m_positions{};
};
