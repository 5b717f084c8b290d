#pragma once

// The synchronisation step of a run: what the source no longer has leaves the target.

class FileList;
class RunContext;

// Deletes every target entry whose path the (filtered) source list lacks: a file with a plain deletion, a
// folder with everything in it (counted once). deleted counts the removals. True when no deletion failed
// and the step was not aborted.
bool SynchronizeBackup(RunContext &context, const FileList &source, const FileList &target, int &deleted);
