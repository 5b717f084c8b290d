/*
 * Carries the reports of an update flow from its worker thread to the target host's thread. Each
 * report becomes a Pending entry in m_queue under m_mutex. post queues at most one deliverPending
 * on m_context at a time, and deliverPending takes the whole queue and replays it in order.
 * Questions and calls that block go through ask, which posts a call and then waits on m_answered
 * until the call has run, looking at the cancel flag every CancelCheck; hold is ask for a call
 * with no answer. In the target's own thread every call runs at once.
 */
#include "update/UpdateHostRelay.h"

#include <QThread>

#include <chrono>
#include <memory>

namespace {

// How often a waiting flow looks whether it was cancelled.
constexpr std::chrono::milliseconds CancelCheck(50);

} // namespace

// Shared by a waiting ask and its queued call, and guarded by m_mutex. started is set when the
// call begins, abandoned when the waiter has given up, and done with value when the call has
// returned. It is held by shared_ptr, so the call can still check abandoned after ask has
// returned.
struct UpdateHostRelay::Answer
{
    bool started = false;
    bool abandoned = false;
    bool done = false;
    bool value = false;
};

UpdateHostRelay::UpdateHostRelay(UpdateHost &target, const std::atomic<bool> &cancelled)
    : m_target(target), m_cancelled(cancelled)
{
}

// Deliveries still queued go with m_context; a flow that could still wait for one has ended before.
UpdateHostRelay::~UpdateHostRelay() = default;

bool UpdateHostRelay::inTargetThread() const
{
    return QThread::currentThread() == m_context.thread();
}

void UpdateHostRelay::post(Pending pending)
{
    // A report made in the target's own thread goes to the target at once instead of being queued.
    if (inTargetThread()) {
        deliver(pending);
        return;
    }
    bool schedule = false;
    {
        const std::lock_guard lock(m_mutex);
        // Progress that follows progress replaces it: the host shows the latest state, not every step.
        if (!pending.call && !m_queue.empty() && !m_queue.back().call) {
            Pending &last = m_queue.back();
            // Only the fields the new entry sets overwrite the last one, so a maximum followed by
            // a position leaves one entry that carries both.
            last.maximum = pending.maximum ? pending.maximum : last.maximum;
            last.position = pending.position ? pending.position : last.position;
            last.caption = pending.caption ? pending.caption : last.caption;
        } else {
            m_queue.push_back(std::move(pending));
        }
        // std::exchange sets the flag and returns its old value. Only the first report after a
        // delivery queues deliverPending; later reports join the queue that this delivery will
        // take.
        schedule = !std::exchange(m_deliveryPosted, true);
    }
    if (schedule)
        QMetaObject::invokeMethod(
            &m_context, [this] { deliverPending(); }, Qt::QueuedConnection);
}

void UpdateHostRelay::deliverPending()
{
    // Only what is waiting now: a flow that reports fast must not keep the target's thread here.
    std::deque<Pending> batch;
    {
        const std::lock_guard lock(m_mutex);
        // Taking the queue under the lock and delivering after it lets the flow post again while
        // the target runs the calls. Clearing m_deliveryPosted here makes the next post queue a
        // new delivery.
        batch.swap(m_queue);
        m_deliveryPosted = false;
    }
    for (Pending &pending : batch)
        deliver(pending);
}

void UpdateHostRelay::deliver(Pending &pending)
{
    if (pending.call) {
        pending.call();
        return;
    }
    // The maximum is set before the position, so a position merged with a new maximum is applied
    // against that maximum.
    if (pending.maximum)
        m_target.setUpdateProgressMaximum(*pending.maximum);
    if (pending.caption)
        m_target.setUpdateProgressCaption(*pending.caption);
    if (pending.position)
        m_target.setUpdateProgressPosition(*pending.position);
}

bool UpdateHostRelay::ask(const std::function<bool()> &call, bool whenCancelled)
{
    // Nothing needs to cross threads here: the call runs directly, or gives whenCancelled once the
    // flag is set.
    if (inTargetThread())
        return m_cancelled ? whenCancelled : call();
    auto answer = std::make_shared<Answer>();
    post({[this, answer, call, whenCancelled] {
        {
            const std::lock_guard lock(m_mutex);
            // The waiter has already returned whenCancelled, so nothing is shown.
            if (answer->abandoned)
                return;
            answer->started = true;
        }
        // The call runs without the lock, because it may keep a box open for a long time while the
        // waiter still has to read started.
        const bool value = m_cancelled ? whenCancelled : call();
        const std::lock_guard lock(m_mutex);
        answer->value = value;
        answer->done = true;
        m_answered.notify_all();
    }});
    std::unique_lock lock(m_mutex);
    while (!answer->done) {
        // A box already on screen is waited for; one not shown yet never will be.
        if (m_cancelled && !answer->started) {
            // This is marked under the same lock that the call checks. The call therefore either
            // sees abandoned and skips, or has already set started and is waited for.
            answer->abandoned = true;
            return whenCancelled;
        }
        // Waiting in steps of CancelCheck notices a cancel even when no call ever notifies.
        m_answered.wait_for(lock, CancelCheck);
    }
    return answer->value;
}

void UpdateHostRelay::hold(const std::function<void()> &call)
{
    // The answer is dropped, so whenCancelled only decides whether the call runs.
    ask(
        [call] {
            call();
            return true;
        },
        false);
}

void UpdateHostRelay::addUpdateLogLine(const QString &line, bool scrollToBottom)
{
    post({[this, line, scrollToBottom] { m_target.addUpdateLogLine(line, scrollToBottom); }});
}

void UpdateHostRelay::clearUpdateLog()
{
    post({[this] { m_target.clearUpdateLog(); }});
}

void UpdateHostRelay::setUpdateProgressMaximum(qint64 maximum)
{
    post({{}, maximum, {}, {}});
}

void UpdateHostRelay::setUpdateProgressPosition(qint64 position)
{
    post({{}, {}, position, {}});
}

void UpdateHostRelay::setUpdateProgressCaption(const QString &caption)
{
    post({{}, {}, {}, caption});
}

void UpdateHostRelay::exploreFolder(const QString &folder)
{
    hold([this, folder] { m_target.exploreFolder(folder); });
}

void UpdateHostRelay::quitApplication()
{
    hold([this] { m_target.quitApplication(); });
}

bool UpdateHostRelay::openPackage(const QString &packageFile)
{
    return ask([this, packageFile] { return m_target.openPackage(packageFile); }, false);
}

void UpdateHostRelay::showMessage(Kind kind, const QString &text)
{
    hold([this, kind, text] { m_target.showMessage(kind, text); });
}

bool UpdateHostRelay::confirm(const QString &question)
{
    return ask([this, question] { return m_target.confirm(question); }, false);
}
