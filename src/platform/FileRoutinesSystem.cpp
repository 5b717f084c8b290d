/*
 * Maps folder kinds to concrete paths through QStandardPaths and answers questions about the
 * running program and the storage under a path. specialFolderPath resolves a kind and strips
 * trailing delimiters. dataFolderPath builds on it, falls back to Documents for per-user data, and
 * appends an optional subfolder and the program's base name. isLocalDrive judges a path by the
 * file system type of its nearest existing ancestor, and fileVersionNumbers answers only for the
 * running executable.
 */
#include "platform/FileRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

QString withoutTrailingDelimiter(QString path)
{
    // Strips every trailing delimiter but keeps a lone "/", so the root never becomes an empty
    // path.
    while (path.size() > 1 && path.endsWith(PathDelimiter))
        path.chop(1);
    return path;
}

// The first system-wide entry of $XDG_DATA_DIRS ("/usr/local/share" by default).
QString systemDataLocation()
{
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The writable per-user location also appears in the standard list, so the first other entry
    // is taken; the result is empty when there is no other entry.
    for (const QString &location : all) {
        if (location != own)
            return location;
    }
    return {};
}

bool isNetworkFileSystem(const QByteArray &type)
{
    static const QByteArrayList networkTypes = {
        "cifs",      "smb3", "smbfs", "ncpfs",      "ncp",         "afs",         "coda",           "ceph",
        "glusterfs", "9p",   "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.glusterfs", "fuse.ceph",
    };
    // The prefix test covers "nfs" and its numbered variants such as "nfs4"; every other type must
    // match the list exactly.
    return type.startsWith("nfs") || networkTypes.contains(type);
}

} // namespace

QString specialFolderPath(SpecialFolder folder)
{
    QString path;
    switch (folder) {
    case SpecialFolder::Home:
        path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        break;
    case SpecialFolder::Desktop:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case SpecialFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case SpecialFolder::Downloads:
        path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        break;
    case SpecialFolder::Music:
        path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        break;
    case SpecialFolder::Pictures:
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case SpecialFolder::Videos:
        path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        break;
    case SpecialFolder::AppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case SpecialFolder::CommonAppData:
        path = systemDataLocation();
        break;
    case SpecialFolder::Config:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case SpecialFolder::Cache:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        break;
    case SpecialFolder::Temp:
        path = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        break;
    }
    return withoutTrailingDelimiter(path);
}

QString dataFolderPath(const QString &programFile, const QString &subFolder, bool perUser, bool create)
{
    // With perUser false, an empty system location is not replaced by Documents, so the result is
    // empty.
    QString path = specialFolderPath(perUser ? SpecialFolder::AppData : SpecialFolder::CommonAppData);
    if (path.isEmpty() && perUser)
        path = specialFolderPath(SpecialFolder::Documents);
    if (path.isEmpty())
        return {}; // never a folder under the root by accident
    if (!subFolder.isEmpty())
        path += PathDelimiter + subFolder;
    // completeBaseName drops only the last suffix, so "tool.v2.exe" adds "tool.v2".
    if (!programFile.isEmpty())
        path += PathDelimiter + QFileInfo(programFile).completeBaseName();
    // The result of createFolderTree is not checked, so the path is returned whether or not the
    // folder was made.
    if (create)
        createFolderTree(path);
    return path;
}

bool fileVersionNumbers(const QString &file, int &major, int &minor, int &release, int &build)
{
    if (file.isEmpty() || !QCoreApplication::instance())
        return false;
    // Canonical paths resolve links and "..", so another name for the same executable still
    // matches. Any other file gives false and leaves the outputs untouched.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (self.isEmpty() || QFileInfo(file).canonicalFilePath() != self)
        return false;
    major = QUILLSTOW_VERSION_MAJOR;
    minor = QUILLSTOW_VERSION_MINOR;
    release = QUILLSTOW_VERSION_RELEASE;
    build = QUILLSTOW_VERSION_BUILD;
    return true;
}

QString volumeSerial(QChar driveLetter)
{
    Q_UNUSED(driveLetter);
    return {};
}

bool isLocalDrive(const QString &path)
{
    // An empty path means the current folder. The walk climbs to the nearest existing ancestor,
    // because QStorageInfo needs an existing path, and returns false once a path is its own
    // parent.
    QString existing = QFileInfo(path.isEmpty() ? QDir::currentPath() : path).absoluteFilePath();
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return false;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    return storage.isValid() && !isNetworkFileSystem(storage.fileSystemType());
}
