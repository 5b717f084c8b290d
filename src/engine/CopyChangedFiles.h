#pragma once

// The copy step of a run: new and changed source files into the item's target folder.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

class Attic;
class AttributeCopier;
struct CopyChecks;
class CopySource;
class FileList;
class FolderHandle;
class RunContext;
struct PendingReplacement;
class TargetTree;

// Which source files the copy step copies.
enum class CopyChoice
{
    NewAndChanged, // those the target lacks or holds with another size or time
    Every,         // every file of the list, whatever the target holds (a copy found to differ in content)
};

// Copies every source file that the target lacks or holds with another size or another last-write time (to
// the precision the target keeps), and makes the source's folders that the target lacks; the backup's
// folders take their source folders' modes and times. Everything is written
// through tree, never through a link in the target. attempts: copies started (the source count when the
// step ends early on abort); copied: copies that succeeded. True when nothing failed. With an attic, the
// earlier copy a changed file replaces is moved there, and a copy that finds no space left has the attic's
// oldest runs removed and is tried once more. With CopyChoice::Every, every file of source is copied again.
// With verifyaftercopy, each copy is read back from the disk before it takes its place, and one that differs
// from what was written fails.
bool copyChangedFiles(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
                      int &attempts, int &copied, const QString &targetFolder, Attic *attic = nullptr,
                      CopyChoice choice = CopyChoice::NewAndChanged);

// One file into the entry name of an open folder, with progress and abort; on failure the system's
// description is in lastCopyErrorMsg (and its errno value in error, when given). A copy that replaces an
// earlier one waits in replacement for its rename when one is given (see placeReplacements).
bool copyWithProgress(RunContext &context, const CopySource &source, const FolderHandle &folder, std::string_view name,
                      PendingReplacement *replacement = nullptr, bool targetMayExist = true,
                      AttributeCopier *attributes = nullptr, const CopyChecks *checks = nullptr, int *error = nullptr);

// A progress report of the running copy; moves the step bar and lets events through when its percentage
// changes. The copy is cancelled through abort alone.
void copyProgress(RunContext &context, std::int64_t written, std::int64_t total);
