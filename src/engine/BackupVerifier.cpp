/*
 * Checks an item's backup against its source without running a backup. It lists both sides,
 * matches each source file to its backup entry, and reads only the pairs whose size, time and kind
 * still agree, hashing both sides to compare their contents. verifyAll goes through the items in
 * order. verifyItem shows the bars and catches exceptions around verifySteps, which refuses any
 * backup folder a run would refuse, builds the lists, calls compareTrees and, when repairing,
 * copyAgain. compareTrees keeps its totals in m_counts and marks differing entries in a vector
 * indexed like the source list; copyAgain uses that vector to cut the source list down before the
 * copy step.
 */
#include "engine/BackupVerifier.h"

#include "platform/Clock.h"
#include "platform/FileDescriptor.h"
#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/Attic.h"
#include "engine/BuildFileList.h"
#include "engine/ChangeDetection.h"
#include "engine/CopyChangedFiles.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "engine/FilePairHasher.h"
#include "engine/ItemBackupFolder.h"
#include "engine/ListingProblems.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "engine/SourceFilter.h"
#include "engine/SourceRootWatch.h"
#include "engine/TargetTree.h"
#include "log/ActivityLog.h"
#include "settings/SettingsModel.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <unordered_set>

namespace {

// Column indices into the items table, read per row by verifySteps.
constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;
// compareTrees updates the caption and the bar and processes events only when b is 0, 50, 100 and
// so on, not at every entry.
constexpr qsizetype ProcessEventsEvery = 50;

// How one pair ended: compareTrees counts Same and Differ as compared, counts Unreadable and
// NotCompared apart, and stops its loop on Interrupted.
enum class PairResult
{
    Same,
    Differ,
    Unreadable,
    NotCompared,
    Interrupted,
};

// Puts a fresh stat into the list's Status form, so that fileChange can judge two open files the
// same way it judges two listed entries.
FileList::Status statusOf(const struct stat &st)
{
    return FileList::Status{st.st_size, st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec), st.st_mode};
}

