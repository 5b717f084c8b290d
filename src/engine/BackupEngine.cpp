/*
 * Runs backups of list items: backUpItem refuses re-entry, sets up the host's bars and the shared
 * run flags and restores them on every exit, and runSteps finds the item's row, stamps its Last
 * Backup, asks and hands over to runGuardedSteps. That method lists the source (with the target
 * listed meanwhile on a helper thread when no space question comes between), filters and checks
 * it, previews changes, prepares synchronisation, copies, flushes, finishes deletions, prunes the
 * attic, archives and writes the end line. Step failures collect in m_stepFailed instead of ending
 * the run; recordRun turns them, user stops and aborts into the stored outcome.
 */
#include "engine/BackupEngine.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "widgetmodels/EditRules.h"
#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/ArchiveSteps.h"
#include "engine/Attic.h"
#include "engine/BackgroundListing.h"
#include "engine/BuildFileList.h"
#include "engine/CaseInsensitiveNames.h"
#include "engine/CopyChangedFiles.h"
#include "engine/FileList.h"
#include "engine/ItemBackupFolder.h"
#include "engine/ListingProblems.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "engine/RunEndLine.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"
#include "engine/ShowChangedFiles.h"
#include "engine/SourceFilter.h"
#include "engine/SourceRootWatch.h"
#include "engine/SynchronizeBackup.h"
#include "engine/TargetTree.h"
#include "engine/EngineRoutines.h"
#include "log/ActivityLog.h"
#include "settings/ItemFolders.h"
#include "settings/ItemStateFile.h"
#include "settings/SettingsModel.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Column indices within an item line of the settings list.
constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;
constexpr int LastBackupColumn = 4;

// Runs its action when the scope ends, however it ends.
template <typename Action> class FinalBlock
{
public:
    explicit FinalBlock(Action action) : m_action(std::move(action)) {}
    ~FinalBlock() { m_action(); }
    // Not copyable, so the action runs exactly once, from the one object that owns it.
    FinalBlock(const FinalBlock &) = delete;
    FinalBlock &operator=(const FinalBlock &) = delete;

private:
    Action m_action;
};

QString countText(qsizetype count)
{
    return QString::number(count);
}

// One line for each pipe, socket or device the listing passed over: nothing can back them up, and
// nobody should wonder where they went. Not a failure.
void logSkippedEntries(ActivityLog &log, const FileList &list)
{
    for (const FileList::Skipped &skipped : list.skipped()) {
        // A FIFO is called a named pipe, a socket a socket, and any other skipped mode a device.
        const QString kind = S_ISFIFO(skipped.mode)   ? QStringLiteral("named pipe")
                             : S_ISSOCK(skipped.mode) ? QStringLiteral("socket")
                                                      : QStringLiteral("device");
        log.addtolog(QStringLiteral("..skipped ") + kind + u' ' + list.root() + decodeRelative(skipped.relativePath) +
                     QStringLiteral(": not a file or folder"));
    }
}

} // namespace

BackupEngine::BackupEngine(SettingsModel &settings, RunState &state, RunHost &host, ActivityLog &log, Clock &clock,
                           ArchiveSteps *archive)
    : m_settings(settings), m_state(state), m_host(host), m_log(log), m_clock(clock), m_archive(archive)
{
}

QString BackupEngine::sourceFolderName(const QString &source) const
{
    // With dontcreatedir the backup goes straight into the target, so no folder name is derived
    // from the source.
    return m_settings.options.dontcreatedir ? QString() : folderNameToken(source);
}

