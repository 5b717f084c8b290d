#pragma once

// Writes beneath an item's backup folder that can never reach outside it. The folder itself is opened
// as configured (its own path may pass through links the user set up, and it may be a mount point of its
// own); every folder, file, temporary file, rename and deletion below it is resolved from that folder's
// descriptor without following any link and without crossing into another mount, so a link planted in the
// backup cannot redirect a copy or a deletion to another place, and a disk or bind mount inside it is
// never written to, emptied or moved: the backup folder is one file system.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An open folder, shared by the copies that write into it (they may run on helper threads).
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd);

    bool isOpen() const { return m_folder != nullptr; }
    int fd() const { return m_folder ? m_folder->fd : -1; }
    // The folder's inode number, asked of the system once; 0 when it cannot be had.
    ino_t inode() const;
    // The folder's group, from the same one question; -1 when it cannot be had.
    gid_t group() const;

private:
    struct Folder
    {
        explicit Folder(int fd) : fd(fd) {}
        ~Folder();
        Folder(const Folder &) = delete;
        Folder &operator=(const Folder &) = delete;

        int fd;
        // The group is stored before the inode, so an inode read shows the group is there.
        mutable std::atomic<ino_t> inode{0};
        mutable std::atomic<gid_t> group{static_cast<gid_t>(-1)};
    };

    // Asks the system once for the inode number and group.
    void examine() const;

    std::shared_ptr<const Folder> m_folder;
};

class TargetTree
{
public:
    // Called for every folder makeFolders makes, open as fd, right after it is made and before anything is
    // placed in it; relative is its path ("" for the item folder).
    using FolderMadeFn = std::function<void(int fd, std::string_view relative)>;

    // The item folder is the target folder itself, opened as its path says (links included: the user
    // named it).
    explicit TargetTree(const QByteArray &itemFolder);
    // The item folder is the entry itemName of the target folder, a folder this program names and makes:
    // the target folder is opened as its path says, the item folder never through a link.
    TargetTree(const QByteArray &targetFolder, const QByteArray &itemName);
    // A tree whose folder is the entry `name` at the top of this one (made when missing), reached as every
    // folder below this one is: never through a link, never on another mount.
    TargetTree subtree(const QByteArray &name) const;

    const QByteArray &itemFolder() const { return m_itemFolder; }
    // The item folder has a name of its own in the target folder, so it is this program's to shape.
    bool hasItemName() const { return !m_itemName.isEmpty(); }
    // A link stands where this program's own item folder belongs (never so when the item folder is the
    // target folder itself).
    bool itemFolderIsLink() const;

    // The folder at a relative path ("" is the item folder itself); errno in error on failure (ELOOP or
    // ENOTDIR when a link or a file stands in the way).
    FolderHandle openFolder(std::string_view relative, int &error) const;
    // The same, creating every missing folder on the way (the item folder too). created tells whether
    // anything was made; made is called for each folder made.
    FolderHandle makeFolders(std::string_view relative, int &error, bool *created = nullptr,
                             const FolderMadeFn &made = {}) const;
    // What stands in the way to a folder of the tree where a folder belongs.
    struct Obstacle
    {
        enum class Kind
        {
            Link,       // a symbolic link, never followed
            MountPoint, // another file system (or a bind mount), never entered
        };
        Kind kind;
        QByteArray path; // its full path
    };
    // The first link or mount point on the way to relative, the tree's own folder first; nothing when none
    // stands in the way (the tree's folder may be a mount point of its own, unless it is a subtree).
    std::optional<Obstacle> obstacleOnTheWay(std::string_view relative) const;
    // Removes an entry for good, a folder with everything in it, a link as itself, never across a mount.
    // 0, ENOENT when it was not there, EXDEV when mount points were left (added to mountPointsLeft by their
    // relative paths, with the folders that hold them), or the errno value of the failure.
    int remove(std::string_view relative, std::vector<std::string> *mountPointsLeft = nullptr) const;
    // lstat of an entry, through its folder. 0 or errno.
    int status(std::string_view relative, struct stat &st) const;
    // Flushes the file system that holds the item folder (when it exists). 0 or errno.
    int syncFileSystem() const;
    // The largest gap between a last-write time set on a file of the item folder and the time its file
    // system keeps: 1 where nanoseconds are kept, 1 s where seconds, 2 s on FAT. Learnt when first asked.
    std::int64_t timeGranularityNs() const;

private:
    // The item folder's own descriptor; opened on first use, or made when asked to.
    int rootFd(bool make, int &error, bool *created = nullptr, const FolderMadeFn &made = {}) const;

    // The parent of a subtree: its root is the entry m_itemName of the parent's folder.
    std::shared_ptr<const TargetTree> m_parent;
    QByteArray m_targetFolder;
    QByteArray m_itemName; // empty: the target folder is the item folder
    QByteArray m_itemFolder;
    mutable FolderHandle m_root;
    mutable std::int64_t m_timeGranularityNs = 0; // 0: not learnt yet
};

// The obstacle for a log line: "<path><where> is a link, not a folder", or "... is a mount point: another file
// system is mounted there"; where says what the path lies in (" in the backup"), or nothing.
QString obstacleText(const TargetTree::Obstacle &obstacle, const QString &where = {});

// The names in an open folder, "." and ".." left out: 0, or the errno value when it could not be read.
int folderEntryNames(const FolderHandle &folder, std::vector<std::string> &names);

// The folder part and the name of a relative path ("a/b/c" gives "a/b" and "c"; "c" gives "" and "c").
std::string_view parentOf(std::string_view relative);
std::string_view nameOf(std::string_view relative);
