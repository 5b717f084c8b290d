#include "engine/FileCopy.h"

#include "platform/FileDescriptor.h"
#include "engine/AttributeCopier.h"
#include "engine/Sha256.h"

#include <QRandomGenerator>
#include <QString>

#include <stdio.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view LeftoverPrefix = ".quillstow-copy-";
constexpr std::string_view LeftoverSuffix = ".partial";
constexpr std::size_t LeftoverRandomLength = 8;
constexpr std::size_t LeftoverCheckLength = 8;
constexpr std::size_t FallbackBufferSize = std::size_t(1) << 20;
constexpr int TemporaryNameTries = 100;

bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Copies bytes from one offset of in to the same offset of out; the number copied (0 at the end of the
// file), or -1 with errno. written (may be null) takes in every byte written, the holes passed over as
// zeros; write (may be empty) writes instead of pwrite. Either keeps the data in this process, so the
// kernel's copy_file_range is then not used.
class RangeCopier
{
public:
    RangeCopier(int in, int out, Sha256 *written, const CopyWriteFn &write)
        : m_in(in), m_out(out), m_written(written), m_write(write), m_useRange(!written && !write)
    {
    }

    ssize_t copy(std::int64_t offset, std::int64_t length)
    {
        if (m_useRange) {
            loff_t inOffset = offset;
            loff_t outOffset = offset;
            const ssize_t n =
                ::copy_file_range(m_in, &inOffset, m_out, &outOffset, static_cast<std::size_t>(length), 0);
            if (n >= 0 || !copyRangeUnsupported(errno))
                return n;
            m_useRange = false;
        }
        // No larger than the data asks for: a small file's copy touches no more memory than it needs.
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length, FallbackBufferSize));
        if (wanted > m_bufferSize) {
            m_buffer = std::make_unique_for_overwrite<char[]>(wanted);
            m_bufferSize = wanted;
        }
        const ssize_t n = ::pread(m_in, m_buffer.get(), wanted, offset);
        if (n <= 0)
            return n;
        if (m_written) {
            hashHoleUpTo(offset);
            m_written->add(m_buffer.get(), static_cast<std::size_t>(n));
            m_hashedUpTo = offset + n;
        }
        for (ssize_t done = 0; done < n;) {
            const auto size = static_cast<std::size_t>(n - done);
            const ssize_t w = m_write ? m_write(m_out, m_buffer.get() + done, size, offset + done)
                                      : ::pwrite(m_out, m_buffer.get() + done, size, offset + done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            done += w;
        }
        return n;
    }

    // The zeros of a hole before end go into written.
    void hashHoleUpTo(std::int64_t end)
    {
        if (m_written && end > m_hashedUpTo) {
            m_written->addZeros(end - m_hashedUpTo);
            m_hashedUpTo = end;
        }
    }

private:
    int m_in;
    int m_out;
    Sha256 *m_written;
    const CopyWriteFn &m_write;
    bool m_useRange;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_bufferSize = 0;
    std::int64_t m_hashedUpTo = 0;
};

