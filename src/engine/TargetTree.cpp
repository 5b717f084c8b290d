/*
 * Opens an item's backup folder once and keeps its descriptor in a shared FolderHandle that later
 * calls reuse. The folder is opened by its configured path, or, for a named item or a subtree, as
 * a child entry that is never reached through a link. openFolder, makeFolders, status and remove
 * all start from rootFd and reach deeper folders relative to that descriptor, not by path.
 * makeFolders creates missing steps one at a time with mode 0700 and reports each new folder
 * through the made callback. obstacleOnTheWay asks the parent subtree first, then walks a relative
 * path step by step to name the first link or mount point.
 */
#include "engine/TargetTree.h"

#include "platform/FileRoutines.h"
#include "platform/MountBoundaries.h"
#include "engine/TimeGranularity.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <string>

namespace {

// O_NOFOLLOW makes the open fail when the last component is a symbolic link, and O_DIRECTORY makes
// it fail with ENOTDIR on a file, so such an entry is refused rather than followed.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The item folder, one step below the target folder, never through a link; it may be a mount point of its
// own (a disk given to the backup), while nothing below it may.
int openChild(int parentFd, const std::string &name)
{
    int fd;
    // Retries only when a signal interrupted the call; any other failure leaves errno for the
    // caller, which reads ENOENT to decide whether to make the folder.
    do {
        fd = ::openat(parentFd, name.c_str(), FolderFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// A negative fd yields a closed handle with no Folder, so a failed open never reaches the
// destructor's close.
FolderHandle::FolderHandle(int fd) : m_folder(fd >= 0 ? std::make_shared<const Folder>(fd) : nullptr) {}

// Runs when the last FolderHandle sharing this Folder is gone, so the descriptor stays open while
// any copy is in use.
FolderHandle::Folder::~Folder()
{
    ::close(fd);
}

void FolderHandle::examine() const
{
    // Inode 0 means "not asked yet"; a failed fstat leaves it 0, so the next call asks again.
    if (m_folder->inode.load(std::memory_order_acquire) != 0)
        return;
    struct stat st;
    if (::fstat(m_folder->fd, &st) == 0) {
        m_folder->group.store(st.st_gid, std::memory_order_relaxed);
        // The release store after the group store pairs with the acquire loads of the inode, so a
        // thread that sees a nonzero inode also sees the group.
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
    // Relaxed is enough: examine either stored the group itself or saw a nonzero inode with
    // acquire, which orders this read after the group store.
    return m_folder->group.load(std::memory_order_relaxed);
}

int folderEntryNames(const FolderHandle &folder, std::vector<std::string> &names)
{
    names.clear();
    // A descriptor of its own: the stream closes it, and the handle's stays open.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When openat failed, fdopendir is skipped and errno still holds openat's error.
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        // The descriptor is not owned by a stream yet, so it is closed here rather than by
        // closedir.
        if (fd >= 0)
            ::close(fd);
        return error;
    }
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on error; clearing errno first tells them
        // apart, and 0 means the whole folder was read.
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
    // With no slash the parent is empty, which openFolder takes as the item folder itself.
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
    // An empty name keeps the folder as it is, so a tree with no item name gets the target folder
    // itself.
    if (name.isEmpty())
        return folder;
    // Avoids a doubled slash: "/backup/" or "/backup" with "x" both give "/backup/x".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

int openConfigured(const QByteArray &folder, bool make)
{
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only a missing path with make set creates the whole chain, and the open is then tried once
    // more.
    if (fd < 0 && errno == ENOENT && make && createFolderTree(QFile::decodeName(folder)))
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

} // namespace

// m_itemName stays empty, which rootFd and itemFolderIsLink read as the user's own configured
// folder.
TargetTree::TargetTree(const QByteArray &itemFolder) : m_targetFolder(itemFolder), m_itemFolder(itemFolder) {}

TargetTree::TargetTree(const QByteArray &targetFolder, const QByteArray &itemName)
    : m_targetFolder(targetFolder), m_itemName(itemName), m_itemFolder(joined(targetFolder, itemName))
{
}

TargetTree TargetTree::subtree(const QByteArray &name) const
{
    TargetTree tree(m_itemFolder, name);
    // The parent is a copy: a root already open is shared through its handle, while one opened
    // later stays with the tree that opened it.
    tree.m_parent = std::make_shared<const TargetTree>(*this);
    return tree;
}

bool TargetTree::itemFolderIsLink() const
{
    if (m_itemName.isEmpty())
        return false;
    struct stat st;
    // A subtree asks its parent for lstat of its entry, so the check goes through the parent's
    // descriptor, not the path.
    if (m_parent)
        return m_parent->status(m_itemName.toStdString(), st) == 0 && S_ISLNK(st.st_mode);
    return ::lstat(m_itemFolder.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

int TargetTree::rootFd(bool make, int &error, bool *created, const FolderMadeFn &made) const
{
    // The root is opened once and kept; later calls return the same descriptor whatever make says.
    if (m_root.isOpen())
        return m_root.fd();
    if (m_parent) {
        const std::string name = m_itemName.toStdString();
        FolderHandle folder = make ? m_parent->makeFolders(name, error, created) : m_parent->openFolder(name, error);
        if (!folder.isOpen())
            return -1;
        // The parent's makeFolders gets no callback; when it made anything, the callback is called
        // once, for this root, with relative "".
        if (created && *created && made)
            made(folder.fd(), {});
        m_root = std::move(folder);
        return m_root.fd();
    }
    int fd = -1;
    if (m_itemName.isEmpty()) {
        fd = openConfigured(m_targetFolder, make);
    } else {
        // The target folder is only a stepping stone: its descriptor is closed once the child has
        // been tried.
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
            // close may change errno, so it is saved and restored for the fd < 0 check below.
            const int openError = errno;
            ::close(parent);
            errno = openError;
        }
    }
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // Only success is cached; a failure leaves m_root closed, so the next call tries again.
    m_root = FolderHandle(fd);
    return m_root.fd();
}

FolderHandle TargetTree::openFolder(std::string_view relative, int &error) const
{
    const int root = rootFd(false, error);
    if (root < 0)
        return {};
    const int fd = openFolderBeneath(root, relative);
    // error is reset on success, since rootFd leaves it untouched when it succeeds.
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
    // An existing folder, or any failure other than ENOENT, returns at once without making
    // anything.
    FolderHandle folder = openFolder(relative, error);
    if (folder.isOpen() || error != ENOENT)
        return folder;

    // A duplicate, so the loop can close each step's descriptor, the first included, without
    // closing m_root's.
    int current = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    const std::string_view whole = relative;
    while (current >= 0 && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        int next = openFolderOnSameMount(current, name.c_str());
        if (next < 0 && errno == ENOENT) {
            // Private until the caller has given it its source folder's mode.
            const bool madeHere = ::mkdirat(current, name.c_str(), 0700) == 0;
            // EEXIST means the name appeared after the failed open; the open that follows decides
            // whether it is a usable folder.
            if (!madeHere && errno != EEXIST) {
                error = errno;
                ::close(current);
                return {};
            }
            next = openFolderOnSameMount(current, name.c_str());
            if (madeHere && next >= 0) {
                if (created)
                    *created = true;
                if (made)
                    made(next, whole.substr(0, whole.size() - relative.size() - (relative.empty() ? 0 : 1)));
            }
        }
        // A failed step sets current to -1, which ends the loop and returns a closed handle with
        // error set.
        error = next < 0 ? errno : 0;
        ::close(current);
        current = next;
    }
    return FolderHandle(current);
}

std::optional<TargetTree::Obstacle> TargetTree::obstacleOnTheWay(std::string_view relative) const
{
    if (m_parent) {
        // The subtree's own folder must be a folder of its parent's mount.
        if (std::optional<Obstacle> above = m_parent->obstacleOnTheWay(m_itemName.toStdString()))
            return above;
    } else if (itemFolderIsLink()) {
        return Obstacle{Obstacle::Kind::Link, m_itemFolder};
    }
    // find looks from end + 1, so each pass adds one step: for "a/b", first "a", then the whole of
    // "a/b" once find gives npos.
    for (std::size_t end = 0; end != std::string_view::npos && !relative.empty();) {
        end = relative.find('/', end + 1);
        const std::string_view step = relative.substr(0, end);
        int error = 0;
        const FolderHandle parent = openFolder(parentOf(step), error);
        const std::string name(nameOf(step));
        struct stat st;
        // A step that cannot be opened or examined ends the walk with no obstacle reported.
        if (!parent.isOpen() || ::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        const QByteArray path = joined(m_itemFolder, QByteArray(step.data(), static_cast<qsizetype>(step.size())));
        if (S_ISLNK(st.st_mode))
            return Obstacle{Obstacle::Kind::Link, path};
        // A plain file is neither a link nor a mount point, so nothing is reported.
        if (!S_ISDIR(st.st_mode))
            return std::nullopt;
        if (isMountPoint(parent.fd(), name.c_str()))
            return Obstacle{Obstacle::Kind::MountPoint, path};
    }
    return std::nullopt;
}

QString obstacleText(const TargetTree::Obstacle &obstacle, const QString &where)
{
    const QString path = QFile::decodeName(obstacle.path) + where;
    return obstacle.kind == TargetTree::Obstacle::Kind::Link
               ? path + QStringLiteral(" is a link, not a folder")
               : path + QStringLiteral(" is a mount point: another file system is mounted there");
}

int TargetTree::remove(std::string_view relative, std::vector<std::string> *mountPointsLeft) const
{
    int error = 0;
    const FolderHandle parent = openFolder(parentOf(relative), error);
    if (!parent.isOpen())
        return error == ENOTDIR ? ENOENT : error;
    const std::string name(nameOf(relative));
    struct stat st;
    if (::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOTDIR ? ENOENT : errno;
    std::vector<std::string> left;
    const int result = removeEntryAt(parent.fd(), name.c_str(), &left);
    if (mountPointsLeft) {
        const std::string_view folder = parentOf(relative);
        for (const std::string &point : left)
            mountPointsLeft->push_back(folder.empty() ? point : std::string(folder) + '/' + point);
    }
    return result;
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
    // 0 means "not learnt yet"; a missing root caches 1, so later calls do not probe even after
    // the folder is made.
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
    // A missing item folder has nothing to flush, so ENOENT counts as success.
    if (root < 0)
        return error == ENOENT ? 0 : error;
    return ::syncfs(root) == 0 ? 0 : errno;
}
