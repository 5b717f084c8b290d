/*
 * Answers questions about single paths on a POSIX system and changes them: whether folders exist,
 * the size and time of a file or of a wildcard's first match, creating chains of folders, setting
 * modification times and making temporary files. Lookups go through stat. Size and time queries go
 * through firstMatch, so a wildcard name reports its first matching entry. attributesFromMode
 * turns a mode into the attribute bits the listing code writes.
 */
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows links, so folderExists treats a link to a folder as a folder.
bool statPath(const QString &path, struct stat &st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The entry a directory search for the path finds first: the path itself, or, when its last component
// holds wildcards, the first entry of its folder that matches them (case ignored).
bool firstMatch(const QString &path, struct stat &st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) == 0 || ::lstat(native.constData(), &st) == 0)
        return true; // a dangling link is still an entry
    const qsizetype slash = path.lastIndexOf(PathDelimiter);
    const QString mask = path.mid(slash + 1);
    if (!mask.contains(u'*') && !mask.contains(u'?'))
        return false;
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        // A match that cannot be stat-ed, such as a dangling link, is passed over and the search
        // goes on.
        if (maskMatchesText(mask, name, true) && ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool makeFolder(const QString &path)
{
    // The process umask reduces the 0777 mode.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    // "Already exists" only counts when what exists is a folder.
    return errno == EEXIST && folderExists(path);
}

} // namespace

// A folder gets the directory bit and a regular file the archive bit; other kinds get neither.
// Read-only means the owner has no write permission, whoever is running.
std::uint32_t attributesFromMode(mode_t mode, bool nameStartsWithDot)
{
    std::uint32_t attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FileAttributeDirectory;
    else if (S_ISREG(mode))
        attributes |= FileAttributeArchive;
    if ((mode & S_IWUSR) == 0)
        attributes |= FileAttributeReadOnly;
    if (nameStartsWithDot)
        attributes |= FileAttributeHidden;
    return attributes;
}

bool folderExists(const QString &path)
{
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

QString longPathForm(const QString &path)
{
    return path;
}

bool createFolderTree(const QString &path)
{
    QString target = path;
    // Dropping one trailing delimiter makes "/a/b/" and "/a/b" behave alike; a lone "/" is kept.
    if (target.size() > 1 && target.endsWith(PathDelimiter))
        target.chop(1);
    if (target.isEmpty())
        return false;
    if (folderExists(target))
        return true;

    // Walk back to the nearest existing folder; the components on the way are created head first.
    QStringList stack;
    QString head = target;
    // For "/a/b/c" with only "/a" present, the stack becomes "c", "b", "/a". The reverse walk then
    // makes "/a/" (it exists, which is accepted), then "/a/b/" and "/a/b/c/".
    for (;;) {
        const qsizetype at = head.lastIndexOf(PathDelimiter);
        if (at < 0)
            break; // the first component of a relative path
        stack.append(head.mid(at + 1));
        head = head.left(at);
        if (head.isEmpty()) {
            head = PathDelimiter;
            break;
        }
        if (folderExists(head))
            break;
    }
    stack.append(head);

    QString accumulated;
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        accumulated += stack[i];
        if (!accumulated.endsWith(PathDelimiter))
            accumulated += PathDelimiter;
        // The root alone is never created. The first element is usually a folder that already
        // exists, and makeFolder accepts it through its EEXIST branch.
        if (accumulated != u"/" && !makeFolder(accumulated))
            return false;
    }
    return folderExists(target);
}

// -1 means nothing was found, and a folder gives 0, so a 0 alone does not prove a file is empty.
std::int64_t fileSize64(const QString &path)
{
    struct stat st;
    if (!firstMatch(path, st))
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : std::int64_t(st.st_size);
}

double fileTimeStamp(const QString &path)
{
    struct stat st;
    if (!firstMatch(path, st))
        return 0;
    return fileTimeToDays(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool setFileTimeStamp(const QString &path, double localDays)
{
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    if (path.isEmpty() || !daysToFileTime(localDays, seconds, nanoseconds))
        return false;
    // Opened for writing, as changing a file's time is a change to the file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // UTIME_OMIT leaves the access time as it is; only the modification time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long(nanoseconds)}};
    const bool ok = ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

QString newTempFile()
{
    const QString dir = QDir::tempPath();
    // mkstemps fills in the six X characters and keeps the last four characters, ".tmp", as the
    // suffix. The file is created empty and closed, and only its name is returned; failure gives
    // an empty string.
    QByteArray pattern = QFile::encodeName(ensureTrailingChar(dir, PathDelimiter) + QStringLiteral("~XXXXXX.tmp"));
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(pattern);
}

QString universalName(const QString &path)
{
    return path;
}
