#include "engine/CopyChangedFiles.h"

#include "components/Conventions.h"
#include "components/Kel_files.h"
#include "engine/ChangeDetection.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "settings/SettingsModel.h"

#include <QFile>

namespace {

constexpr qsizetype ProcessEventsEvery = 50;

enum class Change
{
    New,
    Size,
    Time,
    UnusableTarget,
};

QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(u'/'));
}

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

bool CopyChangedFiles(RunContext &context, const FileList &source, const FileList &target, int &attempts, int &copied,
                      const QString &targetFolder)
{
    const SettingsOptions &options = context.options;
    copied = 0;
    const qsizetype count = source.count();
    attempts = static_cast<int>(count);
    int started = 0;
    bool result = true;

    const QString targetBase = EnsureTrailingChar(targetFolder, PathDelimiter);
    const QByteArray nativeTargetBase = QFile::encodeName(targetBase);
    // Files come folder by folder, so remembering the last folder seen to exist saves most checks.
    QByteArray knownFolder;

    for (qsizetype b = 0; b < count; ++b) {
        // The bars repaint only when events run, so they are set right before that, not for every entry.
        if (b % ProcessEventsEvery == 0) {
            context.setBarCaption(RunHost::Bar::Overall,
                                  QStringLiteral("Checking for changed files (%1/%2)").arg(b).arg(count));
            context.setBarPosition(RunHost::Bar::Overall, static_cast<std::int64_t>(40.0 + b * 55.0 / count));
            context.processEvents();
        }
        context.waitWhilePaused();
        if (context.state.abort) {
            context.addtolog(QStringLiteral("..copy interrupted by user."));
            return false;
        }
        // Folders are made when a file needs them.
        if (source.isFolder(b))
            continue;

        const std::string_view relative = source.relativePath(b);
        const FileList::Status &sourceStatus = source.status(b);
        const qsizetype j = target.find(relative);
        Change change = Change::New;
        if (j != FileList::NotFound) {
            const FileList::Status &targetStatus = target.status(j);
            if (!hasUsableTime(target, j))
                change = Change::UnusableTarget;
            else if (targetStatus.size != sourceStatus.size)
                change = Change::Size;
            else if (timeChanged(targetStatus, sourceStatus))
                change = Change::Time;
            else
                continue;
        }

        // A file that vanished since the listing is passed over without a word.
        CopySource file;
        file.open(source.nativePath(b));
        if (file.missing())
            continue;

        const QByteArray nativeTarget = nativeTargetBase + QByteArray::fromRawData(relative.data(), relative.size());
        const QString sourcePath = source.path(b);
        const QString targetPath = targetBase + decodeRelative(relative);
        const QByteArray nativeFolder = nativeTarget.left(nativeTarget.lastIndexOf('/'));
        if (nativeFolder != knownFolder) {
            const QString folder = folderPart(targetPath);
            if (isExistingFolder(nativeFolder)) {
                knownFolder = nativeFolder;
            } else if (CreateFolderTree(folder)) {
                knownFolder = nativeFolder;
                if (options.showactions)
                    context.addtolog(QStringLiteral("..directory ") + folder + QStringLiteral(" created"));
            } else {
                context.addtolog(QStringLiteral("..failed to create directory ") + folder);
                result = false;
                if (!options.skipexceptions)
                    break;
            }
        }

        if (change == Change::UnusableTarget) {
            result = false;
            context.addtolog(QStringLiteral("..couldn't retrieve ") + targetPath + QStringLiteral(" time"));
            if (!options.skipexceptions)
                break;
            continue;
        }
        if (options.showactions && change == Change::Size) {
            context.addtolog(QStringLiteral("..file ") + sourcePath + QStringLiteral(" size is changed (") +
                             SizeToText(target.size(j)) + QStringLiteral(" to ") + SizeToText(sourceStatus.size) +
                             u')');
        } else if (options.showactions && change == Change::Time) {
            context.addtolog(QStringLiteral("..file ") + sourcePath + QStringLiteral(" time is changed (") +
                             dateTimeToText(target.time(j)) + QStringLiteral(" to ") + dateTimeToText(source.time(b)) +
                             u')');
        }

        ++started;
        if (options.showactions) {
            context.addtolog(QStringLiteral("..copying ") + sourcePath + QStringLiteral(" (") +
                             SizeToText(sourceStatus.size) + u')');
        }
        context.setBarCaption(RunHost::Bar::Step, fileNamePart(sourcePath));
        context.state.lastCopyErrorMsg.clear();
        if (CopyWithProgress(context, file, nativeTarget)) {
            ++copied;
        } else {
            result = false;
            context.addtolog(QStringLiteral("..failed to copy ") + sourcePath + QStringLiteral(" (") +
                             SizeToText(sourceStatus.size) + QStringLiteral("): ") + context.state.lastCopyErrorMsg);
            if (!options.skipexceptions)
                break;
        }
    }
    attempts = started;
    context.setBarCaption(RunHost::Bar::Step, QString());
    return result;
}

bool CopyWithProgress(RunContext &context, const CopySource &source, const QByteArray &target)
{
    const int error = copyFileReplacing(source, target, [&context](std::int64_t written, std::int64_t total) {
        CopyProgress(context, written, total);
        context.waitWhilePaused();
        return !context.state.abort;
    });
    if (error == 0)
        return true;
    context.state.lastCopyErrorMsg = qt_error_string(error);
    return false;
}

void CopyProgress(RunContext &context, std::int64_t written, std::int64_t total)
{
    if (total <= 0)
        return;
    const std::int64_t p = std::min<std::int64_t>(100, roundHalfEven(static_cast<double>(written) / total * 100.0));
    if (p != context.barPosition(RunHost::Bar::Step)) {
        context.setBarPosition(RunHost::Bar::Step, p);
        context.processEvents();
    }
}
