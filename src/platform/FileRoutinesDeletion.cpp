#include "platform/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool removeForGood(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (info.fileName().isEmpty())
        return false; // the root folder
    const int parentFd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const bool ok = removeEntryAt(parentFd, QFile::encodeName(info.fileName()).constData());
    ::close(parentFd);
    return ok;
}

// The trash folders a file of this volume may go to: the home trash and the volume's own ones.
QStringList trashFilesFolders(const QString &dataHome, const QString &originalFolder)
{
    const QString uid = QString::number(::getuid());
    QStringList folders{QDir(dataHome).absoluteFilePath(QStringLiteral("Trash/files"))};
    const QStorageInfo storage(originalFolder);
    if (storage.isValid()) {
        const QDir root(storage.rootPath());
        folders << root.absoluteFilePath(QStringLiteral(".Trash/") + uid + QStringLiteral("/files"))
                << root.absoluteFilePath(QStringLiteral(".Trash-") + uid + QStringLiteral("/files"));
    }
    for (QString &folder : folders)
        folder = QDir::cleanPath(folder);
    return folders;
}

bool moveToTrash(const QString &path)
{
    // Without the data folder Qt 6.4 "trashes" into ./files of the working folder and reports success.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QString originalFolder = QFileInfo(path).absolutePath();
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed))
        return false;
    const QFileInfo landed(trashed);
    if (trashFilesFolders(dataHome, originalFolder).contains(QDir::cleanPath(landed.absolutePath())))
        return true;
    // Somewhere else: put it back and drop the stray information file.
    const QString trashRoot = QFileInfo(landed.absolutePath()).absolutePath();
    QFile::rename(trashed, path);
    QFile::remove(trashRoot + QStringLiteral("/info/") + landed.fileName() + QStringLiteral(".trashinfo"));
    return false;
}

bool isFileEntry(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

bool removeEntryAt(int parentFd, const char *name)
{
    struct stat st;
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;

    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Names first, removal after: the folder is not changed under a running readdir.
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    bool ok = true;
    for (const QByteArray &child : names)
        ok = removeEntryAt(::dirfd(dir), child.constData()) && ok;
    ::closedir(dir);
    return ok && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

bool shellDeleteFolder(const QString &folder, bool showProgress, bool askConfirmation, bool allowUndo)
{
    // The core library shows no progress and asks nothing: callers that want that ask before calling.
    Q_UNUSED(showProgress);
    Q_UNUSED(askConfirmation);
    if (!folderExists(folder))
        return false;
    return allowUndo ? moveToTrash(folder) : removeForGood(folder);
}

bool shellDeleteFile(const QString &file, bool showProgress, bool askConfirmation, bool allowUndo)
{
    Q_UNUSED(showProgress);
    Q_UNUSED(askConfirmation);
    if (!isFileEntry(file))
        return false;
    return allowUndo ? moveToTrash(file) : removeForGood(file);
}
