#pragma once

// The synchronisation step of a run: what the source no longer has leaves the target. A run works the
// deletions out and has them confirmed before anything of the backup changes, and carries them out only
// after the new and changed files are in place, so that a file is always in the backup in one form or
// the other.

#include "platform/FolderIdentity.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class Attic;
class FileList;
class RunContext;
class TargetTree;

enum class SyncOutcome
{
    Done,     // every deletion made
    Failed,   // a deletion failed, or the step was aborted
    Declined, // a mass deletion that nobody confirmed: nothing deleted
};

// The target entries to delete, in target-list order; entries below a folder that goes are not listed.
struct DeletionPlan
{
    struct Entry
    {
        qsizetype index = 0;    // in the target list
        std::int64_t files = 0; // 1 for a file or link; for a folder, the files listed in it
        // The source has another kind of entry at this path (a folder where the backup has a file or a
        // link, ...): the copies need its place, so it goes before them; everything else after them.
        bool inTheWay = false;
    };
    std::vector<Entry> entries;
    std::int64_t files = 0;         // files and links in the backup
    std::int64_t filesToDelete = 0; // of these, the ones that would go
    std::int64_t bytes = 0;         // the size of the backup's files
    std::int64_t bytesToDelete = 0; // of these, what would go
    bool everything = true;         // nothing of the backup would stay
    // Mount points in the backup (never listed) where the source has no folder: they would go, but nothing
    // is deleted across a mount, so they stay, and the step fails.
    std::vector<std::string> mountPointsLeft;

    bool isEmpty() const { return entries.empty(); }
};

// Every target entry whose path the (filtered) source list lacks, or whose type (file, folder, link)
// differs from its source counterpart. Nothing is planned at or below a source path the listing could
// not read, nor a folder that still holds something of the source. On a target that ignores letter case
// paths are compared as it compares them.
DeletionPlan planDeletions(const FileList &source, const FileList &target, NameCase targetCase = NameCase::Sensitive);

// The mass-deletion guard: when the plan would empty a backup, or take more than the configured share of
// its files (and more than a few) or of its bytes (and more than a little), the host is asked first
// (sourceName names the backup). False, with a log line, when nobody said yes.
bool confirmDeletions(RunContext &context, const DeletionPlan &plan, const QString &sourceName);

struct DeletionCounts
{
    int files = 0;   // files gone, a folder's listed files counted one by one
    int entries = 0; // files, links and folders removed
};

// Deletes planned entries: a file with a plain deletion, a folder with everything in it, a link as
// itself, never across a mount (a mount point stays, with the folders that hold it, and fails the step);
// adds what went to deleted. Done when every deletion was made. With an attic, each entry is moved there
// whole instead of being deleted, and a folder that holds a mount point is not moved.
SyncOutcome deletePlanned(RunContext &context, const FileList &target, const TargetTree &tree,
                          const std::vector<DeletionPlan::Entry> &entries, DeletionCounts &deleted,
                          Attic *attic = nullptr);

// Synchronisation as a run does it, around its copy step: the deletions are worked out, and a mass
// deletion confirmed, before anything of the backup changes; what stands where a copy needs its place goes
// at once, everything else after the copies, and nothing more when a copy failed (as rsync skips its
// deletions after an I/O error), so that a file is always in the backup in one form or the other.
class Synchronisation
{
public:
    // With an attic, what goes is moved there.
    Synchronisation(RunContext &context, const FileList &target, const TargetTree &tree, Attic *attic = nullptr);

    // Plans, asks, and removes what is in the copies' way. False, with nothing deleted, when declined.
    bool prepare(const FileList &source, NameCase targetCase, const QString &sourceName);
    // Deletions wait for the copies.
    bool hasPending() const { return !m_pending.empty(); }
    // The waiting deletions, once the copies are in place; with copiesPlaced false none is made, and the
    // log says so.
    void finish(bool copiesPlaced);
    // The step's summary line.
    void report();

    bool failed() const { return m_failed; }
    const DeletionCounts &deleted() const { return m_deleted; }

private:
    RunContext &m_context;
    const FileList &m_target;
    const TargetTree &m_tree;
    Attic *m_attic;
    std::vector<DeletionPlan::Entry> m_pending;
    std::vector<std::string> m_mountPointsLeft;
    DeletionCounts m_deleted;
    bool m_failed = false;
    bool m_finished = false;
};

// The whole step at once (plan, guard, deletions), for a caller with nothing to place in between.
// deleted counts the files gone.
SyncOutcome synchronizeBackup(RunContext &context, const FileList &source, const FileList &target,
                              const TargetTree &tree, const QString &sourceName, int &deleted);
