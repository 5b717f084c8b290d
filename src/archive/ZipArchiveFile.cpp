/*
 * Serves one archive name in an ArchiveFolder to libzip as a source callback. The constructor
 * examines the name and, for a regular file, keeps a read descriptor opened without following
 * links, together with its stat; otherwise it records a problem text. libzip drives the rest
 * through callback, handle and dispatch. OPEN, READ, SEEK and STAT serve the existing archive
 * through pread at m_readOffset. BEGIN_WRITE creates the temporary file, WRITE and SEEK_WRITE fill
 * it at m_writeOffset, and COMMIT_WRITE renames it over the name only if the name still holds what
 * was read. fail() stores the error pair that ZIP_SOURCE_ERROR reports.
 */
#include "archive/ZipArchiveFile.h"

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveName.h"

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// A name that a few attempts find free; more only when something fills the folder with such names.
constexpr int TemporaryNameAttempts = 100;

// A zip_error_t is built and released here only to borrow libzip's message for the code pair.
QString zipErrorText(int zipError, int systemError)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zipError, systemError);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString linkProblem(const QString &path)
{
    return QStringLiteral("%1 is a link, not an archive").arg(path);
}

// state is the `this` handed to zip_source_function_create in createSource.
zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    return static_cast<ZipArchiveFile *>(state)->handle(data, length, command);
}

} // namespace

