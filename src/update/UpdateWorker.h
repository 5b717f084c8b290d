#pragma once

#include "update/UpdateFlow.h"
#include "update/UpdateHostRelay.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Runs the update flow on a thread of its own, so that waiting on an update server holds neither the
// window nor the scheduler: the flow's lines, progress, messages and questions reach the host in the
// host's thread (see UpdateHostRelay). One job at a time.
class UpdateWorker
{
public:
    // Created in the host's thread; the flow reads InternetUpdate.ini in dataFolder now.
    UpdateWorker(UpdateHost &host, const QString &dataFolder, int build);
    // Cancels a job that still runs and waits for its end, which the cancel makes short.
    ~UpdateWorker();
    UpdateWorker(const UpdateWorker &) = delete;
    UpdateWorker &operator=(const UpdateWorker &) = delete;

    // Touched only in the host's thread while no job runs, and by the job itself.
    UpdateFlow &flow() { return m_flow; }
    const UpdateFlow &flow() const { return m_flow; }

    // Runs job on the worker thread; ended runs in the host's thread once it is over and everything
    // it reported has been delivered, with true when it was cancelled. False while a job runs.
    bool start(std::function<void(UpdateFlow &)> job, std::function<void(bool cancelled)> ended);
    // Ends the running job as soon as it can: every wait on the server stops, nothing more is shown.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }

private:
    void finished();

    std::atomic<bool> m_cancelled = false;
    UpdateHostRelay m_relay;
    UpdateFlow m_flow;
    std::unique_ptr<QThread> m_thread;
    std::function<void(bool)> m_ended;
    QObject m_context; // in the host's thread: the job's end is queued to it
};
