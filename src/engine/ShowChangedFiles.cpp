#include "engine/ShowChangedFiles.h"

#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/ChangeDetection.h"
#include "engine/ChangesPreview.h"
#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "engine/SourceCoverage.h"
#include "engine/TargetTree.h"
#include "settings/SettingsModel.h"

#include <QFile>

#include <sys/stat.h>

namespace {

constexpr int ProcessEventsAfter = 99;

QString interruptedLine()
{
    return QStringLiteral("..change(s) check interrupted by user.");
}

// Whether the folder that would hold relative exists in the target tree.
bool targetParentExists(const FileList &target, std::string_view relative, bool targetRootExists)
{
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos)
        return targetRootExists;
    const qsizetype parent = target.find(relative.substr(0, slash));
    return parent != FileList::NotFound && target.isFolder(parent);
}

// The report line of a source file that has a usable counterpart, or an empty text when nothing changed.
QString changeLine(const FileList &source, qsizetype b, const FileList &target, qsizetype j, const TargetTree &tree,
                   const QString &path)
{
    const FileList::Status &s = source.status(b);
    const FileList::Status &t = target.status(j);
    const bool sizesDiffer = s.size != t.size;
    const bool timesDiffer = timeChanged(s, t, tree);
    if (sizesDiffer && timesDiffer) {
        return QStringLiteral("Time and Size ") + path + QStringLiteral(" changed (") + sizeToText(t.size) +
               QStringLiteral(" to ") + sizeToText(s.size) + QStringLiteral(" and ") + dateTimeToText(target.time(j)) +
               QStringLiteral(" to ") + dateTimeToText(source.time(b)) + u')';
    }
    if (timesDiffer) {
        return QStringLiteral("Time ") + path + QStringLiteral(" changed from ") + dateTimeToText(target.time(j)) +
               QStringLiteral(" to ") + dateTimeToText(source.time(b));
    }
    if (sizesDiffer) {
        return QStringLiteral("Size ") + path + QStringLiteral(" changed from ") + sizeToText(t.size) +
               QStringLiteral(" to ") + sizeToText(s.size);
    }
    return {};
}

} // namespace

