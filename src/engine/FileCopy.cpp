#include "engine/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view LeftoverPrefix = ".quillstow-copy-";
constexpr std::string_view LeftoverPattern = "XXXXXX";
constexpr std::size_t FallbackBufferSize = std::size_t(1) << 20;

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the close's own failure (delayed write errors show up here).
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Writes all of buffer; 0 or errno.
int writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int copyContent(int in, int out, std::int64_t total, const CopyProgressFn &progress)
{
    std::int64_t written = 0;
    bool useRange = true;
    std::unique_ptr<char[]> buffer;
    // A file that reports no size (as some virtual files do) is read to its end.
    while (total <= 0 || written < total) {
        ssize_t n;
        if (useRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(CopyChunkSize), 0);
            if (n < 0 && copyRangeUnsupported(errno)) {
                useRange = false;
                continue;
            }
        } else {
            if (!buffer)
                buffer = std::make_unique_for_overwrite<char[]>(FallbackBufferSize);
            n = ::read(in, buffer.get(), FallbackBufferSize);
            if (n > 0) {
                if (const int error = writeAll(out, buffer.get(), static_cast<std::size_t>(n)))
                    return error;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break; // shorter than it was
        written += n;
        if (progress && !progress(written, total))
            return ECANCELED;
    }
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

int copyFileReplacing(const QByteArray &source, const QByteArray &target, const CopyProgressFn &progress)
{
    CopySource file;
    file.open(source);
    return copyFileReplacing(file, target, progress);
}

int copyFileReplacing(const CopySource &source, const QByteArray &target, const CopyProgressFn &progress)
{
    if (source.error() != 0)
        return source.error();
    const struct stat &st = source.status();

    QByteArray temporary = folderOf(target);
    temporary.append('/').append(LeftoverPrefix.data(), LeftoverPrefix.size());
    temporary.append(LeftoverPattern.data(), LeftoverPattern.size());
    FileDescriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        return errno;

    int error = copyContent(source.fd(), out.get(), st.st_size, progress);
    if (error == 0 && ::fchmod(out.get(), st.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0)
        error = errno;
    if (error == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out.get(), times) != 0)
            error = errno;
    }
    const int closeError = out.close();
    if (error == 0)
        error = closeError;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

bool isCopyLeftoverName(std::string_view name)
{
    return name.size() == LeftoverPrefix.size() + LeftoverPattern.size() && name.starts_with(LeftoverPrefix);
}
