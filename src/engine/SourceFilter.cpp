#include "engine/SourceFilter.h"

#include "platform/FileRoutines.h"
#include "widgetmodels/ListBoxLines.h"
#include "engine/FileList.h"
#include "engine/RunContext.h"
#include "engine/EngineRoutines.h"
#include "settings/SettingsModel.h"

#include <vector>

namespace {

// A mask as the filter applies it: one without "/" stands for a name and is matched against the entry's
// own name, so that its "*" never reaches across folders ("*.~*" must not take every file below a folder
// named "home.~old"); one with "/" is matched against the whole path.
struct Mask
{
    QString upper;
    bool wholePath = false;
};

std::vector<Mask> upperMasks(const ListBoxLines &masks)
{
    std::vector<Mask> upper;
    upper.reserve(static_cast<std::size_t>(masks.count()));
    for (const QString &mask : masks.lines())
        upper.push_back({upperText(mask), mask.contains(u'/')});
    return upper;
}

bool pathMaskedOut(const QString &path, const std::vector<Mask> &masks)
{
    QString upperPath;
    QString upperName;
    for (const Mask &mask : masks) {
        QString &text = mask.wholePath ? upperPath : upperName;
        if (text.isEmpty())
            text = upperText(mask.wholePath ? path : path.mid(path.lastIndexOf(u'/') + 1));
        if (maskMatches(mask.upper, text))
            return true;
    }
    return false;
}

} // namespace

bool isMaskedOut(const QString &filename, const ListBoxLines &masks)
{
    return pathMaskedOut(entryPathOf(filename), upperMasks(masks));
}

void filterSourceList(RunContext &context, const ListBoxLines &masks, FileList &list)
{
    context.addtolog(QStringLiteral("Filtering source list.."));
    const std::vector<Mask> upper = upperMasks(masks);
    // i and count as an in-place deletion would see them: i entries kept so far, count shrinking by one
    // for every entry removed.
    qsizetype kept = 0;
    qsizetype count = list.count();
    list.retainIf([&](qsizetype i) {
        // An aborted run copies nothing: the rest need not be looked at.
        if (context.state.abort)
            return true;
        const auto p = static_cast<std::int64_t>(static_cast<double>(kept) / static_cast<double>(count) * 100.0);
        if (p != context.barPosition(RunHost::Bar::Step)) {
            context.setBarPosition(RunHost::Bar::Step, p);
            context.setBarCaption(RunHost::Bar::Step, QStringLiteral("Filtering (%1/%2)").arg(kept).arg(count));
            context.processEvents();
        }
        // The real path, not the entry's text, which a name holding "|" would cut short.
        if (!upper.empty() && pathMaskedOut(list.path(i), upper)) {
            --count;
            return false;
        }
        ++kept;
        return true;
    });
    if (context.state.abort)
        context.addtolog(QStringLiteral("..filtering interrupted by user."));
    else if (context.options.showactions)
        context.addtolog(QStringLiteral("..") + QString::number(list.count()) + QStringLiteral(" files left."));
}
