#include "engine/SynchronizeBackup.h"

#include "components/Kel_files.h"
#include "engine/FileList.h"
#include "engine/RunContext.h"
#include "settings/SettingsModel.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ProcessEventsAfter = 99;

} // namespace

bool SynchronizeBackup(RunContext &context, const FileList &source, const FileList &target, int &deleted)
{
    const SettingsOptions &options = context.options;
    deleted = 0;
    int sinceEvents = 0;
    context.setBarPosition(RunHost::Bar::Step, 0);
    bool result = true;
    const qsizetype count = target.count();

    for (qsizetype d = 0; d < count; ++d) {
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
            return false;
        }
        if (source.find(target.relativePath(d)) != FileList::NotFound)
            continue;

        const QByteArray nativePath = target.nativePath(d);
        struct stat st;
        // Not following links: a link is removed as itself, never what it points to.
        if (::lstat(nativePath.constData(), &st) != 0)
            continue; // gone already, with a folder removed before
        const QString path = target.path(d);
        if (!S_ISDIR(st.st_mode)) {
            if (::unlink(nativePath.constData()) == 0) {
                ++deleted;
                if (options.showactions)
                    context.addtolog(QStringLiteral("..file ") + path + QStringLiteral(" deleted"));
            } else {
                result = false;
                context.addtolog(QStringLiteral("..failed to delete file ") + path + QStringLiteral(" (1)"));
                if (!options.skipexceptions)
                    break;
            }
        } else if (ShellDeleteFolder(path, false, false, false)) {
            if (options.showactions)
                context.addtolog(QStringLiteral("..directory ") + path + QStringLiteral(" removed"));
            ++deleted;
        } else {
            result = false;
            context.addtolog(QStringLiteral("..failed to remove directory ") + path + QStringLiteral(" (1)"));
            if (!options.skipexceptions)
                break;
        }
    }
    context.setBarCaption(RunHost::Bar::Step, QString());
    return result;
}
