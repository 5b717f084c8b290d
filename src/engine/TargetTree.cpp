#include "engine/TargetTree.h"

#include "components/Kel_files.h"

#include <QFile>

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

void closeFd(const int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    delete fd;
}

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

FolderHandle::FolderHandle(int fd) : m_fd(fd >= 0 ? std::shared_ptr<const int>(new int(fd), closeFd) : nullptr) {}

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

TargetTree::TargetTree(const QByteArray &itemFolder) : m_itemFolder(itemFolder) {}

int TargetTree::rootFd(bool make, int &error) const
{
    if (!m_root.isOpen()) {
        int fd = ::open(m_itemFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && make && CreateFolderTree(QFile::decodeName(m_itemFolder)))
            fd = ::open(m_itemFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        m_root = FolderHandle(fd);
    }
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

FolderHandle TargetTree::makeFolders(std::string_view relative, int &error, bool *created) const
{
    if (created)
        *created = false;
    const bool rootExisted = m_root.isOpen() || ::access(m_itemFolder.constData(), F_OK) == 0;
    const int root = rootFd(true, error);
    if (root < 0)
        return {};
    if (created && !rootExisted)
        *created = true;
    FolderHandle folder = openFolder(relative, error);
    if (folder.isOpen() || error != ENOENT)
        return folder;

    int current = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    while (current >= 0 && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        int next = openChild(current, name);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(current, name.c_str(), 0777) == 0) {
                if (created)
                    *created = true;
            } else if (errno != EEXIST) {
                next = -1;
                error = errno;
                ::close(current);
                return {};
            }
            next = openChild(current, name);
        }
        error = next < 0 ? errno : 0;
        ::close(current);
        current = next;
    }
    return FolderHandle(current);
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
    if (RemoveEntryAt(parent.fd(), name.c_str()))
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

int TargetTree::syncFileSystem() const
{
    int error = 0;
    const int root = rootFd(false, error);
    if (root < 0)
        return error == ENOENT ? 0 : error;
    return ::syncfs(root) == 0 ? 0 : errno;
}
