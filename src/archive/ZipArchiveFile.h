#pragma once

// The archive file as libzip reads and writes it: one name in an open archive folder, never reached
// through a link. An existing archive is read through a descriptor opened without following links. The
// new content goes to a temporary file beside it, "<name>.XXXXXX" as libzip names its own, created
// private (0600) from its first byte; an update gives it the existing archive's mode (and, for root,
// its owner). It is renamed over the name only when that name still holds the archive that was read,
// or for a new archive nothing at all; a failure, an abort or a changed name removes the temporary
// file and leaves the name as it was.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <cstdint>

class ArchiveFolder;
struct zip_source;
struct zip_error;

class ZipArchiveFile
{
public:
    ZipArchiveFile(const ArchiveFolder &folder, const QByteArray &name);
    ~ZipArchiveFile();
    ZipArchiveFile(const ZipArchiveFile &) = delete;
    ZipArchiveFile &operator=(const ZipArchiveFile &) = delete;

    // Why the archive's name cannot be used (a link or no file stands there), or why the new content
    // could not take it; empty otherwise.
    const QString &problem() const { return m_problem; }
    // An archive stood at the name when this was made.
    bool existed() const { return m_readFd >= 0; }
    // New content took the archive's name.
    bool written() const { return m_written; }
    // The size of the archive now at the name: the one written, else the one that was there.
    std::int64_t size() const { return m_written ? m_writtenSize : m_read.st_size; }

    // A libzip source over this file, for zip_open_from_source. It must not outlive this object, which
    // stays the owner of everything the source holds. Null with the error set on failure.
    zip_source *createSource(zip_error *error);

    // What the source does for each of libzip's commands.
    std::int64_t handle(void *data, std::uint64_t length, int command);

private:
    std::int64_t dispatch(void *data, std::uint64_t length, int command);
    std::int64_t stat(void *data, std::uint64_t length);
    std::int64_t seek(std::int64_t &offset, std::int64_t size, void *data, std::uint64_t length);
    std::int64_t read(void *data, std::uint64_t length);
    std::int64_t write(const void *data, std::uint64_t length);
    bool beginWrite();
    bool commitWrite();
    void removeTemporary();
    std::int64_t fail(int zipError, int systemError);

    const ArchiveFolder &m_folder;
    QByteArray m_name;
    QString m_problem;
    int m_readFd = -1;
    struct stat m_read = {}; // the archive as it was opened
    std::int64_t m_readOffset = 0;
    QByteArray m_temporary; // the temporary file's name while it exists
    int m_writeFd = -1;
    std::int64_t m_writeOffset = 0;
    std::int64_t m_writeSize = 0;
    bool m_written = false;
    std::int64_t m_writtenSize = 0;
    int m_zipError = 0; // of the last failure, for libzip's ZIP_SOURCE_ERROR
    int m_systemError = 0;
};

// The archive comment of a zip archive in the folder, read without following a link; false when no
// readable zip archive is there.
bool readZipArchiveComment(const ArchiveFolder &folder, const QByteArray &name, QByteArray &comment);
