/*
 * Walks a folder tree through descriptors opened relative to their parent folder and fills a
 * FileList with each entry's relative path and status. What it cannot read, does not list or does
 * not enter is recorded as a problem, a skipped entry or a mount point rather than passed over.
 * TreeLister keeps the relative path in hand in one string that each step extends and then cuts
 * back to its mark. It also keeps a stack of the identities of the folders being walked, so a link
 * leading back up is listed but not entered. buildFileList resets the list to the root from
 * listingRoot before the walk.
 */
#include "engine/BuildFileList.h"

#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "platform/MountBoundaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class TreeLister
{
public:
    TreeLister(FileList &list, const ListingOptions &options) : m_list(list), m_options(options) {}

    void listRoot(QByteArray folder)
    {
        // A trailing "/" would have the system follow a link at the folder's own name.
        if (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
        // With followRootLink off, a link at the root's own name fails to open with an error other
        // than ENOENT, so it becomes a problem of the whole listing.
        const int fd = ::open(folder.constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | (m_options.followRootLink ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            // A missing folder has no entries; any other failure leaves the tree unknown.
            if (errno != ENOENT)
                m_list.addProblem({}, errno, true);
            return;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            m_list.addProblem({}, errno, true);
            ::close(fd);
            return;
        }
        // The root is recorded with size 0, like every listed folder. Its identity starts the
        // ancestor stack, so a link back to the root is never entered.
        m_list.setRootStatus(
            FileList::Status{0, st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec), st.st_mode});
        m_ancestors.emplace_back(st.st_dev, st.st_ino);
        listFolder(fd); // takes over fd
    }

private:
    bool isAncestor(const struct stat &st) const
    {
        // A linear search over the folders from the root down to the one being listed; the stack
        // grows with the tree's depth, not its width.
        return std::find(m_ancestors.begin(), m_ancestors.end(), std::make_pair(st.st_dev, st.st_ino)) !=
               m_ancestors.end();
    }

    // Lists the folder open as fd and closes it.
    void listFolder(int fd)
    {
        // fdopendir takes over fd, so the closedir below closes it; fd is closed here only when
        // fdopendir fails.
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            m_list.addProblem(m_relative, errno, true);
            ::close(fd);
            return;
        }
        for (;;) {
            // readdir returns null both at the end and on an error; clearing errno first is what
            // tells the two apart.
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    m_list.addProblem(m_relative, errno, true);
                break;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            listEntry(fd, name);
        }
        ::closedir(dir);
    }

    // The entry's details as the listing sees them; false when it is gone or could not be read.
    bool entryStatus(int folderFd, const char *name, struct stat &st)
    {
        if (m_options.followLinks) {
            if (::fstatat(folderFd, name, &st, 0) == 0)
                return true;
            // Kept because the fallback fstatat overwrites errno; a dangling link that is then
            // listed as the link records nothing.
            const int error = errno;
            // A link whose target is gone or out of reach is listed as the link itself.
            if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return true;
            if (error != ENOENT)
                addEntryProblem(name, error);
            return false;
        }
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        if (errno != ENOENT)
            addEntryProblem(name, errno);
        return false; // gone since the folder was read
    }

    void addEntryProblem(const char *name, int error)
    {
        // The entry's name is appended only to report it and is cut off again, so m_relative still
        // names the folder being listed.
        const std::size_t mark = m_relative.size();
        appendName(name);
        m_list.addProblem(m_relative, error, false);
        m_relative.resize(mark);
    }

    void appendName(const char *name)
    {
        if (!m_relative.empty())
            m_relative += '/';
        m_relative += name;
    }

    bool isExcludedFolder(const char *name, const struct stat &st)
    {
        const std::vector<FileIdentity> &excluded = m_options.excludedFolders;
        if (!S_ISDIR(st.st_mode) ||
            std::find(excluded.begin(), excluded.end(), FileIdentity{st.st_dev, st.st_ino}) == excluded.end())
            return false;
        if (m_options.excludedFolderSkipped) {
            const std::size_t mark = m_relative.size();
            appendName(name);
            m_options.excludedFolderSkipped(m_relative);
            m_relative.resize(mark);
        }
        return true;
    }

    // The folder being listed is the last ancestor.
    bool isStaleCopy(const char *name, const struct stat &st) const
    {
        // A leftover must be a regular file whose name isCopyLeftoverName matches against the
        // inode of the folder it lies in, changed before the cutoff. A status-change time of 5 s
        // and 10 ns compares as 5'000'000'010; a cutoff of 0 removes nothing.
        return m_options.removeCopyLeftoversBefore != 0 && S_ISREG(st.st_mode) &&
               isCopyLeftoverName(name, m_ancestors.back().second) &&
               std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec <
                   m_options.removeCopyLeftoversBefore;
    }

    bool isReservedName(const char *name) const
    {
        // Only at the top of the tree, where m_relative is still empty; an empty reservedRootName
        // reserves nothing.
        if (!m_relative.empty() || m_options.reservedRootName.empty() || m_options.reservedRootName != name)
            return false;
        if (m_options.rootNameSkipped)
            m_options.rootNameSkipped(m_options.reservedRootName);
        return true;
    }

    void listEntry(int folderFd, const char *name)
    {
        if (isReservedName(name))
            return;
        struct stat st;
        if (!entryStatus(folderFd, name, st))
            return;
        if (isExcludedFolder(name, st))
            return;
        const bool folder = S_ISDIR(st.st_mode);
        if (!folder && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            const std::size_t mark = m_relative.size();
            appendName(name);
            m_list.addSkipped(m_relative, st.st_mode);
            m_relative.resize(mark);
            return;
        }
        // Another copy running right now keeps its file: only what is older than this run goes.
        if (isStaleCopy(name, st)) {
            ::unlinkat(folderFd, name, 0);
            return;
        }

        const std::size_t mark = m_relative.size();
        appendName(name);
        // Opened before the entry is taken: a folder on another mount is no entry of a tree kept on one.
        int child = -1;
        int openError = 0;
        // With one file system kept, a folder is opened even when it is an ancestor, so a mount
        // point is always found. Otherwise an ancestor is not opened at all, since it will not be
        // entered.
        if (folder && (m_options.oneFileSystem || !isAncestor(st))) {
            child = openSubfolder(folderFd, name);
            // errno is read right away; it matters only when child is negative.
            openError = errno;
            if (child < 0 && openError == EXDEV && m_options.oneFileSystem) {
                // A folder on another mount is recorded only as a mount point: it is neither
                // appended nor entered.
                m_list.addMountPoint(m_relative);
                m_relative.resize(mark);
                return;
            }
        }

        FileList::Status status;
        status.size = folder ? 0 : st.st_size;
        status.mtimeSec = st.st_mtim.tv_sec;
        status.mtimeNsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
        status.mode = st.st_mode;
        if (!m_list.append(m_relative, status)) {
            // Left out, it must count as unread, or a run would delete its backup copy.
            m_list.addProblem(m_relative, EOVERFLOW, folder);
            if (child >= 0)
                ::close(child);
            m_relative.resize(mark);
            return;
        }

        // An ancestor reached again stays listed but is not descended, and a folder's identity
        // stays on the stack only while its contents are listed. A folder gone before it could be
        // opened (ENOENT) is passed over; any other open failure marks it unread.
        if (folder && !isAncestor(st)) {
            if (child >= 0) {
                m_ancestors.emplace_back(st.st_dev, st.st_ino);
                listFolder(child);
                m_ancestors.pop_back();
            } else if (openError != ENOENT) {
                m_list.addProblem(m_relative, openError, true);
            }
        } else if (child >= 0) {
            ::close(child);
        }
        m_relative.resize(mark);
    }

    int openSubfolder(int folderFd, const char *name) const
    {
        if (m_options.oneFileSystem)
            return openFolderOnSameMount(folderFd, name);
        // O_NOFOLLOW unless links are followed, so an entry replaced by a link after its status
        // was read is not opened through that link.
        return ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (m_options.followLinks ? 0 : O_NOFOLLOW));
    }

    FileList &m_list;
    const ListingOptions &m_options;
    std::string m_relative;
    // Device and inode of the root and of each folder being listed, outermost first; back() is the
    // folder whose entries are being read.
    std::vector<std::pair<dev_t, ino_t>> m_ancestors;
};

} // namespace

