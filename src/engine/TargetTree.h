#pragma once

// Writes beneath an item's backup folder that can never reach outside it. The folder itself is opened
// as configured (its own path may pass through links the user set up); every folder, file, temporary
// file, rename and deletion below it is resolved from that folder's descriptor without following any
// link, so a link planted in the backup cannot redirect a copy or a deletion to another place.

#include <QByteArray>

#include <memory>
#include <string_view>

// An open folder, shared by the copies that write into it (they may run on helper threads).
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd);

    bool isOpen() const { return m_fd != nullptr; }
    int fd() const { return m_fd ? *m_fd : -1; }

private:
    std::shared_ptr<const int> m_fd;
};

class TargetTree
{
public:
    explicit TargetTree(const QByteArray &itemFolder);

    const QByteArray &itemFolder() const { return m_itemFolder; }

    // The folder at a relative path ("" is the item folder itself); errno in error on failure (ELOOP or
    // ENOTDIR when a link or a file stands in the way).
    FolderHandle openFolder(std::string_view relative, int &error) const;
    // The same, creating every missing folder on the way (the item folder too). created tells whether
    // anything was made.
    FolderHandle makeFolders(std::string_view relative, int &error, bool *created = nullptr) const;
    // Removes an entry for good, a folder with everything in it, a link as itself. 0, ENOENT when it was
    // not there, or the errno value of the failure.
    int remove(std::string_view relative) const;
    // lstat of an entry, through its folder. 0 or errno.
    int status(std::string_view relative, struct stat &st) const;
    // Flushes the file system that holds the item folder (when it exists). 0 or errno.
    int syncFileSystem() const;

private:
    // The item folder's own descriptor; opened on first use, or made when asked to.
    int rootFd(bool make, int &error) const;

    QByteArray m_itemFolder;
    mutable FolderHandle m_root;
};

// The folder part and the name of a relative path ("a/b/c" gives "a/b" and "c"; "c" gives "" and "c").
std::string_view parentOf(std::string_view relative);
std::string_view nameOf(std::string_view relative);
