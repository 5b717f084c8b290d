/*
 * Keeps an item's attic: entries leave the backup by rename into a folder for this run, named
 * after its start, and whole earlier runs are removed later by age or to make room. The run folder
 * is claimed only at the first move; moveIn keeps its last destination folder open and records it
 * so moveFailureLine can look along it for a link or mount in the way. Runs are found as folder
 * names that round-trip through the name format, sorted oldest first; removableRuns leaves out the
 * newest and this run's. Age pruning and makeRoom both go through removeRun, which logs each
 * removal and sets m_removalFailed on any failure, while m_heldBytes caches how much each earlier
 * run would free.
 */
#include "engine/Attic.h"

#include "platform/FileRoutines.h"
#include "platform/MountBoundaries.h"
#include "engine/FileCopy.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "settings/SettingsModel.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace {

// Fixed-width fields from year down to seconds, so sorting names as text sorts them by time;
// runStart accepts only names that this format produces unchanged.
const QString RunNameFormat = QStringLiteral("yyyy-MM-dd HHmmss");

// Where something is mounted at or inside the entry `name` of the folder: "" for the entry itself, else its
// path inside the entry; nothing when nothing is (a file is never a folder that holds a mount).
std::optional<std::string> mountPointAt(const FolderHandle &folder, const std::string &name)
{
    // Checked without following a link, so only a real folder can report a mount.
    struct stat st;
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // EXDEV from opening on the same mount means the entry is itself a mount point, reported as
    // the empty path; any other failure counts as nothing mounted.
    const int fd = openFolderOnSameMount(folder.fd(), name.c_str());
    if (fd < 0)
        return errno == EXDEV ? std::optional<std::string>(std::string()) : std::nullopt;
    // Otherwise the search goes on inside the folder, whose descriptor is closed before the answer
    // returns.
    std::optional<std::string> inside = mountPointInside(fd);
    ::close(fd);
    return inside;
}

// What removing the entry would give back to its file system: the blocks of its files that have no other
// name, and of its folders, on its own mount.
std::int64_t bytesFreedByRemoving(int folderFd, const char *name)
{
    struct stat st;
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    // st_blocks counts 512-byte units: a file of 8 blocks frees 4096 bytes, but a file with a
    // second hard link frees nothing, since its blocks stay in use; a folder always counts its own
    // blocks.
    std::int64_t bytes = S_ISDIR(st.st_mode) || st.st_nlink == 1 ? std::int64_t(st.st_blocks) * 512 : 0;
    if (!S_ISDIR(st.st_mode))
        return bytes;
    // Only a folder on the same mount is entered; each child is measured recursively, again
    // without following links.
    const int fd = openFolderOnSameMount(folderFd, name);
    if (fd < 0)
        return 0; // a mount point stays, and frees nothing
    const FolderHandle folder(fd);
    std::vector<std::string> names;
    folderEntryNames(folder, names);
    for (const std::string &child : names)
        bytes += bytesFreedByRemoving(folder.fd(), child.c_str());
    return bytes;
}

bool sameFileSystem(const FolderHandle &a, const FolderHandle &b)
{
    struct stat first;
    struct stat second;
    // Same device for both open folders; a failed fstat counts as different file systems.
    return ::fstat(a.fd(), &first) == 0 && ::fstat(b.fd(), &second) == 0 && first.st_dev == second.st_dev;
}

// The bytes free for this process (root may use the blocks a file system keeps back for it).
std::int64_t freeBytes(const struct statvfs &fs)
{
    // Example: 1000 free blocks of 4096 bytes give 4,096,000 bytes; for an ordinary user only
    // f_bavail counts, for root f_bfree, which includes the reserved blocks.
    return std::int64_t(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * std::int64_t(fs.f_frsize);
}

// A file of `bytes` fits: the blocks for it are free, and a name for it.
bool fits(const FolderHandle &folder, std::int64_t bytes)
{
    struct statvfs fs;
    // Also needs a free inode, except where f_files is 0 and the file system keeps no inode count;
    // a failed fstatvfs counts as not fitting.
    return ::fstatvfs(folder.fd(), &fs) == 0 && freeBytes(fs) >= bytes && (fs.f_files == 0 || fs.f_favail > 0);
}

} // namespace

Attic::Attic(TargetTree tree, const QString &path, const QDateTime &runStart)
    : m_tree(std::move(tree)), m_path(path), m_runStart(runStart), m_runName(runName(runStart).toStdString())
{
}

QString Attic::runName(const QDateTime &start)
{
    return start.toString(RunNameFormat);
}

QDateTime Attic::runStart(QStringView name)
{
    const QDateTime start = QDateTime::fromString(name.toString(), RunNameFormat);
    // A text that parses but does not come back unchanged from formatting its parsed time is not a
    // run's name.
    return start.isValid() && runName(start) == name ? start : QDateTime();
}

QString Attic::path() const
{
    return m_path;
}

QString Attic::runPath(std::string_view run) const
{
    // The run (or a path inside the attic) is decoded from native bytes and joined to the display
    // path with a slash.
    return m_path + u'/' + decodeRelative(run);
}

