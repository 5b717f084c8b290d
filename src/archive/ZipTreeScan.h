#pragma once

// Lists what goes into an archive: every file and folder below a root, hidden ones included, with
// the names they get in the archive.

#include "archive/ZipTimeFields.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct ZipTreeEntry
{
    QByteArray name; // relative to the root, '/' between folders; a folder's name ends with '/'
    bool isFolder = false;
    std::int64_t size = 0;
    std::uint32_t mode = 0; // st_mode
    EntryTimes times;
};

// Something below the root that cannot go into the archive, and why.
struct ZipSkippedEntry
{
    QByteArray path; // as the file system names it
    QString reason;
};

struct ZipTreeScan
{
    std::vector<ZipTreeEntry> entries;
    std::vector<ZipSkippedEntry> skipped; // left out; everything else is listed
    QString error;                        // empty on success
};

// Files in folder order (depth first); a folder gets an entry of its own only when nothing below it
// does. Links are followed, except a folder link back to one of its own ancestors; anything that
// is neither a regular file nor a folder (sockets, pipes, dangling links) is left out, and so is
// skipFile, the archive being written, when it lies inside the tree: it must not pack itself, and the
// entry leftOutRootName at the top of the tree (the attic inside a backup folder), unseen. A
// folder below the root that cannot be read, or an entry that cannot be examined, is skipped with
// its reason and the rest is still listed; only a root that cannot be read is an error.
ZipTreeScan scanZipTree(const QByteArray &root, const QByteArray &skipFile = QByteArray(),
                        const QByteArray &leftOutRootName = QByteArray());