QString listingRoot(const QString &folder)
{
    // Example: "data/../backup" with working folder "/home/u" gives "/home/u/backup/"; "/" stays
    // "/".
    QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!root.endsWith(u'/'))
        root += u'/';
    return root;
}

void buildFileList(FileList &list, const QString &folder, const ListingOptions &options)
{
    list.reset(listingRoot(folder));
    TreeLister(list, options).listRoot(list.nativeRoot());
}

std::vector<FileIdentity> backupFolderAndAncestors(const QString &itemTargetFolder, const QString &targetRoot)
{
    // Example: target "/mnt/disk/b" yields the item folder, then /mnt/disk/b, /mnt/disk, /mnt and
    // /. A folder whose identity is not found is left out, and a target that does not resolve adds
    // no ancestors, since its canonical path is then empty.
    std::vector<FileIdentity> folders;
    if (const auto item = identityOf(QFile::encodeName(itemTargetFolder)))
        folders.push_back(*item);
    for (QString folder = QFileInfo(targetRoot).canonicalFilePath(); !folder.isEmpty();) {
        if (const auto id = identityOf(QFile::encodeName(folder)))
            folders.push_back(*id);
        const QString parent = QFileInfo(folder).path();
        // QFileInfo("/").path() is "/" again, which ends the climb.
        if (parent == folder)
            break;
        folder = parent;
    }
    return folders;
}

std::int64_t nowForListing()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds since the epoch in 64 bits, the unit in which isStaleCopy compares status-change
    // times.
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
