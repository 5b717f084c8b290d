#pragma once

// Hashes two open files at once, the second on a helper thread, so that a source and its backup (often
// on two disks) are read side by side. The helper lives as long as the hasher and touches nothing but
// the file handed to it; without a thread to be had, the two files are read one after the other.

#include "engine/Sha256.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

class FilePairHasher
{
public:
    // What reading one file gave: 0 or the errno value of a failed read, and the digest of what was read.
    struct Side
    {
        int error = 0;
        std::optional<Sha256::Digest> digest;
        std::int64_t size = 0;
    };

    FilePairHasher();
    ~FilePairHasher();
    FilePairHasher(const FilePairHasher &) = delete;
    FilePairHasher &operator=(const FilePairHasher &) = delete;

    // Both files from start to end. keepGoing is called on the calling thread, with the first file's bytes
    // read so far, after every chunk and while it waits for the second file; false cancels both reads
    // (their error is then ECANCELED).
    std::pair<Side, Side> hash(int first, int second, const std::function<bool(std::int64_t done)> &keepGoing);

private:
    void work();
    Side hashOne(int fd, const std::function<bool(std::int64_t done)> &keepGoing);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_jobFd = -1; // the second file while its job waits or runs
    bool m_hasJob = false;
    bool m_jobDone = false;
    bool m_stopping = false;
    Side m_jobResult;
    std::atomic<bool> m_cancelled = false;
    std::optional<std::thread> m_helper;
};