int Attic::claimRunFolder()
{
    // Runs that start within one second (or a clock set back) each keep a folder of their own.
    constexpr int Tries = 600;
    int error = 0;
    // Cleared so that, when the attic root cannot be made, moveFailureLine looks for an obstacle
    // from the root.
    m_lastFolder.clear();
    const FolderHandle root = m_tree.makeFolders({}, error);
    // Each EEXIST moves the start one second on and tries that name; after 600 taken names EEXIST
    // is returned.
    for (int i = 0; root.isOpen() && i < Tries; ++i) {
        if (::mkdirat(root.fd(), m_runName.c_str(), 0700) == 0) {
            m_claimed = true;
            return 0;
        }
        // Any other mkdirat error ends the search at once.
        if (errno != EEXIST)
            return errno;
        m_runStart = m_runStart.addSecs(1);
        m_runName = runName(m_runStart).toStdString();
    }
    // When the attic root itself could not be made, makeFolders' error is returned.
    return root.isOpen() ? EEXIST : error;
}

int Attic::moveIn(const FolderHandle &from, std::string_view name, std::string_view relative, std::string *mountPoint)
{
    // The mount check comes before claiming, so a refused move never leaves an empty run folder.
    // Example: relative "a/b" with a mount at "x" inside gives mountPoint "a/b/x"; a mount at the
    // entry itself gives just "a/b".
    const std::string fromName(name);
    // A rename would carry along whatever is mounted at or inside a folder.
    if (const std::optional<std::string> inside = mountPointAt(from, fromName)) {
        if (mountPoint)
            *mountPoint = std::string(relative) + (inside->empty() ? "" : "/") + *inside;
        return EBUSY;
    }
    // The run folder is made at the first move that gets this far, so a run that moves nothing
    // leaves none behind.
    if (!m_claimed) {
        if (const int error = claimRunFolder(); error != 0)
            return error;
    }
    // An entry at the top of the backup goes into the run folder itself; otherwise its parent path
    // is appended after a slash.
    const std::string folder = m_runName + (parentOf(relative).empty() ? "" : "/") + std::string(parentOf(relative));
    // Consecutive moves into the same parent reuse the open handle; a different parent is made and
    // opened through the tree.
    if (!m_folder.isOpen() || folder != m_folderRelative) {
        int error = 0;
        // Recorded before the attempt, so moveFailureLine can name what blocked it even when
        // making the folder fails.
        m_lastFolder = folder;
        m_folder = m_tree.makeFolders(folder, error);
        if (!m_folder.isOpen())
            return error;
        // The cached path changes only after a successful open, so a folder that failed is tried
        // again at the next move.
        m_folderRelative = folder;
    }
    const std::string toName(nameOf(relative));
    // Never over what is there: what an earlier run kept must not be replaced.
    return renameWithoutReplacing(from.fd(), fromName.c_str(), m_folder.fd(), toName.c_str());
}

QString Attic::moveFailureLine(const QString &path, int error, const QString &mountPoint) const
{
    const QString cannot = QStringLiteral("..cannot move ") + path + QStringLiteral(" to the attic: ");
    // A mount reported by moveIn gets its own line; EBUSY without one falls through to the
    // system's text.
    if (error == EBUSY && !mountPoint.isEmpty())
        return cannot + QStringLiteral("another file system is mounted at ") + mountPoint;
    const std::optional<TargetTree::Obstacle> obstacle =
        error == ELOOP || error == ENOTDIR || error == EXDEV ? m_tree.obstacleOnTheWay(m_lastFolder) : std::nullopt;
    // A link in the way is named whatever the error was.
    if (obstacle && obstacle->kind == TargetTree::Obstacle::Kind::Link)
        return cannot + obstacleText(*obstacle);
    if (error != EXDEV)
        return cannot + qt_error_string(error);
    // The attic is placed on the backup folder's file system; something mounted in its way defeats that.
    const QString where = obstacle ? QFile::decodeName(obstacle->path) : m_path;
    return QStringLiteral("..") + path +
           QStringLiteral(": cannot keep the earlier version: the attic is on another file system (") + where +
           (obstacle ? QStringLiteral(" is a mount point); unmount it")
                     : QStringLiteral("); keep it on the backup "
                                      "folder's file system")) +
           QStringLiteral(" or turn the attic off");
}

void Attic::noteMoved(RunContext &context, const QString &path, std::int64_t files)
{
    // A moved folder adds the number of files it held, not one.
    m_filesMoved += files;
    if (context.options.showactions)
        context.addtolog(QStringLiteral("..moved to the attic: ") + path);
}

void Attic::report(RunContext &context) const
{
    if (m_filesMoved > 0)
        context.addtolog(QStringLiteral("..") + QString::number(m_filesMoved) + QStringLiteral(" files moved to the attic"));
}

