/*
 * Works out which backup entries the source no longer accounts for, guards against mass deletion,
 * and removes them or moves them to an attic. planOn walks the target list once, using
 * SourceCoverage to spare covered folders and unread paths, and records a folder's removal as one
 * entry whose file count includes its contents. confirmDeletions asks the host only when
 * isMassDeletion fires, and deletePlanned checks each entry on disk again before acting.
 * Synchronisation splits one plan across a run: in-the-way entries go in prepare, the rest in
 * finish, and report adds the summary and the mount points left.
 */
#include "engine/SynchronizeBackup.h"

#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/Attic.h"
#include "engine/CaseInsensitiveNames.h"
#include "engine/ChangeDetection.h"
#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "engine/SourceCoverage.h"
#include "engine/TargetTree.h"
#include "settings/SettingsModel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Events and the progress bar are refreshed on the 100th entry since the last refresh, even when
// the percentage has not moved.
constexpr int ProcessEventsAfter = 99;
// Fewer files than this never count as a mass deletion by their share of the files alone.
constexpr std::int64_t MassDeletionMinimumFiles = 10;
// Less than this never counts as a mass deletion by its share of the bytes alone: in a backup of a few
// small files, most of the bytes are soon a file or two.
constexpr std::int64_t MassDeletionMinimumBytes = std::int64_t(1) << 20;

// Strictly below: "a/b/c" is below "a/b", but "a/b" itself and "a/bc" are not, since the character
// at the folder's length must be "/".
bool isBelow(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() && path[folder.size()] == '/' && path.starts_with(folder);
}

// One pass over the target list; removedFolder remembers the last folder planned for removal, so
// its contents are counted into that folder's entry instead of getting entries of their own.
DeletionPlan planOn(const FileList &source, const FileList &target)
{
    DeletionPlan plan;
    SourceCoverage coverage(source);
    std::string removedFolder;
    bool insideRemoved = false;
    for (qsizetype d = 0; d < target.count(); ++d) {
        const std::string relative = target.relativePath(d);
        const bool folder = target.isFolder(d);
        const std::int64_t size = folder ? 0 : target.size(d);
        // Totals count every file and link of the backup, kept or not; they are the denominators
        // of the mass-deletion shares.
        if (!folder) {
            ++plan.files;
            plan.bytes += size;
        }
        // A target list holds a folder's entries right after the folder's own.
        if (insideRemoved && isBelow(relative, removedFolder)) {
            if (!folder) {
                ++plan.filesToDelete;
                plan.bytesToDelete += size;
                // entries.back() is the folder's own entry, pushed when insideRemoved was set, so
                // its file count grows with every file found below it.
                ++plan.entries.back().files;
            }
            continue;
        }
        // The first entry not below the removed folder ends it; by the list order noted above,
        // nothing of that folder follows.
        insideRemoved = false;
        const qsizetype s = source.find(relative);
        // A counterpart needs both the same path and the same kind: a source folder where the
        // backup has a file does not spare the file.
        const bool counterpart = s != FileList::NotFound && sameKind(source.status(s).mode, target.status(d).mode);
        // Any kept entry means the backup would not be emptied; only folders are spared for
        // holding source entries.
        if (counterpart || coverage.unread(relative) || (folder && coverage.holds(relative))) {
            plan.everything = false;
            continue;
        }
        // A folder starts at 0 files and is credited with those below it; inTheWay is true when
        // the source has this path with another kind of entry.
        plan.entries.push_back({d, folder ? 0 : 1, s != FileList::NotFound});
        if (folder) {
            removedFolder = relative;
            insideRemoved = true;
        } else {
            ++plan.filesToDelete;
            plan.bytesToDelete += size;
        }
    }
    return plan;
}

// Shares above 100 % can never be exceeded; clamped, the products cannot overflow.
std::int64_t shareLimit(std::int64_t maxPercent)
{
    return std::min<std::int64_t>(maxPercent, 100);
}

bool exceedsFileShare(const DeletionPlan &plan, std::int64_t maxPercent)
{
    // Example: with 200 files at 10 %, deleting 21 gives 2100 > 2000 and asks, while 20 gives
    // 2000, not more, and does not; 11 files is the fewest that can trigger this test.
    return plan.filesToDelete > MassDeletionMinimumFiles &&
           plan.filesToDelete * 100 > shareLimit(maxPercent) * plan.files;
}

