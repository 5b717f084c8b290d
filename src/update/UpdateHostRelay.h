#pragma once

#include "update/UpdateHost.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The host of an update flow that runs on a worker thread: it passes every report on to the host that
// shows it, in that host's thread and in the order of the reports. A question or a message holds the
// flow until it has been answered there; log lines and progress do not wait, and a burst of progress
// reaches the host as its latest state. Once the cancel flag is set nothing more is shown: a question
// counts as No, a message is dropped, and a flow whose question has not been shown yet goes on at once.
class UpdateHostRelay final : public UpdateHost
{
public:
    // The relay belongs to the thread that creates it, which is target's.
    UpdateHostRelay(UpdateHost &target, const std::atomic<bool> &cancelled);
    ~UpdateHostRelay() override;
    UpdateHostRelay(const UpdateHostRelay &) = delete;
    UpdateHostRelay &operator=(const UpdateHostRelay &) = delete;

    // Hands everything waiting to the target; in the target's thread.
    void deliverPending();

    void addUpdateLogLine(const QString &line, bool scrollToBottom) override;
    void clearUpdateLog() override;
    void setUpdateProgressMaximum(qint64 maximum) override;
    void setUpdateProgressPosition(qint64 position) override;
    void setUpdateProgressCaption(const QString &caption) override;
    // The flow's thread has no window to keep alive; the target's thread is free anyway.
    void processEvents() override {}
    void exploreFolder(const QString &folder) override;
    void quitApplication() override;
    bool openPackage(const QString &packageFile) override;
    void showMessage(Kind kind, const QString &text) override;
    bool confirm(const QString &question) override;

private:
    // A call to make in the target's thread, or (call empty) what changes on the progress bar.
    struct Pending
    {
        std::function<void()> call;
        std::optional<qint64> maximum;
        std::optional<qint64> position;
        std::optional<QString> caption;
    };
    struct Answer;

    bool inTargetThread() const;
    void post(Pending pending);
    // Runs call in the target's thread and waits for it; whenCancelled once the flag is set before it ran.
    bool ask(const std::function<bool()> &call, bool whenCancelled);
    // The same for a call without an answer: skipped once the flag is set before it ran.
    void hold(const std::function<void()> &call);
    void deliver(Pending &pending);

    UpdateHost &m_target;
    const std::atomic<bool> &m_cancelled;
    QObject m_context; // in the target's thread: the deliveries are queued to it
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::deque<Pending> m_queue;
    bool m_deliveryPosted = false;
};
