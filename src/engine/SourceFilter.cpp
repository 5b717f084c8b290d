#include "engine/SourceFilter.h"

#include "components/Kel_files.h"
#include "components/ListBoxLines.h"
#include "engine/FileList.h"
#include "engine/RunContext.h"
#include "engine/u_utils.h"
#include "settings/SettingsModel.h"

namespace {

QStringList upperMasks(const ListBoxLines &masks)
{
    QStringList upper;
    upper.reserve(masks.count());
    for (const QString &mask : masks.lines())
        upper.append(UpperText(mask));
    return upper;
}

bool pathMaskedOut(const QString &path, const QStringList &upperMasks)
{
    const QString upperPath = UpperText(path);
    for (const QString &mask : upperMasks) {
        if (MaskMatches(mask, upperPath))
            return true;
    }
    return false;
}

} // namespace

bool IsMaskedOut(const QString &filename, const ListBoxLines &masks)
{
    return pathMaskedOut(EntryPath(filename), upperMasks(masks));
}

void FilterSourceList(RunContext &context, const ListBoxLines &masks, FileList &list)
{
    context.addtolog(QStringLiteral("Filtering source list.."));
    const QStringList upper = upperMasks(masks);
    // i and count as an in-place deletion would see them: i entries kept so far, count shrinking by one
    // for every entry removed.
    qsizetype kept = 0;
    qsizetype count = list.count();
    list.retainIf([&](qsizetype i) {
        const auto p = static_cast<std::int64_t>(static_cast<double>(kept) / static_cast<double>(count) * 100.0);
        if (p != context.barPosition(RunHost::Bar::Step)) {
            context.setBarPosition(RunHost::Bar::Step, p);
            context.setBarCaption(RunHost::Bar::Step, QStringLiteral("Filtering (%1/%2)").arg(kept).arg(count));
            context.processEvents();
        }
        // The real path, not the entry's text, which a name holding "|" would cut short.
        if (!upper.isEmpty() && pathMaskedOut(list.path(i), upper)) {
            --count;
            return false;
        }
        ++kept;
        return true;
    });
    if (context.options.showactions)
        context.addtolog(QStringLiteral("..") + QString::number(list.count()) + QStringLiteral(" files left."));
}
