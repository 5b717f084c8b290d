#include "engine/CopyPipeline.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

CopyPipeline::CopyPipeline(int workers, AttributeCopier *attributes, const CopyChecks *checks)
    : m_attributes(attributes), m_checks(checks)
{
    // A system short of threads gets fewer helpers, or none, and the step copies by itself.
    try {
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
    }
}

int CopyPipeline::workers() const
{
    return static_cast<int>(m_workers.size());
}

CopyPipeline::~CopyPipeline()
{
    m_cancelled = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobAdded.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    // Copies nobody took back never take an earlier copy's place.
    for (const Job &job : m_jobs) {
        if (!job.replacement.temporary.empty())
            ::unlinkat(job.replacement.folder.fd(), job.replacement.temporary.c_str(), 0);
    }
}

void CopyPipeline::submit(std::unique_ptr<CopySource> source, FolderHandle folder, std::string name,
                          bool targetMayExist)
{
    // The file waits its turn behind others: its reading from the disk can begin meanwhile, so a cold
    // source has many reads in flight rather than one per helper.
    (void)::posix_fadvise(source->fd(), 0, 0, POSIX_FADV_WILLNEED);
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job{std::move(source), std::move(folder), std::move(name), targetMayExist, {}, 0, false});
        ++m_unfinished;
        // A helper woken for every small file costs more than the file: they are woken for a few at a time.
        wake = m_jobs.size() - m_nextToStart >= WakeBatch;
    }
    if (wake)
        m_jobAdded.notify_all();
}

std::size_t CopyPipeline::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

bool CopyPipeline::oldestFinished() const
{
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty() && m_jobs.front().finished;
}

int CopyPipeline::takeOldest(PendingReplacement &replacement)
{
    std::unique_lock lock(m_mutex);
    if (!m_jobs.front().finished && m_nextToStart < m_jobs.size())
        m_jobAdded.notify_all(); // what waits for a batch to fill is needed now
    m_jobFinished.wait(lock, [this] { return m_jobs.front().finished; });
    const int error = m_jobs.front().error;
    replacement = std::move(m_jobs.front().replacement);
    m_jobs.pop_front();
    --m_nextToStart;
    return error;
}

void CopyPipeline::waitUntilUnfinishedAtMost(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    if (m_unfinished <= count)
        return;
    if (m_nextToStart < m_jobs.size())
        m_jobAdded.notify_all();
    m_wakeAtUnfinished = count;
    m_jobFinished.wait(lock, [this, count] { return m_unfinished <= count; });
    m_wakeAtUnfinished.reset();
}

void CopyPipeline::work()
{
    for (;;) {
        Job *job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_jobAdded.wait(lock, [this] { return m_stopping || m_nextToStart < m_jobs.size(); });
            if (m_nextToStart >= m_jobs.size())
                return;
            job = &m_jobs[m_nextToStart++];
        }
        const int error = m_cancelled ? ECANCELED
                                      : copyFileInto(
                                            *job->source, job->folder, job->name,
                                            [this](std::int64_t, std::int64_t) { return !m_cancelled; },
                                            &job->replacement, job->targetMayExist, m_attributes, m_checks);
        job->source.reset();
        job->folder = {};
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            job->error = error;
            job->finished = true;
            --m_unfinished;
            // Only a wait this copy can end is woken.
            wake = job == &m_jobs.front() || (m_wakeAtUnfinished && m_unfinished <= *m_wakeAtUnfinished);
        }
        if (wake)
            m_jobFinished.notify_all();
    }
}
