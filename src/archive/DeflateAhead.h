#pragma once

// Reads and deflates the files of an archive on worker threads, one per core, ahead of libzip, which
// takes the entry data one file after the other on its own thread. Workers take the files in the
// order libzip will ask for them and keep them in memory, a bounded amount ahead; larger files are
// left to the caller, which streams them as before. The workers start when the first file is asked
// for and are stopped and joined when the object goes, or sooner when `cancel` is set.

#include "archive/ZipFileSource.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DeflateAhead
{
public:
    // Files up to this size are read ahead.
    static constexpr std::int64_t MaxFileSize = 4 << 20;
    // At most this much file data is held ahead of libzip (at least one file).
    static constexpr std::int64_t MaxBytesAhead = 64 << 20;
    // Buffers kept for reuse, each at most MaxFileSize.
    static constexpr std::size_t MaxSpareBuffers = 4;

    struct File
    {
        QByteArray path;
        std::int64_t size; // as listed: files that grow past MaxFileSize while read are given back
        bool deflate;
    };

    // `files` in the order they will be asked for.
    DeflateAhead(const std::vector<File> &files, int compressionLevel, const std::atomic<bool> &cancel);
    ~DeflateAhead();
    DeflateAhead(const DeflateAhead &) = delete;
    DeflateAhead &operator=(const DeflateAhead &) = delete;

    // The entry data of the file at path, waiting while a worker is on it. Nothing when the caller is
    // to read the file itself: it is not read ahead, no worker has come to it yet, or it grew too large.
    std::optional<ZipEntryData> take(const QByteArray &path);
    // Gives the memory of data handed out back for the next files: fresh memory costs page faults.
    void recycle(std::vector<unsigned char> buffer);

private:
    enum class State
    {
        Waiting,
        Running,
        Done,
        Taken, // handed out, or left to the caller
    };

    struct Job
    {
        File file;
        State state = State::Waiting;
        std::int64_t held = 0; // bytes counted against MaxBytesAhead
        std::optional<ZipEntryData> data;
    };

    // Tells a worker's reads to stop, and nothing else.
    class WorkerObserver final : public ZipReadObserver
    {
    public:
        explicit WorkerObserver(const DeflateAhead &owner) : m_owner(owner) {}
        void sourceOpened(const QByteArray &) override {}
        void sourceRead(std::int64_t) override {}
        bool cancelRequested() const override { return m_owner.m_stop || m_owner.m_cancel; }
        void sourceFailed(const QByteArray &) override {}

    private:
        const DeflateAhead &m_owner;
    };

    void startWorkers();
    void work();
    // The next job a worker may start, or null when there is none (now, or at all: see m_next).
    Job *nextJob();

    const int m_level;
    const std::atomic<bool> &m_cancel;
    std::atomic<bool> m_stop = false;
    std::vector<Job> m_jobs;
    QHash<QByteArray, std::size_t> m_byPath;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0; // jobs before it are no longer waiting
    std::int64_t m_heldBytes = 0;
    std::vector<std::vector<unsigned char>> m_spare;
    bool m_started = false;
    std::vector<std::thread> m_workers;
};
