#include "engine/TargetTree.h"

#include "platform/FileRoutines.h"
#include "engine/TimeGranularity.h"

#include <QFile>

#include <dirent.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One step down, never through a link.
int openChild(int parentFd, const std::string &name)
{
    int fd;
    do {
        fd = ::openat(parentFd, name.c_str(), FolderFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Walks the components one by one: for kernels without openat2.
int openBeneathByWalking(int rootFd, std::string_view relative)
{
    int current = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    while (current >= 0 && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        const int next = openChild(current, name);
        const int error = errno;
        ::close(current);
        current = next;
        errno = error;
    }
    return current;
}

int openBeneath(int rootFd, std::string_view relative)
{
    if (relative.empty())
        return ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    static std::atomic<bool> haveOpenat2 = true;
    if (haveOpenat2) {
        open_how how = {};
        how.flags = FolderFlags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const std::string path(relative);
        long fd;
        do {
            fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
        } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<int>(fd);
        haveOpenat2 = false; // filtered or too old a kernel: walk instead
    }
    return openBeneathByWalking(rootFd, relative);
}

} // namespace

FolderHandle::FolderHandle(int fd) : m_folder(fd >= 0 ? std::make_shared<const Folder>(fd) : nullptr) {}

FolderHandle::Folder::~Folder()
{
    ::close(fd);
}

void FolderHandle::examine() const
{
    if (m_folder->inode.load(std::memory_order_acquire) != 0)
        return;
    struct stat st;
    if (::fstat(m_folder->fd, &st) == 0) {
        m_folder->group.store(st.st_gid, std::memory_order_relaxed);
        m_folder->inode.store(st.st_ino, std::memory_order_release);
    }
}

ino_t FolderHandle::inode() const
{
    if (!m_folder)
        return 0;
    examine();
    return m_folder->inode.load(std::memory_order_acquire);
}

gid_t FolderHandle::group() const
{
    if (!m_folder)
        return static_cast<gid_t>(-1);
    examine();
    return m_folder->group.load(std::memory_order_relaxed);
}

int folderEntryNames(const FolderHandle &folder, std::vector<std::string> &names)
{
    names.clear();
    // A descriptor of its own: the stream closes it, and the handle's stays open.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return error;
}

std::string_view parentOf(std::string_view relative)
{
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

std::string_view nameOf(std::string_view relative)
{
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

namespace {

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    if (name.isEmpty())
        return folder;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

int openConfigured(const QByteArray &folder, bool make)
{
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make && createFolderTree(QFile::decodeName(folder)))
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

} // namespace

TargetTree::TargetTree(const QByteArray &itemFolder) : m_targetFolder(itemFolder), m_itemFolder(itemFolder) {}

TargetTree::TargetTree(const QByteArray &targetFolder, const QByteArray &itemName)
    : m_targetFolder(targetFolder), m_itemName(itemName), m_itemFolder(joined(targetFolder, itemName))
{
}

bool TargetTree::itemFolderIsLink() const
{
    if (m_itemName.isEmpty())
        return false;
    struct stat st;
    return ::lstat(m_itemFolder.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

int TargetTree::rootFd(bool make, int &error, bool *created, const FolderMadeFn &made) const
{
    if (m_root.isOpen())
        return m_root.fd();
    int fd = -1;
    if (m_itemName.isEmpty()) {
        fd = openConfigured(m_targetFolder, make);
    } else {
        const int parent = openConfigured(m_targetFolder, make);
        if (parent >= 0) {
            const std::string name = m_itemName.toStdString();
            fd = openChild(parent, name);
            // Made private first; its source folder's mode follows before anything is placed in it.
            if (fd < 0 && errno == ENOENT && make && ::mkdirat(parent, name.c_str(), 0700) == 0) {
                fd = openChild(parent, name);
                if (fd >= 0) {
                    if (created)
                        *created = true;
                    if (made)
                        made(fd, {});
                }
            }
            const int openError = errno;
            ::close(parent);
            errno = openError;
        }
    }
    if (fd < 0) {
        error = errno;
        return -1;
    }
    m_root = FolderHandle(fd);
    return m_root.fd();
}

FolderHandle TargetTree::openFolder(std::string_view relative, int &error) const
{
    const int root = rootFd(false, error);
    if (root < 0)
        return {};
    const int fd = openBeneath(root, relative);
    error = fd < 0 ? errno : 0;
    return FolderHandle(fd);
}

FolderHandle TargetTree::makeFolders(std::string_view relative, int &error, bool *created,
                                     const FolderMadeFn &made) const
{
    if (created)
        *created = false;
    const int root = rootFd(true, error, created, made);
    if (root < 0)
        return {};
    FolderHandle folder = openFolder(relative, error);
    if (folder.isOpen() || error != ENOENT)
        return folder;

    int current = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    const std::string_view whole = relative;
    while (current >= 0 && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        int next = openChild(current, name);
        if (next < 0 && errno == ENOENT) {
            // Private until the caller has given it its source folder's mode.
            const bool madeHere = ::mkdirat(current, name.c_str(), 0700) == 0;
            if (!madeHere && errno != EEXIST) {
                error = errno;
                ::close(current);
                return {};
            }
            next = openChild(current, name);
            if (madeHere && next >= 0) {
                if (created)
                    *created = true;
                if (made)
                    made(next, whole.substr(0, whole.size() - relative.size() - (relative.empty() ? 0 : 1)));
            }
        }
        error = next < 0 ? errno : 0;
        ::close(current);
        current = next;
    }
    return FolderHandle(current);
}

std::optional<std::string> TargetTree::linkOnTheWay(std::string_view relative) const
{
    if (itemFolderIsLink())
        return std::string();
    for (std::size_t end = 0; end != std::string_view::npos && !relative.empty();) {
        end = relative.find('/', end + 1);
        const std::string_view step = relative.substr(0, end);
        struct stat st;
        if (status(step, st) != 0)
            return std::nullopt;
        if (S_ISLNK(st.st_mode))
            return std::string(step);
        if (!S_ISDIR(st.st_mode))
            return std::nullopt;
    }
    return std::nullopt;
}

int TargetTree::remove(std::string_view relative) const
{
    int error = 0;
    const FolderHandle parent = openFolder(parentOf(relative), error);
    if (!parent.isOpen())
        return error == ENOTDIR ? ENOENT : error;
    const std::string name(nameOf(relative));
    struct stat st;
    if (::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOTDIR ? ENOENT : errno;
    if (removeEntryAt(parent.fd(), name.c_str()))
        return 0;
    return errno != 0 ? errno : EIO;
}

int TargetTree::status(std::string_view relative, struct stat &st) const
{
    int error = 0;
    const FolderHandle parent = openFolder(parentOf(relative), error);
    if (!parent.isOpen())
        return error;
    const std::string name(nameOf(relative));
    return ::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

std::int64_t TargetTree::timeGranularityNs() const
{
    if (m_timeGranularityNs == 0) {
        int error = 0;
        const int root = rootFd(false, error);
        m_timeGranularityNs = root >= 0 ? fileSystemTimeGranularity(m_root) : 1;
    }
    return m_timeGranularityNs;
}

int TargetTree::syncFileSystem() const
{
    int error = 0;
    const int root = rootFd(false, error);
    if (root < 0)
        return error == ENOENT ? 0 : error;
    return ::syncfs(root) == 0 ? 0 : errno;
}
