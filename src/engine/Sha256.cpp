/*
 * Computes SHA-256 through an OpenSSL digest context that bytes, zero runs and whole files update,
 * and that finish closes once. Any libcrypto failure sets m_failed for good, so later input is
 * skipped and finish returns nothing, while size still counts every byte handed in.
 */
#include "engine/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::size_t ChunkSize = std::size_t(1) << 20;

// One buffer per thread, so that hashing many small files allocates nothing per file.
char *chunkBuffer()
{
    // The buffer is left uninitialised, since every pread overwrites what it uses, and it is freed
    // when the thread ends.
    thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(ChunkSize);
    return buffer.get();
}

} // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    m_failed = !m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::add(const void *data, std::size_t size)
{
    m_size += static_cast<std::int64_t>(size);
    if (!m_failed && size > 0)
        m_failed = EVP_DigestUpdate(m_context, data, size) != 1;
}

void Sha256::addZeros(std::int64_t count)
{
    static const std::array<char, 64 * 1024> Zeros{};
    while (count > 0) {
        // Zeros go in as pieces of at most 64 KiB: 150000 bytes go in as 65536, 65536 and 18928.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, Zeros.size()));
        add(Zeros.data(), n);
        count -= static_cast<std::int64_t>(n);
    }
}

int Sha256::addFile(int fd, const std::function<bool(std::int64_t done)> &keepGoing)
{
    char *const buffer = chunkBuffer();
    std::int64_t done = 0;
    for (;;) {
        // pread at offset done reads from byte 0 whatever the file position is, and leaves that
        // position unchanged.
        const ssize_t n = ::pread(fd, buffer, ChunkSize, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        add(buffer, static_cast<std::size_t>(n));
        done += n;
        if (keepGoing && !keepGoing(done))
            return ECANCELED;
    }
}

std::optional<Sha256::Digest> Sha256::finish()
{
    Digest digest{};
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(m_context, digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    m_failed = true; // a finished context takes no more data
    return digest;
}
