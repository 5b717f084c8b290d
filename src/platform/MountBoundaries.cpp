/*
 * Opens folders so that a path cannot leave the mount it starts on, and finds mount points at or
 * below a folder. Opening first tries openat2 with RESOLVE_NO_XDEV; once that call proves missing,
 * a process-wide flag switches every later call to opening each step by hand with openat and
 * comparing it with its parent through statx. mountPointInside reads the folder's path from
 * /proc/self/fd and matches it against /proc/self/mountinfo. When either cannot be read, it walks
 * the folder tree on the same mount until a step fails with EXDEV.
 */
#include "platform/MountBoundaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// With O_NOFOLLOW and O_DIRECTORY, a link or a non-folder at the name fails the open instead of
// being followed or opened.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Filtered (containers) or too old a kernel: every call then walks and compares mounts by hand.
std::atomic<bool> haveOpenat2 = true;

// openat2 beneath rootFd, without links and across no mount; nothing when the call is not available here.
std::optional<int> openWithoutCrossing(int rootFd, const char *path)
{
    if (!haveOpenat2)
        return std::nullopt;
    // The mode stays zero because O_CREAT is not among the flags, and openat2 rejects a nonzero
    // mode then.
    open_how how = {};
    how.flags = FolderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    long fd;
    // EAGAIN, which openat2 can report when a rename or mount races a scoped lookup, is retried
    // like EINTR.
    do {
        fd = ::syscall(SYS_openat2, rootFd, path, &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    // Other failures, such as EXDEV for a crossing or ELOOP for a link, return -1 with errno kept.
    // Only ENOSYS and EPERM (a seccomp filter) switch the by-hand path on, for this call too.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    haveOpenat2 = false;
    return std::nullopt;
}

struct MountOf
{
    std::uint64_t id = 0;
    bool idKnown = false;
    dev_t device = 0;
    bool mountRoot = false;
};

bool mountOf(int dirFd, const char *path, int flags, MountOf &mount)
{
    struct statx stx;
    if (::statx(dirFd, path, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &stx) != 0)
        return false;
    // A link counts as failure, so a link never stands in for a folder's mount.
    if (S_ISLNK(stx.stx_mode))
        return false;
    // Kernels that do not fill STATX_MNT_ID leave the id unknown; sameMount then falls back to
    // devices.
    mount.idKnown = (stx.stx_mask & STATX_MNT_ID) != 0;
    mount.id = stx.stx_mnt_id;
    mount.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    // True only when the kernel reports the attribute as supported and set.
    mount.mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

bool sameMount(const MountOf &a, const MountOf &b)
{
    // Only the mount id separates a bind mount of the same file system, which shares its device.
    return a.idKnown && b.idKnown ? a.id == b.id : a.device == b.device;
}

// One step down by hand: the folder is opened without following a link, then compared with its parent.
int openStepByHand(int parentFd, const char *name)
{
    int fd;
    do {
        fd = ::openat(parentFd, name, FolderFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fd;
    MountOf parent;
    MountOf child;
    if (!mountOf(parentFd, "", AT_EMPTY_PATH, parent) || !mountOf(fd, "", AT_EMPTY_PATH, child) ||
        !sameMount(parent, child)) {
        ::close(fd);
        // EXDEV makes a crossing look the same to callers as openat2's RESOLVE_NO_XDEV failure.
        errno = EXDEV;
        return -1;
    }
    return fd;
}

// The mount table's paths escape blanks, tabs, line feeds and backslashes as three octal digits.
std::string unescapedMountPath(std::string_view field)
{
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash. For example, "\040" gives 0*64 + 4*8 + 0 =
        // 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        path += field[i];
    }
    return path;
}

// The mount points of this process's mount table; false when it cannot be read.
bool readMountPoints(std::vector<std::string> &points)
{
    std::FILE *table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return false;
    char *line = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&line, &capacity, table)) > 0) {
        // id parent major:minor root mount-point ...
        std::string_view rest(line, static_cast<std::size_t>(length));
        // Skips four fields. With no blank left, find gives npos and npos + 1 wraps to 0, so
        // nothing is removed, and a short line adds no point.
        for (int field = 0; field < 4 && !rest.empty(); ++field)
            rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));
        const std::size_t end = rest.find(' ');
        if (end != std::string_view::npos && end > 0)
            points.push_back(unescapedMountPath(rest.substr(0, end)));
    }
    std::free(line);
    // getline returns -1 both at the end and on an error; ferror tells the two apart.
    const bool read = !std::ferror(table);
    std::fclose(table);
    return read;
}

