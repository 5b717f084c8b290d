#pragma once

// The changed-files preview: compares the two lists without touching the disk and, when anything
// differs, lets the user go on or cancel the backup of this item.

#include <QString>
#include <QStringList>

class ChangesPreview;
class FileList;
class RunContext;
class TargetTree;

enum class PreviewOutcome
{
    Completed,
    Failed,
    Cancelled,
};

// changed counts the report lines of the source side, extra those of the target side. tree is the backup
// the target list was made of; its file system tells how exactly times compare.
PreviewOutcome previewChangedFiles(RunContext &context, const FileList &source, const FileList &target,
                                   const TargetTree &tree, int &extra, int &changed, const QString &itemTargetFolder,
                                   const QString &sourceRoot);

// The comparison alone: the report lines, by what the run will do with them, and the counts; false when
// aborted (counts as far as they got).
bool compareFileLists(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
                      const QString &itemTargetFolder, ChangesPreview &preview, int &extra, int &changed);
