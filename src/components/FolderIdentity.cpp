#include "components/FolderIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::optional<FileIdentity> identityFrom(int result, const struct stat &st)
{
    if (result != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// The name with every ASCII letter in the other case; empty when it has no such letter.
QByteArray swappedCase(const QByteArray &name)
{
    QByteArray swapped = name;
    bool changed = false;
    for (char &c : swapped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            changed = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            changed = true;
        }
    }
    return changed ? swapped : QByteArray();
}

NameCase caseOfFileSystemType(const QByteArray &folder)
{
    struct statfs fs = {};
    if (statfs(folder.constData(), &fs) != 0)
        return NameCase::Sensitive;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL:     // FAT
    case 0x2011BAB0UL: // exFAT
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346544eUL: // NTFS (ntfs3 mounted without case sensitivity)
        return NameCase::Insensitive;
    default:
        return NameCase::Sensitive;
    }
}

// A probe entry made and looked up in the other case; nothing when the folder cannot be written.
std::optional<NameCase> probeWithEntry(const QByteArray &folder)
{
    const QByteArray name = QByteArrayLiteral(".quillstow-case-probe-") + QByteArray::number(getpid());
    const QByteArray path = folder + '/' + name;
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    // By presence, not identity: a FUSE file system may give each spelling an inode number of its own. The
    // other spelling cannot be made beside the probe where it names the probe.
    const QByteArray other = folder + '/' + swappedCase(name);
    const int otherFd = ::open(other.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool oneName = otherFd < 0 && errno == EEXIST;
    if (otherFd >= 0) {
        ::close(otherFd);
        ::unlink(other.constData());
    }
    ::unlink(path.constData());
    if (otherFd < 0 && !oneName)
        return std::nullopt;
    return oneName ? NameCase::Insensitive : NameCase::Sensitive;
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
    const qsizetype slash = clean.lastIndexOf('/');
    if (slash >= 0 && slash + 1 < clean.size()) {
        const QByteArray other = swappedCase(clean.mid(slash + 1));
        if (!other.isEmpty()) {
            const auto own = identityOf(clean);
            const auto parent = identityOf(clean.left(slash + 1));
            const auto swapped = identityOf(clean.left(slash + 1) + other);
            // The name is looked up in the parent folder, so it tells the parent's rule: at a mount point
            // (or a link to another disk) that says nothing about the folder's own file system.
            const bool sameFileSystem = own && parent && own->device == parent->device;
            if (sameFileSystem && !swapped)
                return NameCase::Sensitive;
            if (sameFileSystem && *own == *swapped)
                return NameCase::Insensitive;
            // Another identity: another folder of its own, or a FUSE file system that numbers each spelling
            // apart. The probe tells.
        }
    }
    if (const auto probed = probeWithEntry(clean))
        return *probed;
    return caseOfFileSystemType(clean);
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
    for (QString step = resolved;;) {
        const auto id = identityOf(QFile::encodeName(step));
        if (!id) {
            m_chain.clear();
            return;
        }
        m_chain.insert(m_chain.begin(), *id);
        const QString parent = QFileInfo(step).path();
        if (parent == step)
            break;
        step = parent;
    }
    m_missing = std::move(missing);
    if (!m_missing.empty())
        m_missingCase = folderNameCase(QFile::encodeName(resolved));
}

bool FolderLocation::missingNamesStartWith(const std::vector<QByteArray> &prefix) const
{
    if (prefix.size() > m_missing.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const bool equal = m_missingCase == NameCase::Insensitive
                               ? QFile::decodeName(prefix[i]).compare(QFile::decodeName(m_missing[i]),
                                                                     Qt::CaseInsensitive) == 0
                               : prefix[i] == m_missing[i];
        if (!equal)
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
