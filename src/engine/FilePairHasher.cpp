/*
 * Hashes two files at once: one helper thread per hasher waits on the condition variable for a
 * job, which is the second file's descriptor, hashes it and posts the result under the mutex. hash
 * hands that job over, hashes the first file on the calling thread, then waits for the helper in
 * slices so that progress and cancellation keep flowing. Both reads poll one shared atomic cancel
 * flag. Without a helper thread, both files are hashed in turn on the calling thread.
 */
#include "engine/FilePairHasher.h"

#include <cerrno>
#include <chrono>
#include <system_error>

namespace {

// How often a wait for the helper lets the caller show progress and notice an abort.
constexpr std::chrono::milliseconds WaitSlice(100);

} // namespace

FilePairHasher::FilePairHasher()
{
    // Starting the thread throws system_error when no thread can be had; m_helper then stays empty
    // and hash reads both files itself.
    try {
        m_helper.emplace([this] { work(); });
    } catch (const std::system_error &) {
        // Read one after the other.
    }
}

FilePairHasher::~FilePairHasher()
{
    {
        // Setting the flag under the mutex means the helper's wait predicate cannot miss it. The
        // helper checks the flag only between jobs, so the join waits for any job still running.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_helper)
        m_helper->join();
}

FilePairHasher::Side FilePairHasher::hashOne(int fd, const std::function<bool(std::int64_t done)> &keepGoing)
{
    Sha256 hash;
    Side side;
    side.error = hash.addFile(fd, keepGoing);
    // The size is kept even after a failed read, to show how far the read got. A finish that
    // yields no digest is reported as ENOMEM.
    side.size = hash.size();
    if (side.error == 0) {
        side.digest = hash.finish();
        if (!side.digest)
            side.error = ENOMEM;
    }
    return side;
}

void FilePairHasher::work()
{
    for (;;) {
        int fd = -1;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || m_hasJob; });
            if (m_stopping)
                return;
            fd = m_jobFd;
            // Clearing the flag under the lock means each job is taken exactly once. The helper's
            // callback only polls m_cancelled, so keepGoing is never called on this thread.
            m_hasJob = false;
        }
        Side result = hashOne(fd, [this](std::int64_t) { return !m_cancelled; });
        {
            std::lock_guard lock(m_mutex);
            m_jobResult = std::move(result);
            m_jobDone = true;
        }
        m_changed.notify_all();
    }
}

std::pair<FilePairHasher::Side, FilePairHasher::Side>
FilePairHasher::hash(int first, int second, const std::function<bool(std::int64_t done)> &keepGoing)
{
    m_cancelled = false;
    // Once keepGoing says stop, the flag stays set for the rest of this call, and the helper sees
    // it after its next chunk.
    const auto goOn = [&](std::int64_t done) {
        if (!m_cancelled && keepGoing && !keepGoing(done))
            m_cancelled = true;
        return !m_cancelled;
    };
    if (!m_helper) {
        Side firstSide = hashOne(first, goOn);
        // When the first read was cancelled, the second file is never opened for reading.
        Side secondSide = m_cancelled ? Side{ECANCELED, std::nullopt, 0} : hashOne(second, goOn);
        return {std::move(firstSide), std::move(secondSide)};
    }

    {
        std::lock_guard lock(m_mutex);
        m_jobFd = second;
        m_hasJob = true;
        // Resetting m_jobDone before the notify keeps the wait below from seeing a result left
        // over from an earlier call.
        m_jobDone = false;
    }
    m_changed.notify_all();
    Side firstSide = hashOne(first, goOn);
    std::unique_lock lock(m_mutex);
    // On each timeout the lock is released and goOn reports the first file's size, so the caller
    // keeps seeing progress and can cancel the helper's read.
    while (!m_changed.wait_for(lock, WaitSlice, [this] { return m_jobDone; })) {
        lock.unlock();
        goOn(firstSide.size);
        lock.lock();
    }
    return {std::move(firstSide), std::move(m_jobResult)};
}