ZipArchiveFile::ZipArchiveFile(const ArchiveFolder &folder, const QByteArray &name) : m_folder(folder), m_name(name)
{
    struct stat st;
    int error = folder.status(name, st);
    // No descriptor and no problem: existed() is false and the archive is written new.
    if (error == ENOENT)
        return; // a new archive
    if (error == 0 && S_ISREG(st.st_mode)) {
        // Opened without following a link, in case one took the file's place since it was examined.
        m_readFd = ::openat(folder.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // The error comes from either the open or the fstat; the fstat also confirms the
        // descriptor reaches a regular file.
        error = m_readFd < 0 || ::fstat(m_readFd, &m_read) != 0 ? errno : 0;
        if (error == 0 && S_ISREG(m_read.st_mode))
            return;
        if (m_readFd >= 0)
            ::close(m_readFd);
        m_readFd = -1;
    }
    const QString path = folder.pathOf(name);
    // ELOOP is what O_NOFOLLOW gives when a link replaced the file. Other errors take libzip's
    // open message, and anything else that exists is a non-regular file.
    if (error == ELOOP || (error == 0 && S_ISLNK(st.st_mode)))
        m_problem = linkProblem(path);
    else if (error != 0)
        m_problem = zipErrorText(ZIP_ER_OPEN, error);
    else
        m_problem = QStringLiteral("%1 is not a file").arg(path);
}

ZipArchiveFile::~ZipArchiveFile()
{
    // Unlinks the temporary file if no commit took it.
    removeTemporary();
    if (m_readFd >= 0)
        ::close(m_readFd);
}

zip_source *ZipArchiveFile::createSource(zip_error *error)
{
    return zip_source_function_create(callback, this, error);
}

std::int64_t ZipArchiveFile::handle(void *data, std::uint64_t length, int command)
{
    // libzip is C: nothing may unwind through it.
    try {
        return dispatch(data, length, command);
    } catch (...) {
        // Any exception becomes an internal error that libzip can read through ZIP_SOURCE_ERROR.
        return fail(ZIP_ER_INTERNAL, 0);
    }
}

std::int64_t ZipArchiveFile::dispatch(void *data, std::uint64_t length, int command)
{
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Without an existing archive, OPEN fails like STAT. Each successful open restarts reading
        // at byte 0.
        if (m_readFd < 0)
            return fail(ZIP_ER_READ, ENOENT);
        m_readOffset = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return read(data, length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE: // this object owns what the source holds
        return 0;
    case ZIP_SOURCE_STAT:
        return stat(data, length);
    case ZIP_SOURCE_ERROR:
        // libzip gets the zip code and the system code as two ints, and the byte count written.
        if (length < 2 * sizeof(int))
            return -1;
        static_cast<int *>(data)[0] = m_zipError;
        static_cast<int *>(data)[1] = m_systemError;
        return 2 * sizeof(int);
    case ZIP_SOURCE_SEEK:
        // Read seeks are bounded by the size fstat gave at opening.
        return seek(m_readOffset, m_read.st_size, data, length);
    case ZIP_SOURCE_TELL:
        return m_readOffset;
    case ZIP_SOURCE_BEGIN_WRITE:
        return beginWrite() ? 0 : -1;
    case ZIP_SOURCE_WRITE:
        return write(data, length);
    case ZIP_SOURCE_SEEK_WRITE:
        // Write seeks use m_writeSize, the furthest byte written, so seeking back to patch earlier
        // bytes does not shrink the file's end.
        return seek(m_writeOffset, m_writeSize, data, length);
    case ZIP_SOURCE_TELL_WRITE:
        return m_writeOffset;
    case ZIP_SOURCE_COMMIT_WRITE:
        return commitWrite() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        removeTemporary();
        return 0;
    case ZIP_SOURCE_REMOVE:
        // Asked for an archive left without entries: nothing was written, and nothing is removed.
        return 0;
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is no archive
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the argument list.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_REMOVE, ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default:
        return fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

std::int64_t ZipArchiveFile::fail(int zipError, int systemError)
{
    m_zipError = zipError;
    m_systemError = systemError;
    return -1;
}

std::int64_t ZipArchiveFile::stat(void *data, std::uint64_t length)
{
    // libzip takes "no such file" from a read error with ENOENT, and then makes a new archive.
    if (m_readFd < 0)
        return fail(ZIP_ER_READ, ENOENT);
    // Only size and modification time are filled in and marked valid.
    if (length < sizeof(zip_stat_t))
        return fail(ZIP_ER_INVAL, 0);
    auto *st = static_cast<zip_stat_t *>(data);
    zip_stat_init(st);
    st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    st->size = static_cast<zip_uint64_t>(m_read.st_size);
    st->mtime = m_read.st_mtime;
    return sizeof(zip_stat_t);
}

std::int64_t ZipArchiveFile::seek(std::int64_t &offset, std::int64_t size, void *data, std::uint64_t length)
{
    zip_error_t error;
    zip_error_init(&error);
    // libzip interprets the whence and offset in data relative to the current offset and size.
    // offset changes only when the result is valid.
    const zip_int64_t target = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(offset),
                                                              static_cast<zip_uint64_t>(size), data, length, &error);
    if (target < 0)
        fail(zip_error_code_zip(&error), zip_error_code_system(&error));
    else
        offset = target;
    zip_error_fini(&error);
    return target < 0 ? -1 : 0;
}

std::int64_t ZipArchiveFile::read(void *data, std::uint64_t length)
{
    ssize_t n;
    do {
        // Interrupted reads are retried, and the length is capped at SSIZE_MAX; a zero return
        // passes through as end of file.
        n = ::pread(m_readFd, data, std::min<std::uint64_t>(length, SSIZE_MAX), m_readOffset);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return fail(ZIP_ER_READ, errno);
    m_readOffset += n;
    return n;
}

std::int64_t ZipArchiveFile::write(const void *data, std::uint64_t length)
{
    const auto *bytes = static_cast<const char *>(data);
    std::uint64_t done = 0;
    // Short writes loop: 10 bytes written 6 at a time go again for the remaining 4, and EINTR
    // retries without advancing.
    while (done < length) {
        const ssize_t n =
            ::pwrite(m_writeFd, bytes + done, std::min<std::uint64_t>(length - done, SSIZE_MAX), m_writeOffset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ZIP_ER_WRITE, errno);
        done += static_cast<std::uint64_t>(n);
        m_writeOffset += n;
    }
    m_writeSize = std::max(m_writeSize, m_writeOffset);
    return static_cast<std::int64_t>(length);
}

bool ZipArchiveFile::beginWrite()
{
    // Drops any earlier temporary so only one exists at a time.
    removeTemporary();
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        // Each attempt takes a fresh name. O_EXCL refuses a name that exists and O_NOFOLLOW a
        // link, so only an EEXIST clash is retried, up to TemporaryNameAttempts.
        const QByteArray name = archiveTemporaryName(m_name);
        const int fd =
            ::openat(m_folder.fd(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(ZIP_ER_TMPOPEN, errno), false;
        m_temporary = name;
        m_writeFd = fd;
        m_writeOffset = 0;
        m_writeSize = 0;
        if (existed()) {
            // The update keeps the mode (and for root the owner) the archive had; where the owner cannot
            // be kept, the new archive stays private rather than open to the wrong user.
            bool ownerKept = true;
            // Only root tries to chown, and only when the old owner is not already root:root,
            // which the new file has anyway.
            if (::geteuid() == 0 && (m_read.st_uid != 0 || m_read.st_gid != 0))
                ownerKept = ::fchown(fd, m_read.st_uid, m_read.st_gid) == 0;
            if (ownerKept)
                ::fchmod(fd, m_read.st_mode & 07777);
        }
        return true;
    }
    return fail(ZIP_ER_TMPOPEN, EEXIST), false;
}

bool ZipArchiveFile::commitWrite()
{
    // The descriptor is cleared before closing so removeTemporary will not close it again.
    // m_temporary is kept, so a failure here still unlinks the file.
    const int fd = m_writeFd;
    m_writeFd = -1;
    struct stat written;
    // The size is taken before closing because the descriptor is gone afterwards.
    const int statError = ::fstat(fd, &written) == 0 ? 0 : errno;
    // A network file system may report a failed write only when the file is closed.
    if (::close(fd) != 0)
        return fail(ZIP_ER_WRITE, errno), false;
    if (statError != 0)
        return fail(ZIP_ER_WRITE, statError), false;

    const QString path = m_folder.pathOf(m_name);
    struct stat now;
    const int error = m_folder.status(m_name, now);
    // For an update, the name must still be the same device and inode that was read; for a new
    // archive it must still be absent.
    const bool unchanged =
        existed() ? error == 0 && now.st_dev == m_read.st_dev && now.st_ino == m_read.st_ino : error == ENOENT;
    int renamed = -1;
    if (unchanged) {
        // A new archive must not replace what may have appeared since the check; where the file system
        // cannot refuse that, the check above stands.
        renamed = ::renameat2(m_folder.fd(), m_temporary.constData(), m_folder.fd(), m_name.constData(),
                              existed() ? 0 : RENAME_NOREPLACE);
        // Kernels or file systems without RENAME_NOREPLACE answer EINVAL or ENOSYS, and then a
        // plain rename relies on the check above.
        if (renamed != 0 && !existed() && (errno == EINVAL || errno == ENOSYS))
            renamed = ::renameat(m_folder.fd(), m_temporary.constData(), m_folder.fd(), m_name.constData());
        // EEXIST means something appeared at the name; it falls through to the changed-name
        // problem below.
        if (renamed != 0 && errno != EEXIST)
            return fail(ZIP_ER_RENAME, errno), false;
    }
    // Reached both when the check failed and the rename was never tried, and when RENAME_NOREPLACE
    // refused it.
    if (renamed != 0) {
        const bool isLink = m_folder.status(m_name, now) == 0 && S_ISLNK(now.st_mode);
        m_problem = isLink ? linkProblem(path)
                           : QStringLiteral("%1 was changed by something else while the archive was written").arg(path);
        return fail(ZIP_ER_RENAME, EEXIST), false;
    }
    // The temporary name now belongs to the archive, so clearing it keeps removeTemporary from
    // unlinking anything later.
    m_temporary.clear();
    m_written = true;
    m_writtenSize = written.st_size;
    return true;
}

void ZipArchiveFile::removeTemporary()
{
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    m_writeFd = -1;
    if (!m_temporary.isEmpty())
        ::unlinkat(m_folder.fd(), m_temporary.constData(), 0);
    m_temporary.clear();
}

bool readZipArchiveComment(const ArchiveFolder &folder, const QByteArray &name, QByteArray &comment)
{
    const int fd = ::openat(folder.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return false;
    int error = 0;
    // On success zip_fdopen owns fd and zip_discard closes it, so fd is closed here only on
    // failure.
    zip_t *archive = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? zip_fdopen(fd, 0, &error) : nullptr;
    if (!archive) {
        ::close(fd);
        return false;
    }
    int length = 0;
    const char *text = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
    // A missing comment and an empty one both give an empty array, which belongsToMadeItem accepts
    // for any item.
    comment = text ? QByteArray(text, length) : QByteArray();
    zip_discard(archive);
    return true;
}
