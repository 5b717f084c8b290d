#include "platform/PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t PrivateMode = 0600;
constexpr mode_t ModeBits = 07777;

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    // Closes now, so that a failed close (a full disk on some file systems) is seen.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A descriptor that is open on something other than a plain file (a FIFO would block, a device would
// take the bytes) is not one of the program's files.
bool isPlainFile(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool readPrivateFile(const QString &path, QByteArray &bytes, int &error)
{
    // Non-blocking only so that opening a FIFO planted at the name cannot hang; a plain file reads as usual.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        error = errno;
        return false;
    }
    if (!isPlainFile(file.get())) {
        error = EINVAL;
        return false;
    }
    QFile reader;
    if (!reader.open(file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        error = EIO;
        return false;
    }
    bytes = reader.readAll();
    if (reader.error() != QFileDevice::NoError) {
        error = EIO;
        return false;
    }
    return true;
}

bool appendToPrivateFile(const QString &path, const QByteArray &bytes)
{
    Descriptor file(::open(QFile::encodeName(path).constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                           PrivateMode));
    if (file.get() < 0 || !isPlainFile(file.get()))
        return false;
    return writeAll(file.get(), bytes) && file.close();
}

bool replacePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray finalName = QFile::encodeName(path);
    struct stat existing = {};
    const bool exists = ::lstat(finalName.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    if (!exists && errno != ENOENT)
        return false;

    QByteArray temporary = finalName + ".XXXXXX";
    // mkostemp makes the file 0600.
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return false;
    const bool written = (!exists || ::fchmod(file.get(), existing.st_mode & ModeBits) == 0) &&
                         writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close();
    // The name is looked at again just before the rename: a link put there meanwhile is not replaced either.
    struct stat now = {};
    const bool stillPlain = ::lstat(finalName.constData(), &now) == 0 ? S_ISREG(now.st_mode) : errno == ENOENT;
    if (!written || !stillPlain || std::rename(temporary.constData(), finalName.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