bool exceedsByteShare(const DeletionPlan &plan, std::int64_t maxPercent)
{
    // The same test on bytes; more than 1 MiB must go before the share counts.
    return plan.bytesToDelete > MassDeletionMinimumBytes &&
           plan.bytesToDelete * 100 > shareLimit(maxPercent) * plan.bytes;
}

bool isMassDeletion(const DeletionPlan &plan, std::int64_t maxPercent)
{
    // A limit of 0 or less turns the guard off; an empty plan never asks, although everything is
    // still true for it.
    if (maxPercent <= 0 || plan.entries.empty())
        return false;
    // everything alone triggers the question whatever the counts, so emptying a backup of three
    // small files still asks.
    return plan.everything || exceedsFileShare(plan, maxPercent) || exceedsByteShare(plan, maxPercent);
}

// Takes the entry out of the backup folder into the attic: 0 or errno, ENOENT when it is gone, EBUSY when a
// file system is mounted at or in it (mountPoint then says where).
int moveToAttic(const TargetTree &tree, Attic &attic, std::string_view relative, std::string &mountPoint)
{
    int error = 0;
    // Only the parent is opened through the tree; the entry is then moved by name from inside it.
    const FolderHandle parent = tree.openFolder(parentOf(relative), error);
    if (!parent.isOpen())
        return error == ENOTDIR ? ENOENT : error;
    return attic.moveIn(parent, nameOf(relative), relative, &mountPoint);
}

QString leftMountPointLine(const FileList &target, std::string_view relative)
{
    return QStringLiteral("..left ") + target.root() + decodeRelative(relative) +
           QStringLiteral(" in the backup: another file system is mounted there");
}

// The backup's mount points that synchronisation would remove, as the source has no folder at their path;
// those below a folder the plan removes are met, and reported, by that removal.
std::vector<std::string> mountPointsToLeave(const FileList &source, const FileList &target, const DeletionPlan &plan,
                                            bool foldCase)
{
    // Nothing is checked when the target listing found no mount points.
    std::vector<std::string> left;
    if (target.mountPoints().empty())
        return left;
    SourceCoverage coverage(source);
    // The plan's indices are the target list's also where it was planned on case-folded copies.
    std::unordered_set<std::string> removedFolders;
    // These are the target list's own spellings, matched below against the unfolded ancestors of
    // each mount point.
    for (const DeletionPlan::Entry &entry : plan.entries) {
        if (target.isFolder(entry.index))
            removedFolders.insert(target.relativePath(entry.index));
    }
    for (const std::string &point : target.mountPoints()) {
        // Only the source lookup is folded; the point stays as listed, so the report and the
        // ancestor check use the backup's own spelling.
        const std::string path = foldCase ? foldedPath(point) : point;
        const qsizetype s = source.find(path);
        // A source folder at the same path keeps the mount point, and so does a path the source
        // listing could not read.
        if ((s != FileList::NotFound && source.isFolder(s)) || coverage.unread(path))
            continue;
        bool below = false;
        // Walks up the ancestors, for "m/x/y" first "m/x" then "m", and stops at the first one the
        // plan removes.
        for (std::string_view folder = parentOf(point); !folder.empty() && !below; folder = parentOf(folder))
            below = removedFolders.contains(std::string(folder));
        if (!below)
            left.push_back(point);
    }
    return left;
}

} // namespace

DeletionPlan planDeletions(const FileList &source, const FileList &target, NameCase targetCase)
{
    DeletionPlan plan;
    // Both lists are folded so that names differing only in letter case match; the plan's indices
    // still point into the unfolded target.
    if (targetCase == NameCase::Insensitive) {
        const FileList folded = foldedCopy(source);
        plan = planOn(folded, foldedCopy(target)); // same entries, same order
        // The folded source but the real target: mount points come from the target as listed and
        // are folded only for the lookup.
        plan.mountPointsLeft = mountPointsToLeave(folded, target, plan, true);
    } else {
        plan = planOn(source, target);
        plan.mountPointsLeft = mountPointsToLeave(source, target, plan, false);
    }
    return plan;
}

