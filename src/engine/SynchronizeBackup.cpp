#include "engine/SynchronizeBackup.h"

#include "components/VisibleText.h"
#include "engine/ChangeDetection.h"
#include "engine/FileList.h"
#include "engine/RunContext.h"
#include "engine/SourceCoverage.h"
#include "engine/TargetTree.h"
#include "settings/SettingsModel.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace {

constexpr int ProcessEventsAfter = 99;
// Fewer files than this never count as a mass deletion by share alone.
constexpr std::int64_t MassDeletionMinimumFiles = 10;

bool isBelow(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() && path[folder.size()] == '/' && path.starts_with(folder);
}

// The target entries to delete, in list order; entries below a folder that goes are not listed.
struct DeletionPlan
{
    std::vector<qsizetype> entries;
    std::int64_t files = 0;         // files and links in the backup
    std::int64_t filesToDelete = 0; // of these, the ones that would go
    bool everything = true;         // nothing of the backup would stay
};

DeletionPlan planDeletions(const FileList &source, const FileList &target)
{
    DeletionPlan plan;
    SourceCoverage coverage(source);
    std::string_view removedFolder;
    bool insideRemoved = false;
    for (qsizetype d = 0; d < target.count(); ++d) {
        const std::string_view relative = target.relativePath(d);
        const bool folder = target.isFolder(d);
        if (!folder)
            ++plan.files;
        // A target list holds a folder's entries right after the folder's own.
        if (insideRemoved && isBelow(relative, removedFolder)) {
            if (!folder)
                ++plan.filesToDelete;
            continue;
        }
        insideRemoved = false;
        const qsizetype s = source.find(relative);
        const bool counterpart = s != FileList::NotFound && sameKind(source.status(s).mode, target.status(d).mode);
        if (counterpart || coverage.unread(relative) || (folder && coverage.holds(relative))) {
            plan.everything = false;
            continue;
        }
        plan.entries.push_back(d);
        if (folder) {
            removedFolder = relative;
            insideRemoved = true;
        } else {
            ++plan.filesToDelete;
        }
    }
    return plan;
}

bool isMassDeletion(const DeletionPlan &plan, std::int64_t maxPercent)
{
    if (maxPercent <= 0 || plan.entries.empty())
        return false;
    return plan.everything ||
           (plan.filesToDelete > MassDeletionMinimumFiles && plan.filesToDelete * 100 > maxPercent * plan.files);
}

} // namespace

SyncOutcome SynchronizeBackup(RunContext &context, const FileList &source, const FileList &target,
                              const TargetTree &tree, const QString &sourceName, int &deleted)
{
    const SettingsOptions &options = context.options;
    deleted = 0;
    context.setBarPosition(RunHost::Bar::Step, 0);
    const DeletionPlan plan = planDeletions(source, target);

    if (isMassDeletion(plan, options.maxdeletepercent)) {
        const QString counts = QString::number(plan.filesToDelete) + QStringLiteral(" of ") +
                               QString::number(plan.files) + QStringLiteral(" files");
        context.host.restoreToFront();
        if (context.host.askMassDeletion(QStringLiteral("Synchronisation would delete ") + counts +
                                         QStringLiteral(" from the backup of ") + visibleText(sourceName) +
                                         QStringLiteral(". Delete them?")) != RunHost::Answer::Yes) {
            context.addtolog(QStringLiteral("..deletions skipped: ") + counts +
                             QStringLiteral(" would have gone from the backup."));
            return SyncOutcome::Declined;
        }
    }

    bool result = true;
    int sinceEvents = 0;
    const qsizetype count = target.count();
    for (const qsizetype d : plan.entries) {
        ++sinceEvents;
        const auto percent = static_cast<std::int64_t>(d * 100 / count);
        if (sinceEvents > ProcessEventsAfter || percent != context.barPosition(RunHost::Bar::Step)) {
            sinceEvents = 0;
            context.setBarPosition(RunHost::Bar::Overall, static_cast<std::int64_t>(20.0 + d * 20.0 / count));
            context.setBarPosition(RunHost::Bar::Step, percent);
            context.setBarCaption(RunHost::Bar::Step, QStringLiteral("%1 of %2").arg(d).arg(count));
            context.processEvents();
        }
        context.waitWhilePaused();
        if (context.state.abort) {
            context.addtolog(QStringLiteral("..delete files interrupted by user."));
            return SyncOutcome::Failed;
        }

        const std::string_view relative = target.relativePath(d);
        const QString path = target.path(d);
        struct stat st;
        int error = tree.status(relative, st);
        if (error == ENOENT || error == ENOTDIR)
            continue; // gone already, with a folder removed before
        const bool folder = error == 0 ? S_ISDIR(st.st_mode) : target.isFolder(d);
        const QString failure = error != 0 ? QStringLiteral(" (2)") : QStringLiteral(" (1)");
        if (error == 0) {
            error = tree.remove(relative);
            if (error == ENOENT)
                continue;
        }
        if (error == 0) {
            ++deleted;
            if (options.showactions) {
                context.addtolog(folder ? QStringLiteral("..directory ") + path + QStringLiteral(" removed")
                                        : QStringLiteral("..file ") + path + QStringLiteral(" deleted"));
            }
            continue;
        }
        result = false;
        context.addtolog(
            (folder ? QStringLiteral("..failed to remove directory ") : QStringLiteral("..failed to delete file ")) +
            path + failure);
        if (!options.skipexceptions)
            break;
    }
    context.setBarCaption(RunHost::Bar::Step, QString());
    return result ? SyncOutcome::Done : SyncOutcome::Failed;
}