bool BackupEngine::backUpItem(const QString &backupname, const QString &Asource, const QString &Atarget)
{
    // Cleared first, so a refused call leaves no record from an earlier item behind.
    m_lastRecord.reset();
    // A call while a run is active or aborted is refused and counts as failed; no record is
    // written since m_run is not touched.
    if (m_state.running || m_state.abort) {
        m_lastRunFailed = true;
        return false;
    }
    m_stepFailed = false;
    m_sourceChangeReported = false;
    m_run.reset();
    m_userStop.reset();
    m_log.clearFirstFailure();

    m_host.setBarCaption(RunHost::Bar::Overall, QString());
    m_host.setBarVisible(RunHost::Bar::Overall, true);
    m_host.setBarVisible(RunHost::Bar::Step, true);
    m_state.running = true;
    // Saved before any step can change it, so the final block puts it back.
    const QString caption = m_host.caption();
    // Runs on every exit, including an exception, so bars, the running flag and the active name
    // never outlive the item.
    FinalBlock finalBlock([&] {
        m_host.setBarVisible(RunHost::Bar::Overall, false);
        m_host.setBarVisible(RunHost::Bar::Step, false);
        m_state.running = false;
        m_state.activeBackupName.clear();
        m_host.setCaption(caption);
    });

    bool result = false;
    try {
        m_log.addtolog(QString());
        // The empty line separates this item's log from the previous one.
        result = runSteps(backupname, Asource, Atarget);
    } catch (const std::exception &e) {
        m_log.addFailure(QStringLiteral("..exception: ") + QString::fromLocal8Bit(e.what()));
    }
    // A run can return true yet fail: an abort or a step error returns true with m_stepFailed set.
    m_lastRunFailed = !result || m_stepFailed;
    // After m_lastRunFailed, so the record and the flag agree on the same step failures.
    recordRun(Asource, Atarget, result);
    return result;
}

bool BackupEngine::runSteps(const QString &backupname, const QString &Asource, const QString &Atarget)
{
    const SettingsOptions &options = m_settings.options;
    ListBoxLines &items = m_settings.items;

    // The first row with this source and target is the item; a duplicate further down is never
    // found.
    int row = -1;
    for (int r = 0; r < items.count() && row < 0; ++r) {
        if (items.getColValue(r, SourceColumn) == Asource && items.getColValue(r, TargetColumn) == Atarget)
            row = r;
    }
    // No row means no m_run, so recordRun later writes nothing.
    if (row < 0) {
        m_log.addtolog(QStringLiteral("Failed to locate S:") + Asource + QStringLiteral(" T:") + Atarget);
        return false;
    }
    // The Last Backup stamp is set before anything is asked, whatever the outcome.
    m_run.emplace();
    m_run->started = m_clock.nowDays();
    items.setColValue(row, LastBackupColumn, dateTimeToText(m_run->started));
    m_settings.saveBackupTimes();

    if (options.promptbefore) {
        m_host.restoreToFront();
        // Anything but Yes, including closing the question, refuses the run; Yes is the default
        // answer.
        if (m_host.ask(QStringLiteral("Ready to start backup now?\n") + visibleText(backupname),
                       RunHost::Answer::Yes) != RunHost::Answer::Yes) {
            noteUserStop(RunOutcome::Refused);
            m_state.running = false;
            return false;
        }
    }

    m_host.setStatusText(QStringLiteral("Backing up ") + visibleText(Asource) + QStringLiteral(".."));
    m_log.addtolog(QStringLiteral("--- [") + Asource + QStringLiteral("] BACKUP STARTED ---"));
    // Each option that is on logs its line, always in this order.
    const std::pair<bool, const char *> banners[] = {
        {options.showchanged, "--- show changed files"},
        {options.skipexceptions, "--- skip exceptions"},
        {options.dontcreatedir, "--- skip directory creation"},
        {options.synchronize, "--- synchronize backup"},
        {options.showactions, "--- show all actions"},
        {options.autoarchive, "--- creating archive after backup"},
    };
    for (const auto &[on, text] : banners) {
        if (on)
            m_log.addtolog(QString::fromLatin1(text));
    }
    m_state.activeBackupName = backupname;

    // The end line's duration is measured from here, so the prompt above is not counted.
    const qint64 startMs = m_clock.elapsedMs();
    try {
        // An exception from the steps is caught here, shown unless skipexceptions is set, and ends
        // the item with a Failed end line and false.
        return runGuardedSteps(row, Asource, Atarget, startMs);
    } catch (const std::exception &e) {
        m_log.addFailure(QStringLiteral("..exception: ") + QString::fromLocal8Bit(e.what()));
        if (!options.skipexceptions) {
            m_host.restoreToFront();
            m_host.showError(QStringLiteral("Exception during backup!"));
        }
        logRunEnd(RunEnd::Failed, startMs);
        return false;
    }
}

