#pragma once

// Reads a zip archive to get files back: its entries with the names as stored (bytes, not yet judged
// safe: that is the reader's caller's job), their modes and modification times as the archiver wrote
// them, and their content, checked against the stored CRC as it is read.

#include "archive/ZipTimeFields.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct zip;

class ZipArchiveReader
{
public:
    struct Entry
    {
        QByteArray name; // as stored; a folder's ends with "/"
        bool folder = false;
        std::int64_t size = 0;
        std::uint32_t mode = 0; // st_mode: the stored Unix mode, or a plain file's or folder's default
        PosixTime modified;
        std::uint64_t index = 0;
    };

    // Opens the archive at path for reading; on failure isOpen() is false and error() says why.
    explicit ZipArchiveReader(const QString &path);
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader &) = delete;
    ZipArchiveReader &operator=(const ZipArchiveReader &) = delete;

    bool isOpen() const { return m_archive != nullptr; }
    const QString &error() const { return m_error; }
    QByteArray comment() const;
    // Every entry, in the archive's order.
    const std::vector<Entry> &entries() const { return m_entries; }

    // Hands the entry's bytes to sink chunk by chunk; a false from sink stops. Empty on success, else why
    // it failed (a damaged entry fails its CRC check at its end).
    QString read(std::uint64_t index, const std::function<bool(const char *data, std::size_t size)> &sink) const;

private:
    zip *m_archive = nullptr;
    QString m_error;
    std::vector<Entry> m_entries;
};
