#pragma once

// The synchronisation step of a run: what the source no longer has leaves the target.

#include <QString>

class FileList;
class RunContext;
class TargetTree;

enum class SyncOutcome
{
    Done,     // every deletion made
    Failed,   // a deletion failed, or the step was aborted
    Declined, // a mass deletion that nobody confirmed: nothing deleted
};

// Deletes every target entry whose path the (filtered) source list lacks, or whose type (file, folder,
// link) differs from its source counterpart: a file with a plain deletion, a folder with everything in it
// (counted once). Nothing is deleted at or below a source path the listing could not read, nor a folder
// that still holds something of the source. When the deletions would empty a backup or take more than
// the configured share of its files, the host is asked first (sourceName names the backup). deleted
// counts the removals.
SyncOutcome SynchronizeBackup(RunContext &context, const FileList &source, const FileList &target,
                              const TargetTree &tree, const QString &sourceName, int &deleted);