bool BackupEngine::runGuardedSteps(int row, const QString &Asource, const QString &Atarget, qint64 startMs)
{
    const SettingsOptions &options = m_settings.options;
    RunContext context(options, m_state, m_host, m_log);
    // Copies the counters into m_run on every exit; runSteps has already made m_run, so it is
    // never empty here.
    const FinalBlock keepTotals([&] {
        m_run->filesFailed = context.totals.filesFailed;
        m_run->bytesWritten = context.totals.bytesWritten;
    });
    using Bar = RunHost::Bar;

    const ItemBackupFolder backupFolder(Asource, Atarget, options.dontcreatedir);
    const QString refusal = backupFolder.refusal(options, m_settings.items, row);
    // A refused item fails before anything is listed or written.
    if (!refusal.isEmpty()) {
        m_log.addFailure(refusal);
        return false;
    }
    const QString &sourceRoot = backupFolder.sourceRoot;
    const QString &targetRoot = backupFolder.targetRoot;
    const QString &itemTargetFolder = backupFolder.itemFolder;
    const TargetTree &tree = backupFolder.tree;
    Attic attic(backupFolder.atticTree(), backupFolder.attic.folder, m_clock.now());
    // Moves go to the attic only when the option is on; with it off a move argument of null is
    // passed and deletions are plain.
    Attic *const atticMoves = options.attic ? &attic : nullptr;
    // An attic inside the backup folder shares it with the tree, and is no part of it.
    const std::string &innerAttic = backupFolder.innerAttic;
    // The source as the run found it at its start: a disk unmounted, or a root swapped for a link or
    // another folder, while the run goes on must not pass for the source.
    const SourceRootWatch sourceWatch(Asource);
    // Learnt before the backup is listed: the answer may come from a probe entry made in it.
    const NameCase targetCase =
        m_nameCase(QFile::encodeName(folderExists(itemTargetFolder) ? itemTargetFolder : targetRoot));
    ListingOptions targetListing = backupFolder.listing();
    targetListing.removeCopyLeftoversBefore = nowForListing();
    // With no question between the two listings, the target tree is listed while the source tree is.
    std::optional<BackgroundListing> earlyTargetList;
    // Also on the early returns below, the destructor of this optional waits for the helper thread
    // before the function leaves.
    if (!options.promptspace)
        earlyTargetList.emplace(itemTargetFolder, targetListing);

    FileList sourceList;
    FileList targetList;
    context.setBarCaption(Bar::Overall, QStringLiteral("Generating file lists.."));
    m_log.addtolog(QStringLiteral("Generating source file list [") + sourceRoot + QStringLiteral("].."));
    ListingOptions sourceListing;
    // Keeps the backup folder and any source folder that holds it out of the source list, so a
    // backup inside its source never copies itself.
    sourceListing.excludedFolders = backupFolderAndAncestors(itemTargetFolder, targetRoot);
    // Both callbacks read sourceList's root while it is being built, so sourceList is declared
    // before them.
    sourceListing.excludedFolderSkipped = [&](std::string_view relative) {
        m_log.addtolog(QStringLiteral("..skipped folder ") + sourceList.root() + decodeRelative(relative) +
                       QStringLiteral(": it is the backup folder or holds it"));
    };
    sourceListing.reservedRootName = innerAttic;
    sourceListing.rootNameSkipped = [&](std::string_view relative) {
        m_log.addtolog(QStringLiteral("..skipped ") + sourceList.root() + decodeRelative(relative) +
                       QStringLiteral(": the backup folder keeps its attic under that name"));
    };
    buildFileList(sourceList, Asource, sourceListing);
    // Listing problems mark the item failed, but the run goes on with what was listed.
    if (logListingProblems(m_log, sourceList))
        m_stepFailed = true;
    logSkippedEntries(m_log, sourceList);
    if (options.showactions)
        m_log.addtolog(QStringLiteral("..found ") + countText(sourceList.count()) + QStringLiteral(" files."));
    if (options.enable_filter)
        filterSourceList(context, m_settings.masks, sourceList);
    // Nothing is left to do for an aborted run but to say so.
    if (m_state.abort) {
        m_stepFailed = true;
        logRunEnd(RunEnd::Aborted, startMs);
        // Returns true with m_stepFailed set; outcomeOf reports the abort as Cancelled.
        return true;
    }
    if (!sourceWatch.unchanged()) {
        // Listing a replaced or unmounted source must not lead to copying or deletion, so the item
        // ends here with false.
        reportSourceChanged(sourceRoot);
        return false;
    }
    if (targetCase == NameCase::Insensitive)
        reportCaseCollisions(sourceList);

    std::int64_t freeBytes = 0;
    std::int64_t totalBytes = 0;
    if (options.promptspace && !m_state.abort && driveFreeSpace(itemTargetFolder, freeBytes, totalBytes)) {
        // Whole MiB: 1,572,864,000 free bytes give 1500; when driveFreeSpace fails no question is
        // asked.
        const std::int64_t freeMb = freeBytes / 1024 / 1024;
        // The limit is the text of a numeric edit field, read by its whole-number rule.
        if (editAsInteger(options.spacelimit) > freeMb) {
            m_host.restoreToFront();
            const QString question = QStringLiteral("Only ") + QString::number(freeMb) +
                                     QStringLiteral(" MBytes free on target drive ") + itemTargetFolder.left(1) +
                                     QStringLiteral(". Abort backup?");
            // The default answer is No, so only an explicit Yes stops the item, recorded as a user
            // cancel.
            if (m_host.ask(question, RunHost::Answer::No) == RunHost::Answer::Yes) {
                noteUserStop(RunOutcome::Cancelled);
                m_log.addtolog(QStringLiteral("..Aborted by user."));
                return false;
            }
        }
    }

    // Fixed progress points for the overall bar: 10 after the source list, then 20, 40, 95, 97 and
    // 100 as steps finish.
    context.setBarPosition(Bar::Overall, 10);
    m_log.addtolog(QStringLiteral("Generating backup file list [") + itemTargetFolder + QStringLiteral("].."));
    if (earlyTargetList)
        targetList = earlyTargetList->take();
    else
        buildFileList(targetList, itemTargetFolder, targetListing);
    if (logListingProblems(m_log, targetList))
        m_stepFailed = true;
    logMountPoints(m_log, targetList);
    if (options.showactions)
        m_log.addtolog(QStringLiteral("..found ") + countText(targetList.count()) + QStringLiteral(" files."));

    // -1 means no preview was made, so the copy and synchronisation steps below still run; a
    // preview count of 0 skips them.
    int changed = -1;
    int extra = -1;
    bool cancelled = false;
    if (options.showchanged && !m_state.abort) {
        if (options.showactions)
            m_log.addtolog(QStringLiteral("Making list of changed files.."));
        switch (
            previewChangedFiles(context, sourceList, targetList, tree, extra, changed, itemTargetFolder, sourceRoot)) {
        case PreviewOutcome::Completed:
            // The count is logged only when something differs, unless showactions asks for every
            // line.
            if (changed > 0 || extra > 0 || options.showactions)
                m_log.addtolog(QStringLiteral("..") + QString::number(changed + extra) +
                               QStringLiteral(" files differ."));
            break;
        case PreviewOutcome::Failed:
            m_stepFailed = true;
            m_log.addFailure(QStringLiteral("..error(s) on checking changed files."));
            break;
        // A cancelled preview stops every later step and marks the item as not backed up.
        case PreviewOutcome::Cancelled:
            noteUserStop(RunOutcome::Cancelled);
            cancelled = true;
            m_stepFailed = true; // the item was not backed up
            break;
        }
    }

    // What synchronisation deletes is worked out, and a mass deletion asked about, before anything of the
    // backup changes; most deletions then wait until the copies are in place.
    std::optional<Synchronisation> synchronisation;
    context.setBarPosition(Bar::Overall, 20);
    // Skipped when the preview found no extra files in the backup.
    if (!cancelled && options.synchronize && !m_state.abort && extra != 0) {
        context.setBarCaption(Bar::Overall, QStringLiteral("Checking files to remove.."));
        m_log.addtolog(QStringLiteral("Checking for files to delete from backup.."));
        synchronisation.emplace(context, targetList, tree, atticMoves);
        // Refused (a mass deletion turned down) drops the synchronisation, so nothing is deleted
        // later.
        if (!synchronisation->prepare(sourceList, targetCase, Asource)) {
            noteUserStop(RunOutcome::Refused);
            m_stepFailed = true;
            synchronisation.reset();
        }
    }

    int copied = 0;
    int attempts = 0;
    bool copyFailed = false;
    context.setBarPosition(Bar::Overall, 40);
    if (!cancelled && changed != 0 && !m_state.abort) {
        m_log.addtolog(QStringLiteral("Checking for new and changed files.."));
        const bool ok =
            copyChangedFiles(context, sourceList, targetList, tree, attempts, copied, itemTargetFolder, atticMoves);
        m_run->filesCopied = copied;
        // Logged as copied over attempted, e.g. "3/5".
        const QString counts = QString::number(copied) + u'/' + QString::number(attempts);
        copyFailed = !ok;
        m_stepFailed = m_stepFailed || !ok;
        if (!ok)
            m_log.addFailure(QStringLiteral("..error(s) while copying, ") + counts + QStringLiteral(" files copied"));
        else if (copied > 0 || options.showactions)
            m_log.addtolog(QStringLiteral("..") + counts + QStringLiteral(" files copied"));
    }

    // One flush of the whole file system is much cheaper than one per file, and a backup is only ready
    // once it is on the disk; before anything is deleted, the copies that take its place must be.
    bool flushed = false;
    const auto flush = [&] {
        // Set even on failure, so the final flush below does not try a second time.
        flushed = true;
        const int error = tree.syncFileSystem();
        if (error != 0) {
            m_stepFailed = true;
            m_log.addFailure(QStringLiteral("..error writing the backup to disk: ") + qt_error_string(error));
        }
        return error == 0;
    };
    DeletionCounts deleted;
    if (synchronisation) {
        context.setBarPosition(Bar::Overall, 95);
        // Never on a source that is no longer the one listed.
        if (synchronisation->hasPending() && !sourceWatch.unchanged())
            reportSourceChanged(sourceRoot);
        else
            synchronisation->finish(!copyFailed && (copied == 0 || !synchronisation->hasPending() || flush()));
        synchronisation->report();
        m_stepFailed = m_stepFailed || synchronisation->failed();
        deleted = synchronisation->deleted();
        m_run->filesDeleted = deleted.files;
    }
    attic.report(context);
    // Checked once more at the end, but reported only if no earlier check already did, so there is
    // a single line.
    if (!m_sourceChangeReported && !sourceWatch.unchanged())
        reportSourceChanged(sourceRoot);

    // The lists are not needed past this point, before the flush and the archive.
    sourceList.clear();
    targetList.clear();
    context.setBarCaption(Bar::Overall, QString());
    // Flushes copies not yet flushed, and always after deletions, so the run ends with the backup
    // on disk.
    if ((copied > 0 && !flushed) || deleted.entries > 0)
        flush();
    // Old attic runs are pruned only after a clean, uncancelled, unaborted run.
    if (!m_stepFailed && !cancelled && !m_state.abort)
        attic.removeRunsOlderThan(context, options.atticdays, m_clock.now());
    // A run of the attic that could not go (a mount point inside it stays) is a failure, like a deletion.
    m_stepFailed = m_stepFailed || attic.removalFailed();

    context.setBarPosition(Bar::Overall, 97);
    const bool changedBackup = copied > 0 || deleted.entries > 0;
    // An archive is made only when the backup changed and a folder for archives is set.
    if (options.autoarchive && !m_state.abort && !options.autoarchivefolder.isEmpty() && changedBackup)
        archiveAfterBackup(itemTargetFolder);
    context.setBarPosition(Bar::Overall, 100);
    // Last, so that it also tells of the archive.
    logRunEnd(m_state.abort  ? RunEnd::Aborted
              : cancelled    ? RunEnd::Cancelled
              : m_stepFailed ? RunEnd::FinishedWithErrors
                             : RunEnd::Ready,
              startMs);
    // True means the steps ran to the end; failures travel in m_stepFailed.
    return true;
}

