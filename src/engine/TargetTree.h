#pragma once

// Writes beneath an item's backup folder that can never reach outside it. The folder itself is opened
// as configured (its own path may pass through links the user set up); every folder, file, temporary
// file, rename and deletion below it is resolved from that folder's descriptor without following any
// link, so a link planted in the backup cannot redirect a copy or a deletion to another place.

#include <QByteArray>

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
    // The relative path of the first link on the way to relative, the item folder's own name first ("" for
    // the item folder itself); nothing when no link stands in the way.
    std::optional<std::string> linkOnTheWay(std::string_view relative) const;
    // Removes an entry for good, a folder with everything in it, a link as itself. 0, ENOENT when it was
    // not there, or the errno value of the failure.
    int remove(std::string_view relative) const;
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

    QByteArray m_targetFolder;
    QByteArray m_itemName; // empty: the target folder is the item folder
    QByteArray m_itemFolder;
    mutable FolderHandle m_root;
    mutable std::int64_t m_timeGranularityNs = 0; // 0: not learnt yet
};

// The names in an open folder, "." and ".." left out: 0, or the errno value when it could not be read.
int folderEntryNames(const FolderHandle &folder, std::vector<std::string> &names);

// The folder part and the name of a relative path ("a/b/c" gives "a/b" and "c"; "c" gives "" and "c").
std::string_view parentOf(std::string_view relative);
std::string_view nameOf(std::string_view relative);