bool confirmDeletions(RunContext &context, const DeletionPlan &plan, const QString &sourceName)
{
    const std::int64_t maxPercent = context.options.maxdeletepercent;
    if (!isMassDeletion(plan, maxPercent))
        return true;
    // Example: "30 of 200 files", with the byte counts appended in parentheses only when the byte
    // share is over its limit.
    QString counts = QString::number(plan.filesToDelete) + QStringLiteral(" of ") + QString::number(plan.files) +
                     QStringLiteral(" files");
    if (exceedsByteShare(plan, maxPercent))
        counts += QStringLiteral(" (") + sizeToText(plan.bytesToDelete) + QStringLiteral(" of ") +
                  sizeToText(plan.bytes) + u')';
    context.host.restoreToFront();
    if (context.host.askMassDeletion(QStringLiteral("Synchronisation would delete ") + counts +
                                     QStringLiteral(" from the backup of ") + visibleText(sourceName) +
                                     QStringLiteral(". Delete them?")) == RunHost::Answer::Yes)
        return true;
    // Any answer but Yes declines; the log names what would have gone, and the callers then delete
    // nothing.
    context.addtolog(QStringLiteral("..deletions skipped: ") + counts +
                     QStringLiteral(" would have gone from the backup."));
    return false;
}

SyncOutcome deletePlanned(RunContext &context, const FileList &target, const TargetTree &tree,
                          const std::vector<DeletionPlan::Entry> &entries, DeletionCounts &deleted, Attic *attic)
{
    const SettingsOptions &options = context.options;
    // The bar restarts at 0 on each call, and prepare and finish each make one.
    context.setBarPosition(RunHost::Bar::Step, 0);
    bool result = true;
    int sinceEvents = 0;
    const qsizetype count = target.count();
    for (const DeletionPlan::Entry &planned : entries) {
        const qsizetype d = planned.index;
        ++sinceEvents;
        // The percentage is by position in the whole target list, not among the planned entries:
        // index 50 of 200 shows 25 %.
        const auto percent = static_cast<std::int64_t>(d * 100 / count);
        if (sinceEvents > ProcessEventsAfter || percent != context.barPosition(RunHost::Bar::Step)) {
            sinceEvents = 0;
            context.setBarPosition(RunHost::Bar::Step, percent);
            context.setBarCaption(RunHost::Bar::Step, QStringLiteral("%1 of %2").arg(d).arg(count));
            context.processEvents();
        }
        // Pausing is honoured before the abort check, so an abort given while paused is seen on
        // this same entry.
        context.waitWhilePaused();
        if (context.state.abort) {
            context.addtolog(QStringLiteral("..delete files interrupted by user."));
            // An abort returns Failed at once; what was deleted so far stays counted in deleted.
            return SyncOutcome::Failed;
        }

        const std::string relative = target.relativePath(d);
        const QString path = target.path(d);
        struct stat st;
        // The disk is asked again instead of trusting the list, since an earlier removal or a
        // change since listing may already have taken the entry.
        int error = tree.status(relative, st);
        if (error == ENOENT || error == ENOTDIR)
            continue; // gone already, with a folder removed before
        // The kind on disk wins; the list's kind is used only when the status call failed.
        const bool folder = error == 0 ? S_ISDIR(st.st_mode) : target.isFolder(d);
        const bool examined = error == 0;
        std::string mountPoint;
        std::vector<std::string> mountPointsLeft;
        if (error == 0) {
            // With an attic the entry is moved, otherwise removed; only removal fills
            // mountPointsLeft, and only the move fills mountPoint.
            error = attic ? moveToAttic(tree, *attic, relative, mountPoint) : tree.remove(relative, &mountPointsLeft);
            // Gone between the status check and the removal: skipped, not failed.
            if (error == ENOENT)
                continue;
        }
        if (error == 0) {
            // A folder adds all of its listed files at once, but only one entry.
            deleted.files += static_cast<int>(planned.files);
            ++deleted.entries;
            if (attic) {
                attic->noteMoved(context, path, planned.files);
            } else if (options.showactions) {
                context.addtolog(folder ? QStringLiteral("..directory ") + path + QStringLiteral(" removed")
                                        : QStringLiteral("..file ") + path + QStringLiteral(" deleted"));
            }
            continue;
        }
        // Any other error fails the step; examined tells whether the entry was seen on disk, shown
        // as (1) or (2) in the generic line.
        result = false;
        ++context.totals.filesFailed;
        if (attic && examined) {
            const QString mountPath = mountPoint.empty() ? QString() : target.root() + decodeRelative(mountPoint);
            context.addFailure(attic->moveFailureLine(path, error, mountPath));
        } else if (error == EXDEV && !mountPointsLeft.empty()) {
            // Nothing is deleted across a mount: what is mounted stays, with the folders that hold it.
            for (const std::string &point : mountPointsLeft)
                context.addFailure(leftMountPointLine(target, point));
        } else
            context.addFailure((folder ? QStringLiteral("..failed to remove directory ")
                                       : QStringLiteral("..failed to delete file ")) +
                               path + (examined ? QStringLiteral(" (1)") : QStringLiteral(" (2)")));
        // Without skipexceptions the first failure ends the loop, leaving the later entries
        // untouched.
        if (!options.skipexceptions)
            break;
    }
    context.setBarCaption(RunHost::Bar::Step, QString());
    return result ? SyncOutcome::Done : SyncOutcome::Failed;
}

