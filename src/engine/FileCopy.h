#pragma once

// Copying one file without ever destroying the previous copy: the content goes into a temporary file in the
// target's folder, which gets the source's permission bits and times (and, given an AttributeCopier, its
// extended attributes, ACLs and owner) and is then renamed over the target. A new file, which replaces nothing,
// is written at its name, its times set last. A source that changed while it was read fails the copy. A
// cancelled or failed copy removes what it wrote and leaves the old target whole. Holes of a sparse source stay
// holes. A copy that replaces an earlier one reaches the disk before the rename, so a crash leaves the old copy
// or the new one, never an empty file; flushing many such copies at once costs about what flushing one does, so
// they can wait for their rename in a batch.

#include "engine/Sha256.h"
#include "engine/TargetTree.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Large enough to keep the system calls few, small enough that progress and abort come through often.
inline constexpr std::int64_t CopyChunkSize = std::int64_t(8) << 20;

class AttributeCopier;

// The failure of a copy whose source changed (in size or last-write time) while it was read: the copy
// would hold parts of two versions. Not an errno value; copyErrorText describes it.
inline constexpr int SourceChangedWhileCopied = -1;
// The description of a copy's failure for the log.
QString copyErrorText(int error);

// The failure of a copy that, read back from the disk, is not what was written. Not an errno value.
inline constexpr int CopyReadBackDiffers = -2;

// Called after every chunk written; false cancels the copy (errno value ECANCELED).
using CopyProgressFn = std::function<bool(std::int64_t written, std::int64_t total)>;

// Writes size bytes of data at offset of the file open as fd, as pwrite does: the number written, or -1 with
// errno. A test puts in a writer that corrupts what it writes, as a failing disk or controller would.
using CopyWriteFn = std::function<ssize_t(int fd, const void *data, std::size_t size, off_t offset)>;

// What a copy does besides copying.
struct CopyChecks
{
    // Once its data is on the disk, the copy is read back and compared with what was written; one that
    // differs fails (verifyaftercopy).
    bool readBack = false;
    // Writes the copy's data instead of pwrite (empty: pwrite).
    CopyWriteFn write;
};

// A source file opened for copying, so that the copy reads what was found to exist.
class CopySource
{
public:
    CopySource() = default;
    ~CopySource();
    CopySource(const CopySource &) = delete;
    CopySource &operator=(const CopySource &) = delete;

    // 0, or the errno value of the failure (EISDIR for a folder, EINVAL for anything else that is not a
    // regular file).
    int open(const QByteArray &path);
    // The same for the entry name of an open folder, never through a link (ELOOP for a link).
    int openAt(int folderFd, const char *name);
    // Not there as a file any more: gone, a folder, a pipe or a dangling link.
    bool missing() const;

    int error() const { return m_error; }
    int fd() const { return m_fd; }
    const struct stat &status() const { return m_status; }

private:
    int checkOpened();

    int m_fd = -1;
    int m_error = EBADF;
    struct stat m_status = {};
};

// Copies the source's content into out (from offset 0, keeping holes) and checks that the source did not
// change meanwhile: 0, SourceChangedWhileCopied, ECANCELED when progress said stop, or an errno value.
int copyFileContent(const CopySource &source, int out, const CopyProgressFn &progress);

// A finished copy whose temporary file waits to take the place of an earlier copy, or to be read back.
struct PendingReplacement
{
    FolderHandle folder;
    std::string temporary;
    std::string name;
    // An earlier copy stood at name when the copy was made (a new file waits only to be read back).
    bool replaces = false;
    // With a read-back: the digest and size of what was written, for the comparison once it is on the disk.
    std::optional<Sha256::Digest> written;
    std::int64_t writtenSize = 0;
};

// Copies into the entry name of an open folder, never following a link there. 0 on success, else the errno
// value of the failure (the source's own when it could not be opened). A target file system that keeps no
// Unix permissions does not fail the copy. A new file is written at its name (through a temporary file
// after all when something took the name since the listing) and is in place at once. Where an earlier copy
// stands, or the copy is to be read back, the finished copy is handed out in replacement, for
// placeReplacements, when replacement is given; without one it is flushed (and read back) and renamed here.
// targetMayExist false: the caller knows of no earlier copy, so the name is taken as new. checks may be null.
// Where checks read the copy back or replace the writer, the data passes through this process (no
// copy_file_range).
int copyFileInto(const CopySource &source, const FolderHandle &folder, std::string_view name,
                 const CopyProgressFn &progress, PendingReplacement *replacement = nullptr, bool targetMayExist = true,
                 AttributeCopier *attributes = nullptr, const CopyChecks *checks = nullptr);

// Flushes the pending copies' data to the disk, reads back those that are to be, then renames each into
// place. The errno value (or CopyReadBackDiffers) for each, in order, 0 when placed; a copy that cannot be
// placed is removed, and the earlier copy stays. beforePlacing, when given, is called with each copy's index
// right before its rename (after its read-back); an errno value from it keeps that copy from being placed.
// Empties pending.
std::vector<int> placeReplacements(std::vector<PendingReplacement> &pending,
                                   const std::function<int(std::size_t index)> &beforePlacing = {});
// The same for plain paths (the target's folder is opened as its path says).
int copyFileReplacing(const QByteArray &source, const QByteArray &target, const CopyProgressFn &progress,
                      AttributeCopier *attributes = nullptr);

// Renames from into to, both entries of open folders, never over an entry that is there (EEXIST then). On
// a file system without RENAME_NOREPLACE the check and the rename are two steps.
int renameWithoutReplacing(int fromFd, const char *from, int toFd, const char *to);

// A temporary file's name for the folder with this inode number: a marker, a random part and a check that
// binds the name to that folder. A file of such a name that was copied in from elsewhere (a backup of a
// backup holding a killed copy's leftover) sits in another folder and fails the check.
std::string copyTemporaryName(ino_t folderInode);
// Creates a new temporary file in the folder, readable by its owner only; its descriptor (errno on -1).
int createCopyTemporary(const FolderHandle &folder, std::string &name);
// True for the name of a temporary file a copy made in the folder with this inode number (and a killed
// process may have left behind).
bool isCopyLeftoverName(std::string_view name, ino_t folderInode);
