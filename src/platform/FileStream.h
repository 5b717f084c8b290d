#pragma once

#include "platform/Clock.h"

#include <QFile>
#include <QString>

#include <functional>

// File modes of FileStream's Flags (the low 16 bits): an access mode combined with a share mode.
inline constexpr quint32 FileModeOpenRead = 0x0000;
inline constexpr quint32 FileModeOpenWrite = 0x0001;
inline constexpr quint32 FileModeOpenReadWrite = 0x0002;
inline constexpr quint32 FileModeShareExclusive = 0x0010;
inline constexpr quint32 FileModeShareDenyWrite = 0x0020;
inline constexpr quint32 FileModeShareDenyNone = 0x0040;
// Creates the file anew, replacing an existing one, opened for reading and writing.
inline constexpr quint32 FileModeCreate = 0xFF00;
// With FileModeCreate: only a new file; an existing name, also a link, fails. The new file is its owner's
// alone (mode 0600), the way to make a private temporary file.
inline constexpr quint32 FileModeCreateNew = 0x0004;

using FileStreamProgress =
    std::function<void(const QString &Filename, qint64 Pos, qint64 Size, const QString &UniqueId)>;
using FileStreamProgressWithAbort =
    std::function<void(const QString &Filename, qint64 Pos, qint64 Size, const QString &UniqueId, bool &AAbort)>;
using FileStreamDestroyed = std::function<void(const QString &Filename, qint64 Pos, qint64 Size, qint64 BytesRead,
                                               qint64 BytesWritten, double Time, const QString &UniqueId)>;

// A file that counts the bytes read and written, reports progress after every read and write, lets a
// handler abort a transfer, can hold the transfer to a byte rate, and reports its totals when it is
// destroyed.
//
// The file is opened unbuffered, so every read() or write() of the caller is one transfer with one
// pair of events. A failed open leaves the stream closed with errorString() set; no event fires then.
// Creating or truncating never goes through a symbolic link: a link at the name fails the open and is
// left as it is, and so is what it points to. A created file is opened through its descriptor, so
// QFile::fileName() is empty then; the name given is still passed to every event.
// An abort makes read() or write() return -1 after the bytes of that call were transferred and
// counted, with errorString() "<class name>: Read aborted by user." (or "Write").
class FileStream : public QFile
{
    Q_OBJECT

public:
    FileStream(const QString &FileName, quint32 Flags, int LimitBaudrate, qint64 ForceFileSize,
               QString *uniqueId = nullptr, const QString &ForceUniqueId = QString(),
               const Clock &clock = SystemClock::instance());
    ~FileStream() override;

    // Milliseconds between two readings of a 32-bit tick counter that may have wrapped in between.
    static quint32 elapsedTicks(quint32 start, quint32 now);
    // How long a transfer of n bytes must at least take at bps bytes per second, in milliseconds.
    static qint64 minimumTransferMs(qint64 n, quint32 bps);

    QString uniqueId() const { return funiqueId; }
    qint64 bytesRead() const { return fbytesread; }
    qint64 bytesWritten() const { return fbyteswritten; }

    FileStreamProgress onProgress;
    FileStreamProgressWithAbort onProgressAbort;
    FileStreamDestroyed onDestroy;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

    // Waits out the rest of a rate-limited transfer; tests replace it to see the wait.
    virtual void pause(qint64 ms);

private:
    enum class Direction
    {
        Read,
        Write
    };

    bool openWithFlags(quint32 flags);
    bool createFile(bool newOnly);
    quint32 ticks() const;
    qint64 afterTransfer(Direction direction, qint64 transferred, quint32 startTicks);

    const Clock &m_clock;
    QString funiqueId;
    quint32 fbps = 0;
    QString ffilename;
    quint32 fstarttime = 0;
    qint64 fbytesread = 0;
    qint64 ffilesize = 0;
    qint64 fbyteswritten = 0;
};