// Inode, size and modification time to the nanosecond; mode and other times are not compared.
bool sameState(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads the pairs of a source list and its backup: the backup side folder by folder beneath the item
// folder, never through a link, the source side as the run reads it.
class PairReader
{
public:
    // The trailing delimiter lets compare append a decoded relative path directly to the item
    // folder.
    PairReader(RunContext &context, const FileList &source, const TargetTree &tree, const QString &itemFolder)
        : m_context(context), m_source(source), m_tree(tree), m_itemBase(ensureTrailingChar(itemFolder, PathDelimiter))
    {
    }

    PairResult compare(qsizetype b);

private:
    // The backup's file at relative, open for reading; -1 with errno.
    int openBackup(std::string_view relative);
    // Logs a failure naming the path and the reason, so each caller can return its result in one
    // line.
    PairResult unreadable(const QString &path, const QString &reason);

    RunContext &m_context;
    const FileList &m_source;
    const TargetTree &m_tree;
    const QString m_itemBase;
    FilePairHasher m_hasher;
    // Files come folder by folder, so the folder last read stays open for the next ones.
    std::string m_folderRelative;
    FolderHandle m_folder;
};

// The folder handle is reopened only when the parent differs from the last one. After a failed
// open, the name is stored but the handle stays closed, so the next file in that folder tries
// again. O_NOFOLLOW makes a link in the file's place fail with ELOOP, and O_NONBLOCK keeps a FIFO
// from blocking the open.
int PairReader::openBackup(std::string_view relative)
{
    const std::string_view folder = parentOf(relative);
    if (!m_folder.isOpen() || folder != m_folderRelative) {
        int error = 0;
        m_folder = m_tree.openFolder(folder, error);
        m_folderRelative.assign(folder);
        if (!m_folder.isOpen()) {
            // Copies openFolder's error into errno, so the caller reads either failure the same
            // way.
            errno = error;
            return -1;
        }
    }
    const std::string name(nameOf(relative));
    return ::openat(m_folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

PairResult PairReader::unreadable(const QString &path, const QString &reason)
{
    m_context.addFailure(QStringLiteral("..cannot verify ") + path + QStringLiteral(": ") + reason);
    return PairResult::Unreadable;
}

// Opens the source as the copy step does and the backup through the cached folder. Both are hashed
// only if the backup is still a regular file that fileChange finds equal to the source as it is
// now. Both are then checked for changes made during the read. Example: a backup whose size
// matches but whose digest differs is logged and returned as Differ.
PairResult PairReader::compare(qsizetype b)
{
    const std::string relative = m_source.relativePath(b);
    const QString sourcePath = m_source.path(b);
    const QString backupPath = m_itemBase + decodeRelative(relative);

    CopySource source;
    source.open(m_source.nativePath(b));
    if (source.missing())
        return PairResult::NotCompared; // gone since the listing, as the copy step sees it
    if (source.error() != 0)
        return unreadable(sourcePath, qt_error_string(source.error()));
    // The descriptor may hold -1; in that case the errno tested below comes from openBackup, and
    // otherwise from fstat.
    const FileDescriptor backup(openBackup(relative));
    struct stat backupBefore;
    if (backup.get() < 0 || ::fstat(backup.get(), &backupBefore) != 0) {
        // Gone, or a link or a folder in its place since the listing: no longer this file's copy.
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return PairResult::NotCompared;
        return unreadable(backupPath, qt_error_string(errno));
    }
    // Rechecks against the files as they are now, not the listing, because either may have changed
    // since. A mismatch here means a backup would copy the file again, so it is not counted as
    // differing.
    if (!S_ISREG(backupBefore.st_mode) ||
        fileChange(statusOf(source.status()), statusOf(backupBefore), m_tree) != FileChange::None)
        return PairResult::NotCompared;

    // Clean pages of the backup leave the cache, so that what is read comes from the disk.
    (void)::posix_fadvise(backup.get(), 0, 0, POSIX_FADV_DONTNEED);
    // The size from the source's status at open is the progress total for this pair.
    const std::int64_t total = source.status().st_size;
    m_context.setBarCaption(RunHost::Bar::Step, visibleText(sourcePath.mid(sourcePath.lastIndexOf(u'/') + 1)));
    // Called per chunk read: it shows progress, waits while paused, and stops the hashing by
    // returning false once an abort is set.
    const auto [sourceSide, backupSide] = m_hasher.hash(source.fd(), backup.get(), [&](std::int64_t done) {
        copyProgress(m_context, done, total);
        m_context.waitWhilePaused();
        return !m_context.state.abort;
    });
    // Checked before the read errors, so an aborted pair is never counted as unreadable.
    if (m_context.state.abort)
        return PairResult::Interrupted;
    if (sourceSide.error != 0)
        return unreadable(sourcePath, qt_error_string(sourceSide.error));
    if (backupSide.error != 0)
        return unreadable(backupPath, qt_error_string(backupSide.error));

    // A pair that changed while it was read says nothing about the backup.
    struct stat sourceAfter;
    struct stat backupAfter;
    if (::fstat(source.fd(), &sourceAfter) != 0 || !sameState(source.status(), sourceAfter))
        return unreadable(sourcePath, QStringLiteral("the file changed while it was read"));
    if (::fstat(backup.get(), &backupAfter) != 0 || !sameState(backupBefore, backupAfter))
        return unreadable(backupPath, QStringLiteral("the file changed while it was read"));

    // Equal only when both the byte counts and the digests match.
    if (sourceSide.size == backupSide.size && sourceSide.digest == backupSide.digest)
        return PairResult::Same;
    m_context.addFailure(QStringLiteral("..content differs from the source: ") + backupPath);
    return PairResult::Differ;
}

} // namespace

BackupVerifier::BackupVerifier(SettingsModel &settings, RunState &state, RunHost &host, ActivityLog &log, Clock &clock)
    : m_settings(settings), m_state(state), m_host(host), m_log(log), m_clock(clock)
{
}

// Counts are reset so that each item reports only its own. A std::exception ends the item as a
// failure and gives false. The bars are hidden on both paths because the catch does not rethrow.
bool BackupVerifier::verifyItem(int row, bool repair)
{
    m_counts = {};
    m_host.setBarCaption(RunHost::Bar::Overall, QString());
    m_host.setBarVisible(RunHost::Bar::Overall, true);
    m_host.setBarVisible(RunHost::Bar::Step, true);
    bool result = false;
    try {
        // An empty line separates one item's log from the next.
        m_log.addtolog(QString());
        result = verifySteps(row, repair);
    } catch (const std::exception &e) {
        m_log.addFailure(QStringLiteral("..exception: ") + QString::fromLocal8Bit(e.what()));
    }
    m_host.setBarVisible(RunHost::Bar::Overall, false);
    m_host.setBarVisible(RunHost::Bar::Step, false);
    return result;
}

// verifyItem is called before the && so that every item is still verified after one fails. An
// abort stops the loop and makes the result false even if every verified item was good.
bool BackupVerifier::verifyAll(bool repair)
{
    const int count = m_settings.items.count();
    m_host.setBarVisible(RunHost::Bar::Items, true);
    m_host.setBarMax(RunHost::Bar::Items, count);
    bool allGood = true;
    for (int row = 0; row < count && !m_state.abort; ++row) {
        m_host.setBarPosition(RunHost::Bar::Items, row + 1);
        allGood = verifyItem(row, repair) && allGood;
    }
    m_host.setBarVisible(RunHost::Bar::Items, false);
    return allGood && !m_state.abort;
}

bool BackupVerifier::verifySteps(int row, bool repair)
{
    const SettingsOptions &options = m_settings.options;
    RunContext context(options, m_state, m_host, m_log);
    const QString source = m_settings.items.getColValue(row, SourceColumn);
    const QString target = m_settings.items.getColValue(row, TargetColumn);
    m_log.addtolog(QStringLiteral("--- [") + source + QStringLiteral("] VERIFICATION STARTED ---"));

    // The backup folder as a run finds it, and refused where a run refuses it.
    const ItemBackupFolder backupFolder(source, target, options.dontcreatedir);
    // An empty refusal means the backup folder may be verified.
    const QString refusal = backupFolder.refusal(options, m_settings.items, row);
    if (!refusal.isEmpty()) {
        m_log.addFailure(refusal);
        return false;
    }
    const QString &sourceRoot = backupFolder.sourceRoot;
    const QString &itemFolder = backupFolder.itemFolder;
    const TargetTree &tree = backupFolder.tree;
    // Taken before listing, so that a repair can tell whether the source root was unmounted or
    // replaced since the start.
    const SourceRootWatch sourceWatch(source);

    FileList sourceList;
    FileList targetList;
    context.setBarCaption(RunHost::Bar::Overall, QStringLiteral("Generating file lists.."));
    m_log.addtolog(QStringLiteral("Generating source file list [") + sourceRoot + QStringLiteral("].."));
    ListingOptions sourceListing;
    // Keeps the backup folder and its ancestors out of the source list, so a backup stored inside
    // its source is not compared as source files.
    sourceListing.excludedFolders = backupFolderAndAncestors(itemFolder, backupFolder.targetRoot);
    sourceListing.reservedRootName = backupFolder.innerAttic;
    buildFileList(sourceList, source, sourceListing);
    bool good = !logListingProblems(m_log, sourceList);
    // Only the source list is filtered; since compareTrees walks the source list, filtered-out
    // files are never compared.
    if (options.enable_filter)
        filterSourceList(context, m_settings.masks, sourceList);
    m_log.addtolog(QStringLiteral("Generating backup file list [") + itemFolder + QStringLiteral("].."));
    // Read only: leftovers of a killed copy are a run's to remove.
    buildFileList(targetList, itemFolder, backupFolder.listing());
    good = !logListingProblems(m_log, targetList) && good;
    logMountPoints(m_log, targetList);

    std::vector<bool> differing;
    good = compareTrees(context, sourceList, targetList, tree, itemFolder, differing) && good;
    // Repair runs only when some pair differs and no abort is set.
    if (repair && m_counts.differing > 0 && !m_state.abort) {
        if (sourceWatch.unchanged()) {
            // The attic is built in every repair but handed to the copy step only when
            // options.attic is set; report and removalFailed are called either way.
            Attic attic(backupFolder.atticTree(), backupFolder.attic.folder, m_clock.now());
            good = copyAgain(context, sourceList, targetList, tree, itemFolder, differing,
                             options.attic ? &attic : nullptr) &&
                   good;
            attic.report(context);
            good = good && !attic.removalFailed();
        } else {
            m_log.addFailure(QStringLiteral("..source folder [") + sourceRoot +
                             QStringLiteral("] is no longer the folder the verification started with (unmounted or "
                                            "replaced); nothing copied"));
            good = false;
        }
    }
    return good;
}

bool BackupVerifier::compareTrees(RunContext &context, const FileList &source, const FileList &target,
                                  const TargetTree &tree, const QString &itemFolder, std::vector<bool> &differing)
{
    m_log.addtolog(QStringLiteral("Comparing the backup's files with their sources.."));
    PairReader reader(context, source, tree, itemFolder);
    const qsizetype count = source.count();
    // One flag per source entry, at the same index, all false until a pair differs.
    differing.assign(static_cast<std::size_t>(count), false);
    bool interrupted = false;
    for (qsizetype b = 0; b < count && !interrupted; ++b) {
        if (b % ProcessEventsEvery == 0) {
            context.setBarCaption(RunHost::Bar::Overall, QStringLiteral("Verifying files (%1/%2)").arg(b).arg(count));
            // Inside the loop count is at least 1; for example, b = 50 of 200 gives position 25.
            context.setBarPosition(RunHost::Bar::Overall, b * 100 / count);
            context.processEvents();
        }
        context.waitWhilePaused();
        if (m_state.abort) {
            interrupted = true;
            break;
        }
        // Folders are neither compared nor counted.
        if (source.isFolder(b))
            continue;
        const qsizetype j = target.find(source.relativePath(b));
        // A missing entry, a non-regular backup, or a size, time or kind mismatch is counted
        // without opening either file.
        if (j == FileList::NotFound || !S_ISREG(target.status(j).mode) ||
            fileChange(source.status(b), target.status(j), tree) != FileChange::None) {
            ++m_counts.notCompared;
            continue;
        }
        switch (reader.compare(b)) {
        case PairResult::Same:
            ++m_counts.compared;
            m_counts.bytes += source.size(b);
            break;
        case PairResult::Differ:
            ++m_counts.compared;
            m_counts.bytes += source.size(b);
            ++m_counts.differing;
            differing[static_cast<std::size_t>(b)] = true;
            break;
        case PairResult::Unreadable:
            ++m_counts.unreadable;
            break;
        case PairResult::NotCompared:
            ++m_counts.notCompared;
            break;
        // This breaks only the switch; the loop condition then ends the loop.
        case PairResult::Interrupted:
            interrupted = true;
            break;
        }
    }
    context.setBarCaption(RunHost::Bar::Step, QString());
    if (interrupted)
        m_log.addtolog(QStringLiteral("..verification interrupted by user."));
    m_log.addtolog(QStringLiteral("..") + QString::number(m_counts.compared) + QStringLiteral(" files compared (") +
                   sizeToText(m_counts.bytes) + QStringLiteral("): ") + QString::number(m_counts.differing) +
                   QStringLiteral(" differ, ") + QString::number(m_counts.unreadable) +
                   QStringLiteral(" could not be read."));
    if (m_counts.notCompared > 0) {
        m_log.addtolog(QStringLiteral("..") + QString::number(m_counts.notCompared) +
                       QStringLiteral(" files not compared: the backup lacks them or holds another size, time or "
                                      "kind (a backup copies them)."));
    }
    // Pairs not compared do not fail the verification; only an interruption, a differing pair or
    // an unreadable pair does.
    return !interrupted && m_counts.differing == 0 && m_counts.unreadable == 0;
}

// Reduces the source list to the differing files and their folders, then copies them with the copy
// step into the item folder. Replaced files go to the attic when one is passed.
bool BackupVerifier::copyAgain(RunContext &context, FileList &source, const FileList &target, const TargetTree &tree,
                               const QString &itemFolder, const std::vector<bool> &differing, Attic *attic)
{
    // The files and the folders above them, so that the copy step gives those folders back their times.
    std::unordered_set<std::string> folders;
    // Gathers every ancestor of each differing file; for "a/b/f" that is "a/b" and then "a", and
    // the walk stops at an empty parent.
    for (qsizetype i = 0; i < source.count(); ++i) {
        if (!differing[static_cast<std::size_t>(i)])
            continue;
        const std::string relative = source.relativePath(i);
        for (std::string_view folder = parentOf(relative); !folder.empty(); folder = parentOf(folder))
            folders.emplace(folder);
    }
    // Keeps each differing file and each listed folder that is one of the gathered ancestors;
    // every other entry leaves the list.
    source.retainIf([&](qsizetype i) {
        return differing[static_cast<std::size_t>(i)] ||
               (source.isFolder(i) && folders.contains(source.relativePath(i)));
    });

    m_log.addtolog(QStringLiteral("Copying the differing files again.."));
    int attempts = 0;
    int copied = 0;
    const bool ok =
        copyChangedFiles(context, source, target, tree, attempts, copied, itemFolder, attic, CopyChoice::Every);
    // The file system is synced only when at least one file was copied; a sync error fails the
    // repair even if every copy succeeded.
    const int flushError = copied > 0 ? tree.syncFileSystem() : 0;
    m_counts.copiedAgain = copied;
    // Reported as copied/attempted, for example 3/4 when one of four copies failed.
    const QString counts = QString::number(copied) + u'/' + QString::number(attempts);
    if (!ok)
        m_log.addFailure(QStringLiteral("..error(s) while copying, ") + counts + QStringLiteral(" files copied"));
    else
        m_log.addtolog(QStringLiteral("..") + counts + QStringLiteral(" files copied again"));
    if (flushError != 0)
        m_log.addFailure(QStringLiteral("..error writing the backup to disk: ") + qt_error_string(flushError));
    return ok && flushError == 0;
}
