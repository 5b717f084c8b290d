#include "platform/FileRoutines.h"
#include "platform/MountBoundaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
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
    const bool ok = removeEntryAt(parentFd, QFile::encodeName(info.fileName()).constData()) == 0;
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

// relative is the entry's path from where the removal started; left receives the mount points passed over.
int removeEntry(int parentFd, const char *name, std::string &relative, std::vector<std::string> *left)
{
    struct stat st;
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT)
            return 0;
        // A file can be a mount point too (a bind mount of another file).
        const int error = errno;
        if (error != EBUSY || !isMountPoint(parentFd, name))
            return error;
        if (left)
            left->push_back(relative);
        return EXDEV;
    }

    const int fd = openFolderOnSameMount(parentFd, name);
    if (fd < 0) {
        const int error = errno;
        if (error == EXDEV && left)
            left->push_back(relative);
        return error == ENOENT ? 0 : error;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // Names first, removal after: the folder is not changed under a running readdir.
    std::vector<QByteArray> names;
    int result = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            result = errno; // a folder not read to its end is not emptied
            break;
        }
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    for (const QByteArray &child : names) {
        const std::size_t mark = relative.size();
        relative += '/';
        relative += child.constData();
        const int error = removeEntry(::dirfd(dir), child.constData(), relative, left);
        relative.resize(mark);
        // A real failure says more than a mount point left.
        if (error != 0 && (result == 0 || result == EXDEV))
            result = error;
    }
    ::closedir(dir);
    if (result != 0)
        return result;
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

} // namespace

int removeEntryAt(int parentFd, const char *name, std::vector<std::string> *mountPointsLeft)
{
    std::string relative(name);
    return removeEntry(parentFd, name, relative, mountPointsLeft);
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
