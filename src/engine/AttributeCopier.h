#pragma once

// What a copy keeps of a file or folder besides its content, mode and times: the extended attributes of the
// user namespace, the POSIX ACLs (access and default) and, when the program runs as root, the owner. One
// copier serves all the copies of a run, also those on helper threads. What the backup's file system
// cannot hold is left out and noted once, never a failure.

#include <sys/stat.h>

#include <atomic>

class AttributeCopier
{
public:
    // Owners are kept when the process runs as root.
    AttributeCopier();
    explicit AttributeCopier(bool keepOwners);

    // Gives the entry open as to the owner in from (only when keeping owners). 0, or the errno value of a
    // failure; a file system that keeps no owners is no failure.
    int setOwner(int to, const struct stat &from) const;
    // The same for a file this process has just made in a folder of group folderGroup: such a file is the
    // process's own and has its group or the folder's, so where all of them agree with from nothing is asked.
    int setOwnerOfNew(int to, const struct stat &from, gid_t folderGroup) const;
    // Copies the attributes of the entry open as from to the entry open as to. 0, or the errno value of a
    // failure.
    int copyExtendedAttributes(int from, int to);
    // Some attribute was left out because the backup's file system does not support it.
    bool leftSomethingOut() const { return m_leftOut.load(std::memory_order_relaxed); }

private:
    bool m_keepOwners;
    uid_t m_userId;
    gid_t m_groupId;
    std::atomic<bool> m_leftOut{false};
};