void BackupEngine::reportCaseCollisions(FileList &sourceList)
{
    // Each collision fails the step; the pair is out of the list and neither is backed up.
    for (const CaseCollision &collision : setAsideCaseCollisions(sourceList)) {
        m_stepFailed = true;
        m_log.addFailure(QStringLiteral("..not backed up: ") + collision.first + QStringLiteral(" and ") +
                         collision.second +
                         QStringLiteral(" differ only in letter case, which the backup folder does not tell apart"));
    }
}

void BackupEngine::reportSourceChanged(const QString &sourceRoot)
{
    m_stepFailed = true;
    // Set so the end-of-run check does not report the same change twice.
    m_sourceChangeReported = true;
    m_log.addFailure(QStringLiteral("..source folder [") + sourceRoot +
                     QStringLiteral("] is no longer the folder the backup started with (unmounted or replaced)"));
}

void BackupEngine::noteUserStop(RunOutcome stop)
{
    // Only the first stop counts, and only when the host says a person gave the answer.
    if (!m_userStop && m_host.answeredByUser())
        m_userStop = stop;
}

RunOutcome BackupEngine::outcomeOf(bool result) const
{
    // An abort overrides any user stop or step result.
    if (m_state.abort)
        return RunOutcome::Cancelled;
    if (m_userStop)
        return *m_userStop;
    // Success needs both a true result and no step failure.
    return result && !m_stepFailed ? RunOutcome::Succeeded : RunOutcome::Failed;
}

