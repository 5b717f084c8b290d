#include "platform/FolderIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::optional<FileIdentity> identityFrom(int result, const struct stat &st)
{
    if (result != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// The name with every ASCII letter in the other case.
QByteArray swappedCase(const QByteArray &name)
{
    QByteArray swapped = name;
    for (char &c : swapped) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return swapped;
}

bool equalWithoutCase(const QByteArray &a, const QByteArray &b)
{
    return QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive) == 0;
}

std::optional<unsigned long> fileSystemType(const QByteArray &folder)
{
    struct statfs fs = {};
    if (::statfs(folder.constData(), &fs) != 0)
        return std::nullopt;
    return static_cast<unsigned long>(fs.f_type);
}

bool hasCasefoldFlag(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool casefold = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return casefold;
}

// A probe entry is made, then its name in the other case is made as well: a file system that ignores case
// finds the probe already there. Both entries are this process's own and are removed again. Nothing when the
// folder cannot be written. (Comparing the two names' inodes would not do: a FUSE file system without
// inode numbers of its own gives every spelling a number of its own.)
std::optional<NameCase> probeWithEntry(const QByteArray &folder)
{
    const QByteArray name = QByteArrayLiteral(".quillstow-case-probe-") + QByteArray::number(getpid());
    const QByteArray path = folder + '/' + name;
    const QByteArray other = folder + '/' + swappedCase(name);
    constexpr int Flags = O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path.constData(), Flags, 0600);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    const int otherFd = ::open(other.constData(), Flags, 0600);
    const int otherError = errno;
    if (otherFd >= 0) {
        ::close(otherFd);
        ::unlink(other.constData());
    }
    ::unlink(path.constData());
    if (otherFd < 0 && otherError != EEXIST)
        return std::nullopt;
    return otherFd < 0 ? NameCase::Insensitive : NameCase::Sensitive;
}

// The name as the folder lists it. A file system that ignores case finds "photos" for an entry listed as
// "Photos"; where it is a FUSE file system without inode numbers of its own, each spelling would also get a
// number of its own, so the listed spelling is the one to ask. The name as given when it cannot be listed.
QByteArray listedSpelling(const QByteArray &folder, const QByteArray &name)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return name;
    QByteArray found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray listed(entry->d_name);
        if (listed == name) {
            found = listed;
            break;
        }
        if (found.isEmpty() && equalWithoutCase(listed, name))
            found = listed;
    }
    ::closedir(dir);
    return found.isEmpty() ? name : found;
}

} // namespace

std::optional<FileIdentity> identityOf(const QByteArray &path)
{
    struct stat st = {};
    return identityFrom(::stat(path.constData(), &st), st);
}

std::optional<FileIdentity> linkIdentityOf(const QByteArray &path)
{
    struct stat st = {};
    return identityFrom(::lstat(path.constData(), &st), st);
}

NameCase folderNameCase(const QByteArray &folder)
{
    const QByteArray clean = QFile::encodeName(QDir::cleanPath(QFile::decodeName(folder)));
    if (hasCasefoldFlag(clean))
        return NameCase::Insensitive;
    const std::optional<unsigned long> type = fileSystemType(clean);
    if (type == MSDOS_SUPER_MAGIC || type == EXFAT_SUPER_MAGIC)
        return NameCase::Insensitive;
    if (const auto probed = probeWithEntry(clean))
        return *probed;
    switch (type.value_or(0)) {
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346544eUL: // NTFS (ntfs3 mounted without case sensitivity)
        return NameCase::Insensitive;
    default:
        return NameCase::Sensitive;
    }
}

FolderLocation::FolderLocation(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::vector<QByteArray> missing;
    for (;;) {
        if (identityOf(QFile::encodeName(existing)))
            break;
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            return; // not even the root answers
        missing.insert(missing.begin(), QFile::encodeName(info.fileName()));
        existing = parent;
    }
    // The chain follows the real folders: links in the existing part are resolved first, so the ancestors
    // are the ones the kernel walks through.
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    QByteArray step = QByteArrayLiteral("/");
    const auto root = identityOf(step);
    if (!root)
        return;
    m_chain.push_back(*root);
    for (const QByteArray &name : QFile::encodeName(resolved).split('/')) {
        if (name.isEmpty())
            continue;
        const QByteArray spelling = fileSystemType(step) == FUSE_SUPER_MAGIC ? listedSpelling(step, name) : name;
        step = step.endsWith('/') ? step + spelling : step + '/' + spelling;
        const auto id = identityOf(step);
        if (!id) {
            m_chain.clear();
            return;
        }
        m_chain.push_back(*id);
    }
    m_missing = std::move(missing);
    m_deepest = step;
}

NameCase FolderLocation::deepestNameCase() const
{
    if (!m_deepestCase)
        m_deepestCase = folderNameCase(m_deepest);
    return *m_deepestCase;
}

bool FolderLocation::sameName(const QByteArray &a, const QByteArray &b) const
{
    // The case rule is learnt only for names that differ in case alone: the probe writes into the folder.
    return a == b || (equalWithoutCase(a, b) && deepestNameCase() == NameCase::Insensitive);
}

bool FolderLocation::namesCollide(const QString &a, const QString &b) const
{
    return !unknown() && sameName(QFile::encodeName(a), QFile::encodeName(b));
}

bool FolderLocation::missingNamesStartWith(const std::vector<QByteArray> &prefix) const
{
    if (prefix.size() > m_missing.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!sameName(prefix[i], m_missing[i]))
            return false;
    }
    return true;
}

bool FolderLocation::sameAs(const FolderLocation &other) const
{
    return !unknown() && !other.unknown() && m_chain.back() == other.m_chain.back() &&
           m_missing.size() == other.m_missing.size() && other.missingNamesStartWith(m_missing);
}

bool FolderLocation::holdsOrIs(const FolderLocation &other) const
{
    if (unknown() || other.unknown())
        return false;
    if (!m_missing.empty()) {
        // A folder not made yet holds only paths below the same existing folder, through its names.
        return m_chain.back() == other.m_chain.back() && other.missingNamesStartWith(m_missing);
    }
    for (const FileIdentity &ancestor : other.m_chain) {
        if (ancestor == m_chain.back())
            return true;
    }
    return false;
}
