/*
 * Opens a file from mode flags and uses an advisory flock in place of share modes. It throttles
 * and reports every read and write. The constructor opens the file, picks a random or given
 * identifier, and records the speed limit, start time and the total used for progress. Each
 * readData or writeData goes through QFile and adds to a running byte count; afterTransfer then
 * sleeps to stay under the limit and calls the progress and abort callbacks. The destructor
 * reports final counts through onDestroy while the file is still open.
 */
#include "platform/FileStream.h"

#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr quint32 AccessModeMask = 0x0003;
constexpr quint32 ShareModeMask = 0x00F0;
constexpr qint32 UniqueIdBound = 2147483647; // identifiers run from 0 to 2147483646

} // namespace

FileStream::FileStream(const QString &FileName, quint32 Flags, int LimitBaudrate, qint64 ForceFileSize,
                       QString *uniqueId, const QString &ForceUniqueId, const Clock &clock)
    : QFile(FileName), m_clock(clock)
{
    // Only the low 16 bits carry mode and share flags. If opening fails, the constructor stops
    // here, no identifier is assigned and the caller's uniqueId is not written.
    if (!openWithFlags(Flags & 0xFFFF))
        return;
    funiqueId =
        ForceUniqueId.isEmpty() ? QString::number(QRandomGenerator::system()->bounded(UniqueIdBound)) : ForceUniqueId;
    if (uniqueId)
        *uniqueId = funiqueId;
    fbps = static_cast<quint32>(LimitBaudrate);
    ffilename = FileName;
    fstarttime = ticks();
    // ForceFileSize lets progress report against a total larger than the file's current size.
    ffilesize = qMax(size(), ForceFileSize);
}

FileStream::~FileStream()
{
    if (isOpen() && onDestroy)
        onDestroy(ffilename, pos(), size(), fbytesread, fbyteswritten, elapsedTicks(fstarttime, ticks()), funiqueId);
    close();
}

quint32 FileStream::elapsedTicks(quint32 start, quint32 now)
{
    // One short of a true wrap-around; kept, since durations are only reported.
    return now >= start ? now - start : now + (4294967295u - start);
}

// Treats the limit as bytes per second, so 4096 bytes at 1024 gives 4000 ms; a zero limit means no
// throttling.
qint64 FileStream::minimumTransferMs(qint64 n, quint32 bps)
{
    if (n <= 0 || bps == 0)
        return 0;
    return n * 1000 / bps;
}

bool FileStream::createFile(bool newOnly)
{
    // QFile cannot refuse a link; the descriptor is opened here and handed over. Truncation waits for
    // the share lock, so a file in use is left as it was.
    int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (newOnly)
        flags |= O_EXCL;
    // A new-only file gets owner-only permissions and fails if the name exists; otherwise 0666
    // applies, less the umask.
    const int fd = ::open(QFile::encodeName(fileName()).constData(), flags, newOnly ? 0600 : 0666);
    if (fd < 0) {
        const int error = errno;
        setErrorString(error == ELOOP ? tr("The name is a symbolic link.")
                                      : QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    // AutoCloseHandle hands the descriptor to QFile, so close() releases it; when open fails, it
    // is closed here.
    if (!open(fd, ReadWrite | Unbuffered, AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool FileStream::openWithFlags(quint32 flags)
{
    const bool create = (flags & FileModeCreate) == FileModeCreate;
    if (create) {
        if (!createFile((flags & FileModeCreateNew) != 0))
            return false;
    } else {
        OpenMode mode = Unbuffered;
        // Unknown access values fall back to read-only. The write modes add ExistingOnly, so a
        // missing file fails instead of being created.
        switch (flags & AccessModeMask) {
        case FileModeOpenWrite:
            mode |= WriteOnly | ExistingOnly;
            break;
        case FileModeOpenReadWrite:
            mode |= ReadWrite | ExistingOnly;
            break;
        default:
            mode |= ReadOnly;
            break;
        }
        if (!open(mode))
            return false;
    }

    // POSIX has no share modes; an advisory lock keeps two of our own streams off the same file.
    const quint32 share = create ? FileModeShareExclusive : (flags & ShareModeMask);
    int lock = 0;
    if (share == FileModeShareExclusive)
        lock = LOCK_EX;
    else if (share == FileModeShareDenyWrite)
        lock = LOCK_SH;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; other share values take
    // no lock.
    if (lock != 0 && ::flock(handle(), lock | LOCK_NB) != 0) {
        close();
        setErrorString(tr("The file is in use by another stream."));
        return false;
    }
    // The error text is kept across close(), so the caller learns why truncation failed.
    if (create && !resize(0)) {
        const QString reason = errorString();
        close();
        setErrorString(reason);
        return false;
    }
    return true;
}

quint32 FileStream::ticks() const
{
    // Milliseconds cut to 32 bits wrap after about 49.7 days, which elapsedTicks handles.
    return static_cast<quint32>(m_clock.elapsedMs());
}

qint64 FileStream::readData(char *data, qint64 maxSize)
{
    const quint32 start = ticks();
    const qint64 transferred = QFile::readData(data, maxSize);
    // Errors pass through unchanged and are neither counted nor reported.
    if (transferred < 0)
        return transferred;
    fbytesread += transferred;
    return afterTransfer(Direction::Read, transferred, start);
}

qint64 FileStream::writeData(const char *data, qint64 maxSize)
{
    const quint32 start = ticks();
    const qint64 transferred = QFile::writeData(data, maxSize);
    if (transferred < 0)
        return transferred;
    fbyteswritten += transferred;
    return afterTransfer(Direction::Write, transferred, start);
}

qint64 FileStream::afterTransfer(Direction direction, qint64 transferred, quint32 startTicks)
{
    // A transfer that beat the limit sleeps the difference: 4096 bytes at 1024 per second that
    // took 1000 ms sleeps for 3000 ms.
    const qint64 allowed = minimumTransferMs(transferred, fbps);
    if (allowed > 0) {
        const qint64 took = elapsedTicks(startTicks, ticks());
        if (took < allowed)
            pause(allowed - took);
    }

    // Reports the running total for this direction since opening, not the file position.
    const qint64 position = direction == Direction::Read ? fbytesread : fbyteswritten;
    if (onProgress)
        onProgress(ffilename, position, ffilesize, funiqueId);
    if (onProgressAbort) {
        bool abort = false;
        onProgressAbort(ffilename, position, ffilesize, funiqueId, abort);
        if (abort) {
            // The stream's name in this text is the one its callers and logs have always shown.
            setErrorString(direction == Direction::Read ? QStringLiteral("TKel_filestream: Read aborted by user.")
                                                        : QStringLiteral("TKel_filestream: Write aborted by user."));
            // The bytes are already counted, but -1 makes QIODevice treat the call as failed.
            return -1;
        }
    }
    return transferred;
}

void FileStream::pause(qint64 ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}