// The next stretch of data at or after offset: [start, end). False when only a hole is left; unknown
// tells that the file system cannot say, and the whole rest counts as data.
bool nextData(int fd, std::int64_t offset, std::int64_t total, std::int64_t &start, std::int64_t &end, bool &known)
{
    if (known) {
        const off_t data = ::lseek(fd, offset, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return false;
        if (data >= 0) {
            const off_t hole = ::lseek(fd, data, SEEK_HOLE);
            if (hole >= 0) {
                start = data;
                end = std::min<std::int64_t>(hole, total);
                return start < end;
            }
        }
        known = false;
    }
    start = offset;
    end = total;
    return start < end;
}

// Copies the content, keeping holes; the size the copy ends up with is the source's at the listing, or
// less when the source shrank meanwhile. written and write as RangeCopier takes them.
int copyContent(int in, int out, const struct stat &st, const CopyProgressFn &progress, Sha256 *written,
                const CopyWriteFn &write)
{
    std::int64_t total = st.st_size;
    RangeCopier copier(in, out, written, write);
    std::int64_t position = 0;
    // A file that reports no size (as some virtual files do) is read to its end.
    if (total <= 0) {
        for (;;) {
            const ssize_t n = copier.copy(position, CopyChunkSize);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return 0;
            position += n;
            if (progress && !progress(position, total))
                return ECANCELED;
        }
    }

    // Only a file with fewer blocks than its size can have holes: the others need no search for them.
    bool holesKnown = st.st_blocks * 512 < st.st_size;
    std::int64_t start = 0;
    std::int64_t end = 0;
    while (position < total && nextData(in, position, total, start, end, holesKnown)) {
        position = start;
        while (position < end) {
            const ssize_t n = copier.copy(position, std::min<std::int64_t>(CopyChunkSize, end - position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0) {
                total = position; // shorter than it was
                break;
            }
            position += n;
            if (progress && !progress(position, total))
                return ECANCELED;
        }
    }
    // The hole at the end, if any, is the file's size.
    if (position != total && ::ftruncate(out, total) != 0)
        return errno;
    copier.hashHoleUpTo(total);
    if (position < total && progress && !progress(total, total))
        return ECANCELED;
    return 0;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// The check part of a temporary file's name: binds the random part to the folder the file was made in.
std::uint32_t leftoverCheck(std::string_view random, ino_t folderInode)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(folderInode);
    for (const char c : random) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    // splitmix64's finish, so every bit of the folder and the name reaches the check
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>(h ^ (h >> 31));
}

std::string checkText(std::uint32_t check)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text(LeftoverCheckLength, '0');
    for (std::size_t i = LeftoverCheckLength; i-- > 0; check >>= 4)
        text[i] = Hex[check & 0xF];
    return text;
}

} // namespace

std::string copyTemporaryName(ino_t folderInode)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string random;
    for (std::size_t i = 0; i < LeftoverRandomLength; ++i)
        random += Letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof Letters - 1))];
    return std::string(LeftoverPrefix) + random + '-' + checkText(leftoverCheck(random, folderInode)) +
           std::string(LeftoverSuffix);
}

