#pragma once

// Which folder a path names, by identity (device and inode) rather than by spelling, so that a bind
// mount, a second mount of the same disk or a link cannot make one folder look like two. A path whose
// end does not exist yet is its nearest existing folder plus the names still to be made; on a folder
// whose file system ignores letter case, those names compare without case, as they will once made.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <vector>

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of what a path names, following links; nothing when it does not exist or cannot be reached.
std::optional<FileIdentity> identityOf(const QByteArray &path);
// The same without following a link at the path's end (a link is then its own entry).
std::optional<FileIdentity> linkIdentityOf(const QByteArray &path);

enum class NameCase
{
    Sensitive,   // "A" and "a" are two names (ext4, xfs, tmpfs, ...)
    Insensitive, // one name (FAT, exFAT, SMB, casefolded ext4 folders)
};

// Whether names in an existing folder differ by letter case. Learnt from the folder's casefold flag, from
// a file system that always ignores case (FAT, exFAT), else from a probe entry made and removed in the
// folder, else from the file system's type. The folder's own name says nothing: it lives in its parent,
// which may be another file system (a mount point) or another rule (a casefolded folder).
NameCase folderNameCase(const QByteArray &folder);

// A path resolved as far as it exists: the identities of its existing folders from the root down, and
// the names below the deepest one that do not exist yet.
class FolderLocation
{
public:
    explicit FolderLocation(const QString &path);

    // Both name one folder.
    bool sameAs(const FolderLocation &other) const;
    // This folder holds the other, at any depth, or is the same folder.
    bool holdsOrIs(const FolderLocation &other) const;
    // One holds the other, or both are one folder.
    bool overlaps(const FolderLocation &other) const { return holdsOrIs(other) || other.holdsOrIs(*this); }
    // Nothing of the path could be reached (not even the root): no identity to compare.
    bool unknown() const { return m_chain.empty(); }
    // Whether two entry names in this folder name one entry: the same name, or names that differ only in
    // letter case where the folder (or, while it is not made, its nearest existing folder) ignores case.
    bool namesCollide(const QString &a, const QString &b) const;

private:
    bool missingNamesStartWith(const std::vector<QByteArray> &prefix) const;
    bool sameName(const QByteArray &a, const QByteArray &b) const;
    NameCase deepestNameCase() const;

    std::vector<FileIdentity> m_chain;             // root first, the deepest existing folder last
    std::vector<QByteArray> m_missing;             // names below it, not made yet
    QByteArray m_deepest;                          // the deepest existing folder's path, links resolved
    mutable std::optional<NameCase> m_deepestCase; // learnt only when two names differ in case alone
};