bool Attic::listRuns(const TargetTree &attic, std::vector<Run> &found, int &error)
{
    found.clear();
    const FolderHandle root = attic.openFolder({}, error);
    // A missing attic is no error: true with no runs and error reset to 0; any other open failure
    // returns false with its error.
    if (!root.isOpen())
        return error == ENOENT ? (error = 0, true) : false;
    std::vector<std::string> names;
    if ((error = folderEntryNames(root, names)) != 0)
        return false;
    for (const std::string &name : names) {
        const QDateTime start = runStart(QString::fromLatin1(name));
        struct stat st;
        // Only names that round-trip through the run format and are real folders, not links,
        // become runs; anything else is left alone.
        if (start.isValid() && ::fstatat(root.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            found.push_back({name, start});
    }
    // The names sort as their times do.
    std::sort(found.begin(), found.end(), [](const Run &a, const Run &b) { return a.name < b.name; });
    return true;
}

bool Attic::removeRun(RunContext &context, const Run &run, const QString &reason)
{
    std::vector<std::string> left;
    const int error = m_tree.remove(run.name, &left);
    // ENOENT means the run is already gone, which counts as removed.
    if (error == 0 || error == ENOENT) {
        context.addtolog(QStringLiteral("..removed from the attic") + reason + QStringLiteral(": ") +
                         runPath(run.name));
        return true;
    }
    // Any failure marks the attic step failed, even when parts of the run were removed.
    m_removalFailed = true;
    if (error == EXDEV) {
        // For EXDEV the tree reports in left each mount point it would not cross, and each gets a
        // failure line.
        for (const std::string &point : left)
            context.addFailure(QStringLiteral("..left ") + runPath(point) +
                               QStringLiteral(" in the attic: another file system is mounted there"));
        return false;
    }
    context.addFailure(QStringLiteral("..failed to remove ") + runPath(run.name) + QStringLiteral(" from the attic: ") +
                       qt_error_string(error));
    return false;
}

std::vector<Attic::Run> Attic::removableRuns() const
{
    std::vector<Run> found;
    int error = 0;
    // An unreadable attic or one without runs leaves nothing to remove.
    if (!runs(found, error) || found.empty())
        return {};
    found.pop_back(); // the newest stays, however old
    // This run's own folder stays as well; when it is already the newest, pop_back took it and
    // nothing is erased here.
    std::erase_if(found, [this](const Run &run) { return run.name == m_runName; });
    return found;
}

void Attic::removeRunsOlderThan(RunContext &context, std::int64_t days, const QDateTime &now)
{
    if (days <= 0)
        return;
    // Strictly older than the limit: with days of 30 a run that started exactly 30 days before now
    // stays.
    const QDateTime limit = now.addDays(-days);
    for (const Run &run : removableRuns()) {
        if (run.start < limit)
            removeRun(context, run, {});
    }
}

int Attic::makeRoom(RunContext &context, std::int64_t bytes, const FolderHandle &into, const QString &path)
{
    const QString wanted = path + QStringLiteral(" (") + sizeToText(bytes) + u')';
    int error = 0;
    const FolderHandle root = m_tree.openFolder({}, error);
    struct statvfs fs;
    // Removing runs can only help when the attic root opens and shares the file system of the
    // folder being copied into.
    if (!root.isOpen() || !into.isOpen() || !sameFileSystem(root, into) || ::fstatvfs(into.fd(), &fs) != 0) {
        context.addtolog(QStringLiteral("..the backup's disk is full, and the attic holds nothing on it to remove "
                                        "for ") +
                         wanted);
        return 0;
    }
    const std::vector<Run> removable = removableRuns();
    std::int64_t held = 0;
    for (const Run &run : removable) {
        // Earlier runs do not change while this one goes on: each is measured once.
        const auto [known, added] = m_heldBytes.try_emplace(run.name, 0);
        // try_emplace inserts 0 only for a name not yet known, which is then measured; a known run
        // keeps its earlier figure.
        if (added)
            known->second = bytesFreedByRemoving(root.fd(), run.name.c_str());
        held += known->second;
    }
    // Rounded up to whole fragments: 5000 bytes on 4096-byte fragments need 8192. A reported size
    // of 0 is treated as 1 so the division is defined.
    const std::int64_t block = std::max<std::int64_t>(fs.f_frsize, 1);
    const std::int64_t needed = (bytes + block - 1) / block * block;
    const std::int64_t free = freeBytes(fs);
    // When even all removable runs could not free enough, none is touched, so no run is lost for a
    // copy that cannot fit anyway.
    if (removable.empty() || free + held < needed) {
        context.addtolog(QStringLiteral("..the backup's disk is full: ") + wanted +
                         QStringLiteral(" does not fit even without the attic's older runs (") + sizeToText(free) +
                         QStringLiteral(" free, ") + sizeToText(held) +
                         QStringLiteral(" in those runs), so none was removed"));
        return 0;
    }
    context.addtolog(QStringLiteral("..the backup's disk is full: the attic's oldest runs make room for ") + wanted);
    int removed = 0;
    for (const Run &run : removable) {
        // The fit is checked only after a run has gone, since the disk was just found full; a run
        // that fails to go is not counted and the next oldest is tried.
        if (removed > 0 && fits(into, needed))
            break;
        if (removeRun(context, run, QStringLiteral(" to make room")))
            ++removed;
    }
    // The number actually removed; 0 tells the caller nothing changed.
    return removed;
}
