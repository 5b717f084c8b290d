/*
 * Opens an archive folder once as a descriptor, and does all later listing, lstat and unlinking
 * relative to that descriptor, so a link swapped into the path afterwards is not followed. The
 * constructor splits the path into parent and last part, opens the parent, then lets
 * openFolderEntry open the last part either as a folder or through an allowed link. Failures are
 * kept as text for error(), while the per-entry calls return errno values.
 */
#include "archive/ArchiveFolder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

QString cannotOpen(int error, const QString &path)
{
    return QStringLiteral("Can't open folder: %1 (%2)").arg(QString::fromLocal8Bit(std::strerror(error)), path);
}

// Opens the entry `name` of the folder parentFd as a folder, itself or through a link of the user's own
// or of root. -1 on failure: errno set, or `refused` for another user's link.
int openFolderEntry(int parentFd, const char *name, bool &refused)
{
    // O_PATH with O_NOFOLLOW opens a link as itself, so the fstat below sees the link and not its
    // target.
    const int entry = ::openat(parentFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0)
        return -1;
    int fd = -1;
    struct stat st;
    const bool examined = ::fstat(entry, &st) == 0;
    if (examined && !S_ISLNK(st.st_mode)) {
        // Reopens the entry as a readable folder; an entry that is not a folder fails here with
        // errno set.
        fd = ::openat(entry, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else if (examined && st.st_uid != ::geteuid() && st.st_uid != 0) {
        refused = true;
    } else if (examined) {
        // Where that very link points, read from it rather than by name again: a link put in its place
        // after the check must not be followed.
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(entry, "", target, sizeof target - 1);
        if (length >= 0) {
            target[length] = '\0';
            // A relative target is resolved from parentFd, as the link itself would be; an
            // absolute target ignores parentFd.
            fd = ::openat(parentFd, target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    // errno is kept so that close cannot overwrite the reason the caller reports.
    const int error = errno;
    ::close(entry);
    errno = error;
    return fd;
}

} // namespace

ArchiveFolder::ArchiveFolder(const QString &path) : m_path(path)
{
    // Strips trailing slashes but keeps a lone "/": "/data//" becomes "/data". Only an empty path
    // is still empty afterwards.
    while (m_path.size() > 1 && m_path.endsWith(u'/'))
        m_path.chop(1);
    if (m_path.isEmpty()) {
        m_error = cannotOpen(ENOENT, path);
        return;
    }
    const QByteArray native = QFile::encodeName(m_path);
    const qsizetype slash = native.lastIndexOf('/');
    // "/data" gives parent "/" and name "data"; "data" gives parent "." and name "data".
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    const QByteArray name = slash < 0 ? native : native.mid(slash + 1);
    if (name.isEmpty()) { // the root folder
        m_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            m_error = cannotOpen(errno, m_path);
        return;
    }

    const int parentFd = ::open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool refused = false;
    m_fd = parentFd < 0 ? -1 : openFolderEntry(parentFd, name.constData(), refused);
    const int error = errno;
    if (parentFd >= 0)
        ::close(parentFd);
    if (refused)
        m_error = QStringLiteral("%1 is a link owned by another user").arg(m_path);
    else if (m_fd < 0)
        m_error = cannotOpen(error, m_path);
}

ArchiveFolder::~ArchiveFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString ArchiveFolder::pathOf(const QByteArray &name) const
{
    // The root's own path is dropped, so "/" with entry "x" gives "/x" rather than "//x".
    return (m_path == u"/" ? QString() : m_path) + u'/' + QFile::decodeName(name);
}

bool ArchiveFolder::entryNames(std::vector<QByteArray> &names)
{
    // The duplicate is handed to fdopendir, so closedir leaves m_fd open.
    const int fd = ::dup(m_fd);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        m_error = cannotOpen(errno, m_path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The copy shares the reading position with the folder's own descriptor.
    ::rewinddir(dir);
    // errno is cleared before each readdir, so a null return can be told apart: the end of the
    // folder leaves 0, a read error sets it. Names are appended to whatever names already holds.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        m_error = cannotOpen(error, m_path);
        return false;
    }
    return true;
}

int ArchiveFolder::status(const QByteArray &name, struct stat &st) const
{
    return ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int ArchiveFolder::removeFile(const QByteArray &name) const
{
    return ::unlinkat(m_fd, name.constData(), 0) == 0 ? 0 : errno;
}

void splitArchivePath(const QString &archivePath, QString &folder, QByteArray &fileName)
{
    const qsizetype slash = archivePath.lastIndexOf(u'/');
    // "a.zip" gives folder "."; "/a.zip" gives "/". With no slash, mid(0) keeps the whole path as
    // the file name.
    folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : archivePath.left(slash);
    fileName = QFile::encodeName(archivePath.mid(slash + 1));
}
