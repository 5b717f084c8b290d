/*
 * Wraps QTemporaryDir with helpers that create files and folders under it by relative path, plus
 * free functions to read a file back and to read its mode bits.
 */
#include "TempDir.h"

#include "platform/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillstow-test-XXXXXX"))
{
}

TempDir::~TempDir()
{
    const QFileInfo folder(m_dir.path());
    // Opens the parent folder and removes the temporary folder by its own name relative to that
    // descriptor; if the parent cannot be opened, nothing is removed here.
    const int parent = ::open(QFile::encodeName(folder.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        removeEntryAt(parent, QFile::encodeName(folder.fileName()).constData());
        ::close(parent);
    }
}

QString TempDir::path() const
{
    return m_dir.path();
}

QString TempDir::filePath(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString TempDir::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString full = filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return full;
}

QString TempDir::makeDir(const QString &relative) const
{
    const QString full = filePath(relative);
    QDir().mkpath(full);
    return full;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int permissionBits(const QString &path)
{
    struct stat info = {};
    // Masks st_mode to the permission, setuid, setgid and sticky bits, so a plain file with mode
    // 0100644 gives 0644. lstat makes a symlink report its own bits.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
