/*
 * Lists one level of an item's backup from the mirror tree or, for a past moment, merged with the
 * attic runs started after it. readLevel reads one folder of one tree into a map by name, skipping
 * the reserved top name, copy leftovers, entries that are neither plain file nor folder, and mount
 * points; listBackupFolder merges such maps and returns them folders first.
 */
#include "restore/BackupFolderListing.h"

#include "platform/MountBoundaries.h"
#include "engine/Attic.h"
#include "engine/FileCopy.h"
#include "engine/TargetTree.h"
#include "restore/BackupPlace.h"
#include "restore/RestoreMoment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace {

// The folder's files and folders by name; false with errno in error when it cannot be read (ENOENT: it is
// not there).
bool readLevel(const TargetTree &tree, const std::string &relative, const std::string &leftOut,
               std::map<std::string, BackupEntry> &level, int &error)
{
    // On failure error keeps what openFolder reported.
    const FolderHandle folder = tree.openFolder(relative, error);
    if (!folder.isOpen())
        return false;
    std::vector<std::string> names;
    // A nonzero result of folderEntryNames is kept as the error code.
    if ((error = folderEntryNames(folder, names)) != 0)
        return false;
    for (const std::string &name : names) {
        struct stat st;
        // Another file system mounted in the backup is no part of it.
        if (name == leftOut || isCopyLeftoverName(name, folder.inode()) ||
            ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ||
            (S_ISDIR(st.st_mode) && isMountPoint(folder.fd(), name.c_str())))
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        // Folders get size 0; the time keeps its nanoseconds for writtenBy and newerCopy.
        level[name] = {name, isFolder, isFolder ? 0 : st.st_size, {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}};
    }
    return true;
}

QString readProblem(const QString &folder, const std::string &relative, int error)
{
    // For folder "/b" and relative "x/y": "Cannot read /b/x/y: " and the error's text.
    return QStringLiteral("Cannot read ") + folder + (relative.empty() ? QString() : u'/' + QString::fromStdString(relative)) +
           QStringLiteral(": ") + qt_error_string(error);
}

} // namespace

bool listBackupFolder(const BackupPlace &place, const std::string &relative, const std::optional<QDateTime> &asOf,
                      std::vector<BackupEntry> &entries, QString &error)
{
    // Emptied first, so entries is empty on any failure.
    entries.clear();
    // Only the mirror's top level has a reserved name to leave out.
    const std::string leftOut = relative.empty() ? place.mirrorListing().reservedRootName : std::string();
    std::map<std::string, BackupEntry> mirror;
    int code = 0;
    // A missing folder, or a file where a folder is asked for, gives an empty mirror instead of a
    // failure.
    if (!readLevel(place.mirrorTree(), relative, leftOut, mirror, code) && code != ENOENT && code != ENOTDIR) {
        error = readProblem(place.itemFolder(), relative, code);
        return false;
    }
    std::map<std::string, BackupEntry> chosen;
    if (!asOf) {
        chosen = std::move(mirror);
    } else {
        std::vector<Attic::Run> runs;
        const TargetTree attic = place.atticTree();
        if (!Attic::listRuns(attic, runs, code)) {
            error = readProblem(place.atticFolder(), {}, code);
            return false;
        }
        // Oldest run first and the mirror last: of two copies with one time the later one stands.
        const auto consider = [&](const std::map<std::string, BackupEntry> &level) {
            for (const auto &[name, entry] : level) {
                if (!entry.folder && !writtenBy(entry.modified, *asOf))
                    continue;
                const auto [it, added] = chosen.try_emplace(name, entry);
                // A folder is taken only when the name is new; a file replaces a folder of the
                // same name, or a file that is not a newerCopy than it.
                if (!added && !entry.folder && (it->second.folder || !newerCopy(it->second.modified, entry.modified)))
                    it->second = entry;
            }
        };
        for (const Attic::Run &run : runs) {
            if (run.start <= *asOf)
                continue;
            std::map<std::string, BackupEntry> level;
            // Run "r1" with relative "a/b" reads "r1/a/b" in the attic tree.
            const std::string path = run.name + (relative.empty() ? "" : "/" + relative);
            if (!readLevel(attic, path, {}, level, code) && code != ENOENT && code != ENOTDIR) {
                error = readProblem(place.atticFolder(), path, code);
                return false;
            }
            consider(level);
        }
        consider(mirror);
    }
    for (auto &[name, entry] : chosen)
        entries.push_back(std::move(entry));
    // chosen is ordered by name, and the stable sort keeps that order within the folders and
    // within the files.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BackupEntry &a, const BackupEntry &b) { return a.folder > b.folder; });
    return true;
}
