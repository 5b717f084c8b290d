/*
 * Owns the thread of one update job at a time: start runs the job on m_flow, which reports through
 * m_relay, and queues finished to m_context in the host's thread. finished joins and drops the
 * thread, flushes the relay, then calls ended with the cancel state.
 */
#include "update/UpdateWorker.h"

#include <QThread>

UpdateWorker::UpdateWorker(UpdateHost &host, const QString &dataFolder, int build)
    : m_relay(host, m_cancelled), m_flow(m_relay, dataFolder, build)
{
    m_flow.setCancelFlag(&m_cancelled);
}

UpdateWorker::~UpdateWorker()
{
    if (!m_thread)
        return;
    cancel();
    m_thread->wait();
}

bool UpdateWorker::start(std::function<void(UpdateFlow &)> job, std::function<void(bool)> ended)
{
    if (m_thread)
        return false;
    m_cancelled = false;
    m_ended = std::move(ended);
    // The lambda keeps this, so the worker must outlive the thread; the destructor waits for it.
    m_thread.reset(QThread::create([this, job = std::move(job)] { job(m_flow); }));
    QObject::connect(
        m_thread.get(), &QThread::finished, &m_context, [this] { finished(); }, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void UpdateWorker::cancel()
{
    if (m_thread)
        m_cancelled = true;
}

void UpdateWorker::finished()
{
    m_thread->wait();
    m_thread.reset();
    // The last lines of the job before its end is told.
    m_relay.deliverPending();
    const bool cancelled = m_cancelled;
    if (auto ended = std::exchange(m_ended, {}))
        ended(cancelled);
}