bool compareFileLists(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
                      const QString &itemTargetFolder, ChangesPreview &preview, int &extra, int &changed)
{
    changed = 0;
    extra = 0;
    const QString targetBase = ensureTrailingChar(itemTargetFolder, PathDelimiter);
    const QByteArray nativeTargetBase = QFile::encodeName(targetBase);
    const bool targetRootExists = isExistingFolder(nativeTargetBase);

    // Source side: the step bar goes from 0 to 50.
    const qsizetype sourceCount = source.count();
    // The item's own folder has no entry of its own: on a first run it is reported here, or files directly
    // in the source would never count as changed and the copy step would never run.
    if (!targetRootExists && sourceCount > 0) {
        QString root = source.root();
        if (root.size() > 1)
            root.chop(1);
        const QString shown = visibleText(root);
        preview.addFolderToCreate(QStringLiteral("Directory ") + shown + QStringLiteral(" missing from target"), shown);
        ++changed;
    }
    int sinceEvents = 0;
    for (qsizetype b = 0; b < sourceCount; ++b) {
        ++sinceEvents;
        const double position = b * 50.0 / sourceCount;
        if (sinceEvents > ProcessEventsAfter ||
            static_cast<std::int64_t>(position) != context.barPosition(RunHost::Bar::Step)) {
            context.setBarPosition(RunHost::Bar::Step, static_cast<std::int64_t>(position));
            context.setBarCaption(RunHost::Bar::Step, QStringLiteral("%1 of %2").arg(b).arg(sourceCount));
            context.processEvents();
            sinceEvents = 0;
        }
        if (context.state.abort) {
            context.addtolog(interruptedLine());
            return false;
        }
        const std::string relative = source.relativePath(b);
        const qsizetype j = target.find(relative);
        if (source.isFolder(b)) {
            if (j != FileList::NotFound && target.isFolder(j))
                continue;
            // The lists may be stale; a line is only added for what the disk still shows. A link in the
            // backup is no folder, wherever it points.
            struct stat st;
            const QByteArray nativeTarget =
                nativeTargetBase + QByteArray::fromRawData(relative.data(), static_cast<qsizetype>(relative.size()));
            const bool targetFolder = ::lstat(nativeTarget.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            // A folder past the path limit is reported too: the copy step then says why it cannot be had.
            if (mayBeFolder(source.nativePath(b)) && !targetFolder) {
                const QString shown = visibleText(source.path(b));
                preview.addFolderToCreate(QStringLiteral("Directory ") + shown + QStringLiteral(" missing from target"),
                                          shown);
                ++changed;
            }
            continue;
        }
        QString line;
        const QString shown = visibleText(source.path(b));
        // A file whose folder the masks left out has no folder line of its own to stand for it.
        const std::string_view parent = parentOf(relative);
        const bool folderReported = parent.empty() || source.find(parent) != FileList::NotFound;
        const bool inNewFolder = j == FileList::NotFound && folderReported &&
                                 !targetParentExists(target, relative, targetRootExists);
        if (j != FileList::NotFound && S_ISREG(target.status(j).mode)) {
            line = changeLine(source, b, target, j, tree, shown);
        } else if (!inNewFolder) {
            line = QStringLiteral("File ") + shown + QStringLiteral(" does not exist on target (read time or size failed)");
        }
        if ((line.isEmpty() && !inNewFolder) || !isExistingFile(source.nativePath(b)))
            continue;
        // Its folder's line stands for a file in a new folder in the counts; the view lists it under that line.
        if (inNewFolder) {
            preview.addFileInNewFolder(shown, source.status(b).size);
        } else {
            preview.addFileToCopy(line, shown, source.status(b).size);
            ++changed;
        }
    }

    // Target side: the step bar goes from 50 to 100. What the source still covers (a path it could not
    // read, a folder that holds source files) is not missing from it.
    SourceCoverage coverage(source);
    const qsizetype targetCount = target.count();
    for (qsizetype c = 0; c < targetCount; ++c) {
        const auto position = static_cast<std::int64_t>(c * 50.0 / targetCount + 50);
        if (position != context.barPosition(RunHost::Bar::Step)) {
            context.setBarPosition(RunHost::Bar::Step, position);
            context.setBarCaption(RunHost::Bar::Step, QStringLiteral("%1 of %2").arg(c).arg(targetCount));
            context.processEvents();
        }
        if (context.state.abort) {
            context.addtolog(interruptedLine());
            return false;
        }
        const std::string relative = target.relativePath(c);
        const qsizetype s = source.find(relative);
        if (s != FileList::NotFound && sameKind(source.status(s).mode, target.status(c).mode))
            continue;
        if (coverage.unread(relative) || (target.isFolder(c) && coverage.holds(relative)))
            continue;
        // As the entry stands now, a link as itself.
        struct stat st;
        if (::lstat(target.nativePath(c).constData(), &st) != 0)
            continue;
        const QString shown = visibleText(target.path(c));
        preview.addOnlyInBackup((S_ISDIR(st.st_mode) ? QStringLiteral("Directory ") : QStringLiteral("File ")) + shown +
                                    QStringLiteral(" does not exist on source"),
                                shown);
        ++extra;
    }
    return true;
}

PreviewOutcome previewChangedFiles(RunContext &context, const FileList &source, const FileList &target,
                                   const TargetTree &tree, int &extra, int &changed, const QString &itemTargetFolder,
                                   const QString &sourceRoot)
{
    ChangesPreview preview(context.options.synchronize);
    PreviewOutcome outcome = PreviewOutcome::Completed;
    if (!compareFileLists(context, source, target, tree, itemTargetFolder, preview, extra, changed)) {
        outcome = PreviewOutcome::Failed;
    } else if (!preview.isEmpty()) {
        context.host.restoreToFront();
        if (!context.host.showChangedFiles(preview)) {
            context.addtolog(QStringLiteral("..Skipped backing up ") + sourceRoot +
                             QStringLiteral(" from modified files view."));
            outcome = PreviewOutcome::Cancelled;
        }
    }
    context.setBarCaption(RunHost::Bar::Step, QString());
    return outcome;
}
