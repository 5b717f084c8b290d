#pragma once

// Small files copied on helper threads while the copy step goes on with the next entries. The step
// takes the results back in the order it handed the copies over, so what it reports reads as if it had
// copied one file after the other. The helpers touch nothing but the files handed to them and stop
// when the pipeline is destroyed, within the step that made it.

#include "engine/FileCopy.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CopyPipeline
{
public:
    // attributes (may be null) keeps what the copies carry besides content, mode and times; checks (may be
    // null) are what the copies do besides copying. Both outlive the pipeline.
    CopyPipeline(int workers, AttributeCopier *attributes, const CopyChecks *checks = nullptr);
    // Cancels what has not been taken back (running copies stop at their next chunk, waiting ones never
    // start) and waits for the helpers.
    ~CopyPipeline();
    CopyPipeline(const CopyPipeline &) = delete;
    CopyPipeline &operator=(const CopyPipeline &) = delete;

    // The helpers that could be started.
    int workers() const;
    void submit(std::unique_ptr<CopySource> source, FolderHandle folder, std::string name, bool targetMayExist);
    // Handed over and not yet taken back.
    std::size_t pending() const;
    bool oldestFinished() const;
    // Waits for the oldest copy; its errno value, 0 when copied. A copy that replaces an earlier one comes
    // back in replacement, still to be placed.
    int takeOldest(PendingReplacement &replacement);
    // Waits until no more than count copies handed over are unfinished, woken once rather than per copy.
    void waitUntilUnfinishedAtMost(std::size_t count);

private:
    struct Job
    {
        std::unique_ptr<CopySource> source;
        FolderHandle folder;
        std::string name;
        bool targetMayExist = true;
        PendingReplacement replacement;
        int error = 0;
        bool finished = false;
    };

    void work();

    // Jobs handed over before the helpers are woken, unless a result is waited for first.
    static constexpr std::size_t WakeBatch = 8;

    mutable std::mutex m_mutex;
    std::condition_variable m_jobAdded;
    std::condition_variable m_jobFinished;
    // In the order handed over; references stay valid while jobs are added behind and taken in front.
    std::deque<Job> m_jobs;
    std::size_t m_nextToStart = 0; // index into m_jobs
    std::size_t m_unfinished = 0;
    // What waitUntilUnfinishedAtMost waits for; none when nobody waits.
    std::optional<std::size_t> m_wakeAtUnfinished;
    bool m_stopping = false;
    AttributeCopier *m_attributes;
    const CopyChecks *m_checks;
    std::atomic<bool> m_cancelled = false;
    std::vector<std::thread> m_workers;
};