int createCopyTemporary(const FolderHandle &folder, std::string &name)
{
    const ino_t inode = folder.inode();
    for (int i = 0; i < TemporaryNameTries; ++i) {
        name = copyTemporaryName(inode);
        const int fd =
            ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

QString copyErrorText(int error)
{
    if (error == SourceChangedWhileCopied)
        return QStringLiteral("the file changed while it was copied; the earlier copy is kept");
    if (error == CopyReadBackDiffers)
        return QStringLiteral(
            "the copy read back from the disk differs from what was written; the earlier copy is kept");
    return qt_error_string(error);
}

namespace {

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The source as it stood when opened is what the copy claims to hold; a writer that got in between makes
// the copy a mix of two versions.
int checkSourceUnchanged(const CopySource &source)
{
    struct stat now;
    if (::fstat(source.fd(), &now) != 0)
        return errno;
    const struct stat &then = source.status();
    return now.st_size == then.st_size && sameTime(now.st_mtim, then.st_mtim) ? 0 : SourceChangedWhileCopied;
}

const CopyWriteFn PlainWrite;

// The content, and then the check that the source did not change meanwhile; written and write as
// RangeCopier takes them.
int copyCheckedContent(const CopySource &source, int out, const CopyProgressFn &progress, Sha256 *written,
                       const CopyWriteFn &write)
{
    const int error = copyContent(source.fd(), out, source.status(), progress, written, write);
    return error != 0 ? error : checkSourceUnchanged(source);
}

// The copy as the disk holds it, once its data is there: dropped from the cache and read again, it must be
// what was written. 0, CopyReadBackDiffers, or the errno value of a failure.
int readBackDiffers(const FolderHandle &folder, const std::string &temporary, const Sha256::Digest &written,
                    std::int64_t size, const CopyProgressFn &progress)
{
    const FileDescriptor copy(
        ::openat(folder.fd(), temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (copy.get() < 0)
        return errno;
    // Clean pages leave the cache, so what is read comes from the disk.
    (void)::posix_fadvise(copy.get(), 0, 0, POSIX_FADV_DONTNEED);
    Sha256 readBack;
    const int error = readBack.addFile(copy.get(), [&](std::int64_t) { return !progress || progress(size, size); });
    if (error != 0)
        return error;
    const std::optional<Sha256::Digest> read = readBack.finish();
    if (!read)
        return ENOMEM;
    return readBack.size() == size && *read == written ? 0 : CopyReadBackDiffers;
}

} // namespace

CopySource::~CopySource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CopySource::open(const QByteArray &path)
{
    // O_NONBLOCK: a pipe that took the file's place must not hang the run; regular files ignore it.
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return checkOpened();
}

int CopySource::openAt(int folderFd, const char *name)
{
    m_fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    return checkOpened();
}

int CopySource::checkOpened()
{
    if (m_fd < 0)
        return m_error = errno;
    if (::fstat(m_fd, &m_status) != 0)
        m_error = errno;
    else if (S_ISDIR(m_status.st_mode))
        m_error = EISDIR;
    else if (!S_ISREG(m_status.st_mode))
        m_error = EINVAL;
    else
        m_error = 0;
    if (m_error != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return m_error;
}

bool CopySource::missing() const
{
    return m_error == ENOENT || m_error == ENOTDIR || m_error == ELOOP || m_error == EISDIR || m_error == EINVAL;
}

int copyFileContent(const CopySource &source, int out, const CopyProgressFn &progress)
{
    return copyCheckedContent(source, out, progress, nullptr, PlainWrite);
}

int copyFileReplacing(const QByteArray &source, const QByteArray &target, const CopyProgressFn &progress,
                      AttributeCopier *attributes)
{
    CopySource file;
    file.open(source);
    if (file.error() != 0)
        return file.error();
    const FolderHandle folder(::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return errno;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray name = target.mid(slash + 1);
    return copyFileInto(file, folder, std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                        progress, nullptr, true, attributes);
}

namespace {

// Fills out, a file just made in folder: the content (a source that changed meanwhile fails it), owner,
// mode, extended attributes, and the times last, so that a copy cut short keeps a time other than its
// source's. hash (may be null) takes in what was written.
int writeCopy(const CopySource &source, const FolderHandle &folder, int out, const CopyProgressFn &progress,
              AttributeCopier *attributes, const CopyChecks *checks, Sha256 *hash)
{
    const struct stat &st = source.status();
    int error = copyCheckedContent(source, out, progress, hash, checks ? checks->write : PlainWrite);
    if (error == 0 && attributes)
        error = attributes->setOwnerOfNew(out, st, folder.group());
    // File systems without Unix permissions (FAT, exFAT, many SMB shares) refuse this; the copy is no
    // worse for it.
    if (error == 0)
        (void)::fchmod(out, st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
    // After the mode: an access ACL carries the group bits that fchmod would otherwise overwrite.
    if (error == 0 && attributes)
        error = attributes->copyExtendedAttributes(source.fd(), out);
    if (error == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0)
            error = errno;
    }
    return error;
}

} // namespace

int copyFileInto(const CopySource &source, const FolderHandle &folder, std::string_view name,
                 const CopyProgressFn &progress, PendingReplacement *replacement, bool targetMayExist,
                 AttributeCopier *attributes, const CopyChecks *checks)
{
    if (source.error() != 0)
        return source.error();
    const std::string target(name);
    const bool readBack = checks && checks->readBack;

    // A new file is written at its name at once: it puts no earlier copy at risk, and with its time set
    // last, one cut short by a crash differs from its source and is copied again by the next run. One that
    // is to be read back first counts only once it is found whole, so it waits under a temporary name.
    if (!targetMayExist && !readBack) {
        FileDescriptor out(::openat(folder.fd(), target.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
        if (out.get() >= 0) {
            int error = writeCopy(source, folder, out.get(), progress, attributes, checks, nullptr);
            const int closeError = out.close();
            if (error == 0)
                error = closeError;
            // A copy that failed leaves nothing under a real name.
            if (error != 0)
                ::unlinkat(folder.fd(), target.c_str(), 0);
            return error;
        }
        if (errno != EEXIST)
            return errno;
        // Something took the name since the listing: it is replaced as an earlier copy would be.
        targetMayExist = true;
    }

    std::string temporary;
    FileDescriptor out(createCopyTemporary(folder, temporary));
    if (out.get() < 0)
        return errno;

    std::optional<Sha256> hash;
    if (readBack)
        hash.emplace();
    int error = writeCopy(source, folder, out.get(), progress, attributes, checks, hash ? &*hash : nullptr);
    std::optional<Sha256::Digest> written;
    if (error == 0 && hash) {
        written = hash->finish();
        if (!written)
            error = ENOMEM;
    }
    // Renaming over the previous copy before the data is on disk could leave an empty file after a crash;
    // a copy is read back from the disk only once its data is there.
    struct stat previous;
    const bool replacing = error == 0 && targetMayExist &&
                           ::fstatat(folder.fd(), target.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(previous.st_mode);
    const bool flushFirst = replacing || written;
    // Such copies wait with others where they can: flushing many at once costs about what flushing one does.
    const bool waits = flushFirst && replacement;
    if (error == 0 && flushFirst && !waits && ::fdatasync(out.get()) != 0)
        error = errno;
    const int closeError = out.close();
    if (error == 0)
        error = closeError;
    if (error == 0 && written && !waits)
        error = readBackDiffers(folder, temporary, *written, hash->size(), progress);
    if (error == 0 && waits) {
        *replacement =
            PendingReplacement{folder, std::move(temporary), target, replacing, written, written ? hash->size() : 0};
        return 0;
    }
    if (error == 0 && ::renameat(folder.fd(), temporary.c_str(), folder.fd(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folder.fd(), temporary.c_str(), 0);
    return error;
}

std::vector<int> placeReplacements(std::vector<PendingReplacement> &pending,
                                   const std::function<int(std::size_t index)> &beforePlacing)
{
    std::vector<int> errors(pending.size(), 0);
    std::vector<FileDescriptor> files;
    files.reserve(pending.size());
    // All writes first, then the waits: the disk takes them together.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingReplacement &copy = pending[i];
        files.emplace_back(::openat(copy.folder.fd(), copy.temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (files[i].get() < 0 || ::sync_file_range(files[i].get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0)
            errors[i] = errno;
    }
    // The data is on the disk before the rename, and a journal commits the rename only with or after the
    // copy's block allocation: a crash leaves the old copy or the new one. One flush of the file system
    // per batch would wait for everything anyone wrote to it.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingReplacement &copy = pending[i];
        const int fd = copy.folder.fd();
        if (errors[i] == 0 &&
            ::sync_file_range(files[i].get(), 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            errors[i] = errno;
        if (errors[i] == 0 && copy.written)
            errors[i] = readBackDiffers(copy.folder, copy.temporary, *copy.written, copy.writtenSize, {});
        if (errors[i] == 0 && beforePlacing)
            errors[i] = beforePlacing(i);
        if (errors[i] == 0 && ::renameat(fd, copy.temporary.c_str(), fd, copy.name.c_str()) != 0)
            errors[i] = errno;
        if (errors[i] != 0)
            ::unlinkat(fd, copy.temporary.c_str(), 0);
    }
    pending.clear();
    return errors;
}

int renameWithoutReplacing(int fromFd, const char *from, int toFd, const char *to)
{
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st;
    if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from, toFd, to) == 0 ? 0 : errno;
}

bool isCopyLeftoverName(std::string_view name, ino_t folderInode)
{
    if (name.size() != LeftoverPrefix.size() + LeftoverRandomLength + 1 + LeftoverCheckLength + LeftoverSuffix.size() ||
        !name.starts_with(LeftoverPrefix) || !name.ends_with(LeftoverSuffix))
        return false;
    const std::string_view random = name.substr(LeftoverPrefix.size(), LeftoverRandomLength);
    const std::string_view rest = name.substr(LeftoverPrefix.size() + LeftoverRandomLength);
    return rest.substr(0, 1) == "-" &&
           rest.substr(1, LeftoverCheckLength) == checkText(leftoverCheck(random, folderInode));
}