void BackupEngine::recordRun(const QString &Asource, const QString &Atarget, bool result)
{
    if (!m_run)
        return; // no item was run
    m_run->outcome = outcomeOf(result);
    m_run->ended = m_clock.nowDays();
    // Only an unsuccessful run keeps the log's first failure.
    if (m_run->outcome != RunOutcome::Succeeded)
        m_run->firstFailure = m_log.firstFailure();
    m_lastRecord = m_run;
    // The state file is optional; failing to write it is logged but changes no outcome.
    if (m_states && !m_states->record(Asource, Atarget, *m_run, &m_settings.items))
        m_log.addtolog(QStringLiteral("..error writing ") + m_states->path());
}

void BackupEngine::archiveAfterBackup(const QString &itemTargetFolder)
{
    const SettingsOptions &options = m_settings.options;
    if (!folderExists(options.autoarchivefolder)) {
        // The requested archive was not made, so the item fails even though the backup itself
        // succeeded.
        m_stepFailed = true; // the archive asked for was not made
        m_log.addtolog(QStringLiteral("Archive folder doesn't exist ") + options.autoarchivefolder);
        return;
    }
    m_host.setBarCaption(RunHost::Bar::Overall, QStringLiteral("archiving files"));
    // With no archive component only the caption changes.
    if (!m_archive)
        return;
    // A failed archive, or one made without some unreadable files, fails the item and keeps the old
    // archives: a failure that repeats must not remove them one by one until none is left.
    if (!m_archive->archiveBackupFolder(itemTargetFolder)) {
        m_stepFailed = true;
        return;
    }
    // Expired archives are removed only after this run's archive was made.
    if (options.removeold)
        m_archive->removeExpiredArchives();
}

