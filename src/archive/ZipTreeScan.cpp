#include "archive/ZipTreeScan.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file or folder by device and inode, as links may reach it under several names.
struct FileId
{
    std::uint32_t deviceMajor;
    std::uint32_t deviceMinor;
    std::uint64_t inode;
    bool operator==(const FileId &) const = default;
};

PosixTime toPosixTime(const statx_timestamp &t)
{
    return {t.tv_sec, t.tv_nsec};
}

class TreeWalker
{
public:
    TreeWalker(const QByteArray &root, const QByteArray &skipFile, const QByteArray &leftOutRootName)
        : m_root(root), m_leftOutRootName(leftOutRootName)
    {
        struct statx info;
        if (!skipFile.isEmpty() && ::statx(AT_FDCWD, skipFile.constData(), 0, STATX_BASIC_STATS, &info) == 0)
            m_skip = fileId(info);
    }

    ZipTreeScan run()
    {
        struct statx info;
        const int rootFd = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0 || ::statx(rootFd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &info) != 0) {
            fail(m_root);
            if (rootFd >= 0)
                ::close(rootFd);
            return std::move(m_scan);
        }
        m_ancestors.push_back(fileId(info));
        walk(rootFd, QByteArray());
        return std::move(m_scan);
    }

private:
    static FileId fileId(const struct statx &info) { return {info.stx_dev_major, info.stx_dev_minor, info.stx_ino}; }

    void fail(const QByteArray &path)
    {
        m_scan.error = QStringLiteral("Can't open folder: %1 (%2)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)), QFile::decodeName(path));
    }

    // A folder or entry below the root that cannot be read stays out of the archive; the rest goes in.
    void skip(const QByteArray &relative)
    {
        m_scan.skipped.push_back({m_root + '/' + relative, QString::fromLocal8Bit(std::strerror(errno))});
    }

    // For the root, the whole scan fails.
    void cannotRead(const QByteArray &prefix)
    {
        if (prefix.isEmpty())
            fail(m_root);
        else
            skip(prefix.chopped(1));
    }

    // Walks the open folder `fd` (closed here); returns how many entries it and its sub-folders added.
    std::size_t walk(int fd, const QByteArray &prefix)
    {
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            cannotRead(prefix);
            ::close(fd);
            return 0;
        }
        const std::size_t before = m_scan.entries.size();
        while (m_scan.error.isEmpty()) {
            errno = 0;
            const dirent *item = ::readdir(dir);
            if (!item) {
                if (errno != 0)
                    cannotRead(prefix);
                break;
            }
            const char *name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (prefix.isEmpty() && !m_leftOutRootName.isEmpty() && m_leftOutRootName == name)
                continue;
            addItem(::dirfd(dir), name, prefix + name);
        }
        ::closedir(dir);
        return m_scan.entries.size() - before;
    }

    void addItem(int parentFd, const char *name, const QByteArray &relative)
    {
        struct statx info;
        if (::statx(parentFd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
            // A dangling or looping link, or an item gone since the folder was read, is nothing to
            // archive; anything else (a folder without search right) is an entry left out.
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                skip(relative);
            return;
        }
        ZipTreeEntry entry;
        entry.size = static_cast<std::int64_t>(info.stx_size);
        entry.mode = info.stx_mode;
        entry.times.modified = toPosixTime(info.stx_mtime);
        entry.times.accessed = toPosixTime(info.stx_atime);
        entry.times.created = (info.stx_mask & STATX_BTIME) ? toPosixTime(info.stx_btime) : entry.times.modified;

        if (S_ISREG(info.stx_mode)) {
            if (m_skip && *m_skip == fileId(info))
                return;
            entry.name = relative;
            m_scan.entries.push_back(std::move(entry));
            return;
        }
        if (!S_ISDIR(info.stx_mode))
            return;
        const FileId id = fileId(info);
        if (std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end())
            return;
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            skip(relative);
            return;
        }
        m_ancestors.push_back(id);
        const std::size_t added = walk(fd, relative + '/');
        m_ancestors.pop_back();
        if (added == 0) {
            entry.name = relative + '/';
            entry.isFolder = true;
            m_scan.entries.push_back(std::move(entry));
        }
    }

    QByteArray m_root;
    QByteArray m_leftOutRootName;
    ZipTreeScan m_scan;
    std::vector<FileId> m_ancestors;
    std::optional<FileId> m_skip; // the archive itself, when it lies inside the tree
};

} // namespace

ZipTreeScan scanZipTree(const QByteArray &root, const QByteArray &skipFile, const QByteArray &leftOutRootName)
{
    return TreeWalker(root, skipFile, leftOutRootName).run();
}