// The folder's path as the mount table spells it; false when it has none (removed meanwhile).
bool folderPath(int folderFd, std::string &path)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd);
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink(link, buffer.data(), buffer.size());
        if (length < 0)
            return false;
        // readlink neither terminates nor reports truncation, so a result that fills the buffer
        // may be cut, and the buffer doubles until one fits.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<std::size_t>(length));
            // The kernel appends " (deleted)" for a removed folder; a name without a leading '/'
            // cannot match the table.
            return path.starts_with('/') && !path.ends_with(" (deleted)");
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Walks the folder for a subfolder on another mount; relative is the folder's own path.
bool walkForMountPoint(int folderFd, std::string &relative)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // DT_UNKNOWN is tried because some file systems leave d_type unset; O_DIRECTORY rejects
        // non-folders.
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        const std::size_t mark = relative.size();
        relative += (relative.empty() ? "" : "/");
        relative += name;
        const int child = openFolderOnSameMount(::dirfd(dir), name);
        if (child < 0) {
            // Only EXDEV means the name lies on another mount; a link, a non-folder or a denied
            // entry is skipped.
            found = errno == EXDEV;
        } else {
            found = walkForMountPoint(child, relative);
            ::close(child);
        }
        if (found)
            break;
        // On a miss the name appended above is cut off again; on a hit relative already holds the
        // full path.
        relative.resize(mark);
    }
    ::closedir(dir);
    return found;
}

} // namespace

int openFolderOnSameMount(int parentFd, const char *name)
{
    if (const std::optional<int> fd = openWithoutCrossing(parentFd, name))
        return *fd;
    return openStepByHand(parentFd, name);
}

int openFolderBeneath(int rootFd, std::string_view relative)
{
    // The duplicate is a new descriptor the caller owns, even for an empty path.
    if (relative.empty())
        return ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    const std::string path(relative);
    if (const std::optional<int> fd = openWithoutCrossing(rootFd, path.c_str()))
        return *fd;
    int current = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    while (current >= 0 && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        // ".." is refused by hand, since it could climb above rootFd; errno is saved so that
        // closing the previous step cannot overwrite the step's error.
        const int next = name == ".." ? (errno = EXDEV, -1) : openStepByHand(current, name.c_str());
        const int error = errno;
        ::close(current);
        current = next;
        errno = error;
    }
    return current;
}

bool isMountPoint(int parentFd, const char *name)
{
    MountOf parent;
    MountOf entry;
    if (!mountOf(parentFd, "", AT_EMPTY_PATH, parent) || !mountOf(parentFd, name, 0, entry))
        return false;
    // Either test suffices: the mount-root attribute also catches a bind mount where only devices
    // can be compared.
    return entry.mountRoot || !sameMount(parent, entry);
}

std::optional<std::string> mountPointInside(int folderFd)
{
    std::string folder;
    std::vector<std::string> points;
    if (folderPath(folderFd, folder) && readMountPoints(points)) {
        // The trailing slash keeps /data from matching /database. For folder /srv and point
        // /srv/disk/a, the result is "disk/a", the first match in table order.
        const std::string prefix = folder == "/" ? folder : folder + '/';
        for (const std::string &point : points) {
            if (point.size() > prefix.size() && point.starts_with(prefix))
                return point.substr(prefix.size());
        }
        // A readable table without a point below the folder is final; no walk follows.
        return std::nullopt;
    }
    std::string relative;
    if (walkForMountPoint(folderFd, relative))
        return relative;
    return std::nullopt;
}
