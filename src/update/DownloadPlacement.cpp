/*
 * Stages a download in a hidden, randomly named file next to its target, then moves it over the
 * target with one rename once the caller is done with it. createTemporaryBeside comes first and
 * placeDownload last, while freeSpaceFor lets a caller refuse a size before any byte is written.
 */
#include "update/DownloadPlacement.h"

#include "platform/FileStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr quint32 TemporaryFileMode =
    FileModeCreate | FileModeCreateNew | FileModeShareExclusive | FileModeOpenReadWrite;
constexpr int NameAttempts = 16;

QString randomSuffix()
{
    // The size excludes the closing NUL, so each character is drawn from the 62 letters and
    // digits; eight of them give 62^8 possible names.
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(Letters[QRandomGenerator::system()->bounded(int(sizeof(Letters) - 1))]);
    return suffix;
}

} // namespace

std::unique_ptr<FileStream> createTemporaryBeside(const QString &target, qint64 forcedSize, QString &temporaryFile,
                                                  QString &error)
{
    const QFileInfo info(target);
    const QString prefix = info.path() + QStringLiteral("/.") + info.fileName() + u'.';
    // Up to 16 names are tried; error keeps the reason of the last failed open, and null is
    // returned when every attempt fails.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString candidate = prefix + randomSuffix() + QStringLiteral(".part");
        auto stream = std::make_unique<FileStream>(candidate, TemporaryFileMode, 0, forcedSize);
        if (stream->isOpen()) {
            temporaryFile = candidate;
            return stream;
        }
        error = stream->errorString();
        // Only a name that is taken is worth another try.
        if (!QFileInfo(candidate).isSymLink() && !QFileInfo::exists(candidate))
            break;
    }
    return nullptr;
}

bool placeDownload(const QString &temporaryFile, const QString &target, QString &error)
{
    if (std::rename(QFile::encodeName(temporaryFile).constData(), QFile::encodeName(target).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

qint64 freeSpaceFor(const QString &folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Climbs to the nearest folder that exists: for /a/b/new/sub with only /a/b present, /a/b is
    // measured. Reaching the root without finding a folder gives -1.
    while (!QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return -1;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}
