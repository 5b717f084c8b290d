/*
 * Copies what a copy keeps besides content: the owner when asked to, and the extended attributes
 * that kept selects, between two open descriptors. readGrowing serves both the list of names and
 * each value, growing its buffer whenever the call answers ERANGE. Errors that only mean the file
 * system lacks the feature are not failures; a value the target could not hold sets an atomic flag
 * that any thread of the run may set.
 */
#include "engine/AttributeCopier.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace {

// Most files have no extended attributes; those that do have a few short ones.
constexpr std::size_t FirstBufferSize = 256;

bool kept(std::string_view name)
{
    // Every other namespace is skipped, whatever the source holds.
    return name.starts_with("user.") || name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

bool notSupported(int error)
{
    // ENOTSUP and EOPNOTSUPP may be one value or two depending on the platform, so both are
    // checked.
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Calls read(buffer, size) with a buffer grown until the answer fits; the answer's length or -1 with errno.
template <typename Read> ssize_t readGrowing(std::vector<char> &buffer, Read read)
{
    if (buffer.empty())
        buffer.resize(FirstBufferSize);
    for (;;) {
        const ssize_t n = read(buffer.data(), buffer.size());
        if (n >= 0 || errno != ERANGE)
            return n;
        // A size of 0 asks for the current length; FirstBufferSize is added as slack in case it
        // grows before the next call, and another ERANGE repeats the loop. Example: 300 needed
        // bytes give a 556-byte buffer.
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0)
            return needed;
        buffer.resize(static_cast<std::size_t>(needed) + FirstBufferSize);
    }
}

} // namespace

AttributeCopier::AttributeCopier() : AttributeCopier(::geteuid() == 0) {}

AttributeCopier::AttributeCopier(bool keepOwners)
    : m_keepOwners(keepOwners), m_userId(::geteuid()), m_groupId(::getegid())
{
}

int AttributeCopier::setOwner(int to, const struct stat &from) const
{
    // With owners not kept nothing is called and the result is success.
    if (!m_keepOwners || ::fchown(to, from.st_uid, from.st_gid) == 0)
        return 0;
    // FAT, exFAT and many network shares have no owners to set.
    return errno == EPERM || errno == EINVAL || notSupported(errno) ? 0 : errno;
}

int AttributeCopier::setOwnerOfNew(int to, const struct stat &from, gid_t folderGroup) const
{
    // A new file already has the process's user and either its group or the folder's; when all of
    // these equal from's, fchown is skipped.
    if (m_keepOwners && from.st_uid == m_userId && from.st_gid == m_groupId && folderGroup == m_groupId)
        return 0;
    return setOwner(to, from);
}

int AttributeCopier::copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    const ssize_t length =
        readGrowing(names, [from](char *buffer, std::size_t size) { return ::flistxattr(from, buffer, size); });
    // No names, or a file system without extended attributes on the source, copies nothing and
    // succeeds.
    if (length <= 0)
        return length == 0 || notSupported(errno) ? 0 : errno;

    std::vector<char> value;
    // The list holds NUL-terminated names back to back; each step moves past one name and its
    // terminator.
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        const char *name = names.data() + at;
        const std::string_view nameView(name);
        at += nameView.size() + 1;
        if (!kept(nameView))
            continue;
        const ssize_t size = readGrowing(
            value, [from, name](char *buffer, std::size_t n) { return ::fgetxattr(from, name, buffer, n); });
        if (size < 0) {
            if (errno == ENODATA) // removed since it was listed
                continue;
            return errno;
        }
        // The value buffer is reused from name to name, so size, not the buffer's length, says how
        // much to write.
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0) {
            if (!notSupported(errno))
                return errno;
            // Relaxed order suffices: the flag is an independent yes or no that is only ever set
            // to true.
            m_leftOut.store(true, std::memory_order_relaxed);
        }
    }
    return 0;
}