Synchronisation::Synchronisation(RunContext &context, const FileList &target, const TargetTree &tree, Attic *attic)
    : m_context(context), m_target(target), m_tree(tree), m_attic(attic)
{
}

bool Synchronisation::prepare(const FileList &source, NameCase targetCase, const QString &sourceName)
{
    // The plan is made from the lists as they stand, before any copy changes the backup.
    const DeletionPlan plan = planDeletions(source, m_target, targetCase);
    // When declined, m_pending stays empty and nothing is deleted.
    if (!confirmDeletions(m_context, plan, sourceName))
        return false;
    std::vector<DeletionPlan::Entry> inTheWay;
    // Entries in the copies' way go now and the rest wait in m_pending, each group keeping
    // target-list order.
    std::partition_copy(plan.entries.begin(), plan.entries.end(), std::back_inserter(inTheWay),
                        std::back_inserter(m_pending), [](const DeletionPlan::Entry &e) { return e.inTheWay; });
    m_mountPointsLeft = plan.mountPointsLeft;
    // A failed early deletion is remembered for finish and report, but prepare still returns true
    // because the plan was accepted.
    m_failed = deletePlanned(m_context, m_target, m_tree, inTheWay, m_deleted, m_attic) != SyncOutcome::Done;
    return true;
}

void Synchronisation::finish(bool copiesPlaced)
{
    // A failed deletion ends the step, unless failures are passed over.
    if (m_failed && (!m_context.options.skipexceptions || m_context.state.abort))
        return;
    // When a copy failed, none of the pending deletions happen; the log counts their files, each
    // folder with all its listed files, and m_finished stays false.
    if (!copiesPlaced && hasPending()) {
        std::int64_t staying = 0;
        for (const DeletionPlan::Entry &entry : m_pending)
            staying += entry.files;
        m_context.addtolog(QStringLiteral("..deletions skipped because a copy failed: ") + QString::number(staying) +
                           QStringLiteral(" files stay in the backup."));
        return;
    }
    // Marks that the deferred deletions ran, which lets report log a zero count under showactions.
    m_finished = true;
    // These counts add to m_deleted on top of those from prepare.
    if (deletePlanned(m_context, m_target, m_tree, m_pending, m_deleted, m_attic) != SyncOutcome::Done)
        m_failed = true;
}

void Synchronisation::report()
{
    // Mount points left always fail the step, even when every planned deletion succeeded.
    for (const std::string &point : m_mountPointsLeft) {
        m_failed = true;
        m_context.addFailure(leftMountPointLine(m_target, point));
    }
    if (m_failed) {
        // The count covers files deleted in both prepare and finish.
        m_context.addFailure(QStringLiteral("..error(s) while removing files, ") + QString::number(m_deleted.files) +
                             QStringLiteral(" files deleted."));
    } else if (m_deleted.files > 0 || (m_context.options.showactions && m_finished)) {
        m_context.addtolog(QStringLiteral("..") + QString::number(m_deleted.files) +
                           QStringLiteral(" files deleted from backup."));
    }
}

SyncOutcome synchronizeBackup(RunContext &context, const FileList &source, const FileList &target,
                              const TargetTree &tree, const QString &sourceName, int &deleted)
{
    // deleted stays 0 when the plan is declined.
    deleted = 0;
    // Always plans with case-sensitive comparison, and deletes in-the-way and other entries
    // together in target-list order.
    const DeletionPlan plan = planDeletions(source, target);
    if (!confirmDeletions(context, plan, sourceName))
        return SyncOutcome::Declined;
    DeletionCounts counts;
    // No attic is passed, so every entry is deleted outright.
    const SyncOutcome outcome = deletePlanned(context, target, tree, plan.entries, counts);
    deleted = counts.files;
    for (const std::string &point : plan.mountPointsLeft)
        context.addFailure(leftMountPointLine(target, point));
    // Mount points left turn even a Done deletion into Failed.
    return plan.mountPointsLeft.empty() ? outcome : SyncOutcome::Failed;
}
