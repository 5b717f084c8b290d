/*
 * Queues the small files in the order they will be asked for and, once the first take() comes,
 * lets one worker thread per reported core read and compress them into memory ahead of the
 * consumer. All queue state is guarded by m_mutex: the job states, the m_next cursor, m_heldBytes
 * and the spare buffers. m_changed is notified when a job finishes, when one is taken, or when the
 * object is stopping. take() either hands over a finished job's data, waits for a running one, or
 * leaves a job no worker has started to the caller. recycle() passes returned buffers on to the
 * workers, and the destructor stops and joins them.
 */
#include "archive/DeflateAhead.h"

#include <algorithm>
#include <memory>
#include <system_error>

DeflateAhead::DeflateAhead(const std::vector<File> &files, int compressionLevel, const std::atomic<bool> &cancel)
    : m_level(compressionLevel), m_cancel(cancel)
{
    for (const File &file : files) {
        // Files listed above MaxFileSize get no job and no path entry, so take() returns nothing
        // for them and the caller streams them.
        if (file.size > MaxFileSize)
            continue;
        // The index is taken before push_back, so it is the position the job gets in m_jobs.
        m_byPath.insert(file.path, m_jobs.size());
        m_jobs.push_back(Job{file, State::Waiting, 0, std::nullopt});
    }
}

DeflateAhead::~DeflateAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

std::optional<ZipEntryData> DeflateAhead::take(const QByteArray &path)
{
    // m_byPath is only written in the constructor, so it is read here before the lock is taken.
    const auto found = m_byPath.constFind(path);
    if (found == m_byPath.cend())
        return std::nullopt;
    std::unique_lock lock(m_mutex);
    // Workers start lazily, under the lock, on the first take of a listed path.
    if (!m_started)
        startWorkers();
    Job &job = m_jobs[*found];
    if (job.state == State::Waiting) {
        // libzip caught up with the workers: reading the file now beats waiting for one to be free.
        job.state = State::Taken;
        return std::nullopt;
    }
    // A Done job passes at once, and a Running one blocks until its worker sets Done and notifies.
    // A second take of the same path finds Taken with data already reset and returns nothing.
    m_changed.wait(lock, [&] { return job.state != State::Running; });
    std::optional<ZipEntryData> data = std::move(job.data);
    job.data.reset();
    job.state = State::Taken;
    m_heldBytes -= job.held;
    job.held = 0;
    // The notify comes after unlocking, and the held bytes are released first. This wakes workers
    // that nextJob held back at the MaxBytesAhead budget.
    lock.unlock();
    m_changed.notify_all();
    return data;
}

void DeflateAhead::recycle(std::vector<unsigned char> buffer)
{
    // Empty buffers and buffers above MaxFileSize are dropped. So is any buffer beyond
    // MaxSpareBuffers, which is freed on return.
    if (buffer.capacity() == 0 || buffer.capacity() > static_cast<std::size_t>(MaxFileSize))
        return;
    const std::lock_guard lock(m_mutex);
    if (m_spare.size() < MaxSpareBuffers)
        m_spare.push_back(std::move(buffer));
}

void DeflateAhead::startWorkers()
{
    m_started = true;
    // hardware_concurrency may report 0, so at least one worker is asked for; m_started stays true
    // even if creation fails, so there is no second attempt.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    try {
        for (unsigned i = 0; i < count; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // Fewer workers: the files none of them takes are read by the caller.
    }
}

DeflateAhead::Job *DeflateAhead::nextJob()
{
    // m_next only moves forward, past jobs that are Running, Done or Taken, including those take()
    // claimed before any worker reached them.
    while (m_next < m_jobs.size() && m_jobs[m_next].state != State::Waiting)
        ++m_next;
    if (m_next == m_jobs.size())
        return nullptr;
    Job &job = m_jobs[m_next];
    // A job is refused only while something is held, so one file always fits. With 62 MiB held, a
    // 3 MiB file would make 65 MiB and is refused until a take frees memory. m_next stays put,
    // which is how the wait in work() tells "none now" from "none at all".
    if (m_heldBytes > 0 && m_heldBytes + job.file.size > MaxBytesAhead)
        return nullptr;
    return &job;
}

void DeflateAhead::work()
{
    // Each worker builds its own observer and source context; if either cannot be built, the
    // worker ends and its files fall to the others or to the caller.
    WorkerObserver observer(*this);
    std::unique_ptr<ZipSourceContext> context;
    try {
        context = std::make_unique<ZipSourceContext>(observer, m_level);
    } catch (...) {
        return;
    }
    if (!context->isValid())
        return;

    std::unique_lock lock(m_mutex);
    for (;;) {
        Job *job = nullptr;
        // The predicate sets job as a side effect. When the queue is exhausted, job stays null and
        // the worker returns.
        m_changed.wait(lock,
                       [&] { return m_stop || m_cancel || (job = nextJob()) != nullptr || m_next == m_jobs.size(); });
        if (!job || m_stop || m_cancel)
            return;
        // Marking Running and charging the listed size before unlocking keeps other workers off
        // this job and counts it against the budget while it is read.
        job->state = State::Running;
        job->held = job->file.size;
        m_heldBytes += job->held;
        // The file is copied so the read outside the lock touches no job fields.
        const File file = job->file;
        std::vector<unsigned char> buffer;
        if (!m_spare.empty()) {
            buffer = std::move(m_spare.back());
            m_spare.pop_back();
        }
        lock.unlock();

        std::optional<ZipEntryData> data;
        try {
            data = readZipEntryData(*context, file.path, file.deflate, MaxFileSize, std::move(buffer));
        } catch (...) {
            // Out of memory: the caller streams this file.
        }
        // TooLarge means the file grew past MaxFileSize while read; dropping it makes take()
        // return nothing so the caller streams it.
        if (data && data->outcome == ZipEntryData::Outcome::TooLarge)
            data.reset();

        lock.lock();
        // The charge is corrected from the listed size to the buffer's real capacity: a job listed
        // at 3 MiB whose buffer ends at 4 MiB adds 1 MiB more, and a failed read frees its charge.
        const std::int64_t held = data ? static_cast<std::int64_t>(data->bytes.capacity()) : 0;
        m_heldBytes += held - job->held;
        job->held = held;
        job->data = std::move(data);
        job->state = State::Done;
        m_changed.notify_all();
    }
}
