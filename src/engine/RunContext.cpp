#include "engine/RunContext.h"

#include "log/ActivityLog.h"

#include <QThread>

namespace {

// Short enough that the window stays smooth, long enough that a pause costs no processor time.
constexpr unsigned long PauseSliceMs = 20;

} // namespace

RunContext::RunContext(const SettingsOptions &options, RunState &state, RunHost &host, ActivityLog &log)
    : options(options), state(state), host(host), m_log(log)
{
}

void RunContext::addtolog(const QString &text)
{
    m_log.addtolog(text);
}

void RunContext::addFailure(const QString &text)
{
    m_log.addFailure(text);
}

void RunContext::setBarPosition(RunHost::Bar bar, std::int64_t position)
{
    m_positions[index(bar)] = position;
    host.setBarPosition(bar, position);
}

void RunContext::waitWhilePaused()
{
    while (state.paused && !state.abort) {
        host.processEvents();
        if (state.paused && !state.abort)
            QThread::msleep(PauseSliceMs);
    }
}