void BackupEngine::logRunEnd(RunEnd end, qint64 startMs)
{
    // Milliseconds to seconds: 12,500 ms give 12.5.
    m_log.addtolog(runEndLine(end, static_cast<double>(m_clock.elapsedMs() - startMs) / 1000.0));
}

bool BackupEngine::backupAll()
{
    ListBoxLines &items = m_settings.items;
    m_host.setBarVisible(RunHost::Bar::Items, true);
    m_host.setBarMax(RunHost::Bar::Items, items.count());
    FinalBlock hideItemsBar([this] { m_host.setBarVisible(RunHost::Bar::Items, false); });

    bool allDone = true;
    bool anyFailed = false;
    // The list is read anew at every step: the user may edit it while a run lets events through.
    for (int i = 0; i < items.count(); ++i) {
        const QString source = items.getColValue(i, SourceColumn);
        const QString target = items.getColValue(i, TargetColumn);
        m_host.setBarPosition(RunHost::Bar::Items, i + 1);
        // The item's source doubles as its display name.
        if (!backUpItem(source, source, target))
            allDone = false;
        // backUpItem overwrites m_lastRunFailed for each item, so the failures are gathered here
        // and stored once after the loop.
        anyFailed = anyFailed || m_lastRunFailed;
    }
    m_lastRunFailed = anyFailed;
    return allDone;
}
