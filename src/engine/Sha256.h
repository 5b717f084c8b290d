#pragma once

// SHA-256 through OpenSSL's libcrypto: what a file holds, reduced to 32 bytes that can be compared with
// what its copy holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

struct evp_md_ctx_st;

class Sha256
{
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const void *data, std::size_t size);
    // count zero bytes: what the holes of a sparse file read as.
    void addZeros(std::int64_t count);
    // Reads the open file from its start to its end. 0, or the errno value of a failed read; ECANCELED
    // when keepGoing (called after every chunk with the bytes read so far) returns false.
    int addFile(int fd, const std::function<bool(std::int64_t done)> &keepGoing = {});

    // The bytes added so far.
    std::int64_t size() const { return m_size; }
    // The digest of everything added, which ends the hash; nothing when libcrypto failed (out of memory).
    std::optional<Digest> finish();

private:
    evp_md_ctx_st *m_context;
    bool m_failed = false;
    std::int64_t m_size = 0;
};
