#include "engine/BuildFileList.h"

#include "engine/FileCopy.h"
#include "engine/FileList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class TreeLister
{
public:
    TreeLister(FileList &list, const ListingOptions &options) : m_list(list), m_options(options) {}

    void listRoot(const QByteArray &folder)
    {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return;
        }
        m_ancestors.emplace_back(st.st_dev, st.st_ino);
        listFolder(fd); // takes over fd
    }

private:
    bool isAncestor(const struct stat &st) const
    {
        return std::find(m_ancestors.begin(), m_ancestors.end(), std::make_pair(st.st_dev, st.st_ino)) !=
               m_ancestors.end();
    }

    // Lists the folder open as fd and closes it.
    void listFolder(int fd)
    {
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            listEntry(fd, name);
        }
        ::closedir(dir);
    }

    void listEntry(int folderFd, const char *name)
    {
        struct stat st;
        // Links are followed, so a link to a folder is listed as that folder; a dangling link as itself.
        if (::fstatat(folderFd, name, &st, 0) != 0 && ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone since the folder was read
        const bool folder = S_ISDIR(st.st_mode);
        if (!folder && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return;
        if (m_options.removeCopyLeftovers && S_ISREG(st.st_mode) && isCopyLeftoverName(name)) {
            ::unlinkat(folderFd, name, 0);
            return;
        }

        const std::size_t mark = m_relative.size();
        if (mark > 0)
            m_relative += '/';
        m_relative += name;

        FileList::Status status;
        status.size = folder ? 0 : st.st_size;
        status.mtimeSec = st.st_mtim.tv_sec;
        status.mtimeNsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
        status.mode = st.st_mode;
        m_list.append(m_relative, status);

        if (folder && !isAncestor(st)) {
            const int child = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0) {
                m_ancestors.emplace_back(st.st_dev, st.st_ino);
                listFolder(child);
                m_ancestors.pop_back();
            }
        }
        m_relative.resize(mark);
    }

    FileList &m_list;
    const ListingOptions &m_options;
    std::string m_relative;
    std::vector<std::pair<dev_t, ino_t>> m_ancestors;
};

} // namespace

QString ListRoot(const QString &folder)
{
    QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!root.endsWith(u'/'))
        root += u'/';
    return root;
}

void BuildFileList(FileList &list, const QString &folder, const ListingOptions &options)
{
    list.reset(ListRoot(folder));
    TreeLister(list, options).listRoot(list.nativeRoot());
}
