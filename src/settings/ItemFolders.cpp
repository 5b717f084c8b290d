#include "settings/ItemFolders.h"

#include "platform/FolderIdentity.h"
#include "platform/FileRoutines.h"
#include "platform/MountBoundaries.h"
#include "widgetmodels/ListBoxLines.h"
#include "settings/SettingsModel.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;

// One item as the rule sees it: its source, its backup folder and its archive name, each folder resolved
// to identities once.
struct PlacedItem
{
    PlacedItem(const QString &itemSource, const QString &itemTarget, bool dontcreatedir)
        : source(itemSource), target(itemTarget), folder(itemFolderOf(itemSource, itemTarget, dontcreatedir)),
          attic(atticFolderOf(itemSource, itemTarget, dontcreatedir)), sourceAt(itemSource), folderAt(folder),
          atticAt(attic), archiveName(dontcreatedir ? QString() : folderNameToken(folder))
    {
    }

    // What the item's runs write and delete: its backup folder and its attic.
    bool ownsPartOf(const FolderLocation &place) const { return folderAt.overlaps(place) || atticAt.overlaps(place); }
    // One tree: rows with the same source may share a folder.
    bool sameTree(const PlacedItem &other) const { return sourceAt.sameAs(other.sourceAt); }

    QString source;
    QString target;
    QString folder;
    QString attic;
    FolderLocation sourceAt;
    FolderLocation folderAt;
    FolderLocation atticAt; // inside folderAt with dontcreatedir
    QString archiveName;    // what archiveFilePath puts before the date: empty with dontcreatedir
};

// The item to check first, then every other row that has a source.
std::vector<PlacedItem> placeItems(const QString &source, const QString &target, bool dontcreatedir,
                                   const ListBoxLines &items, int ownRow)
{
    std::vector<PlacedItem> placed;
    placed.reserve(static_cast<std::size_t>(items.count()) + 1);
    placed.emplace_back(source, target, dontcreatedir);
    for (int row = 0; row < items.count(); ++row) {
        const QString otherSource = items.getColValue(row, SourceColumn);
        if (row != ownRow && !otherSource.isEmpty())
            placed.emplace_back(otherSource, items.getColValue(row, TargetColumn), dontcreatedir);
    }
    return placed;
}

// An item's backup as the user set it up, by the two folders chosen: the folder made for it inside the
// target is a name the user never typed.
QString backupOf(const PlacedItem &item)
{
    return QStringLiteral("backup of ") + item.source + QStringLiteral(" in ") + item.target;
}

QString ownFolderConflict(const PlacedItem &item, bool dontcreatedir)
{
    if (!dontcreatedir && folderNameToken(item.source).isEmpty()) {
        return QStringLiteral("The source folder ") + item.source +
               QStringLiteral(" has no letter or digit to name its backup folder after.");
    }
    if (!item.ownsPartOf(item.sourceAt))
        return {};
    // The target itself meets the source whenever its backup folder does, except where the folder made in
    // a target above the source lands on it (a target of "/" takes the source's own name).
    if (dontcreatedir || item.sourceAt.holdsOrIs(FolderLocation(item.target))) {
        return QStringLiteral("The target folder ") + item.target + QStringLiteral(" and the source folder ") +
               item.source + QStringLiteral(" lie inside one another.");
    }
    return QStringLiteral("The ") + backupOf(item) + QStringLiteral(" and its source folder lie inside one another.");
}

QString sharedFolderConflict(const PlacedItem &item, const PlacedItem &other)
{
    if (item.folderAt.sameAs(other.folderAt)) {
        return QStringLiteral("The ") + backupOf(item) + QStringLiteral(" would be the same folder as the ") +
               backupOf(other) + u'.';
    }
    if (item.ownsPartOf(other.folderAt) || item.ownsPartOf(other.atticAt)) {
        return QStringLiteral("The ") + backupOf(item) + QStringLiteral(" and the ") + backupOf(other) +
               QStringLiteral(" lie inside one another.");
    }
    return {};
}

// Archives written into a source would be backed up with it (each run packing the last archive again);
// archives inside a backup folder would be deleted by its synchronisation.
QString archivePlaceConflict(const QString &archiveFolder, const FolderLocation &archiveAt, const PlacedItem &item)
{
    if (archiveAt.overlaps(item.sourceAt)) {
        return QStringLiteral("The archive folder ") + archiveFolder + QStringLiteral(" and the source folder ") +
               item.source + QStringLiteral(" lie inside one another.");
    }
    if (item.ownsPartOf(archiveAt)) {
        return QStringLiteral("The archive folder ") + archiveFolder + QStringLiteral(" and the ") + backupOf(item) +
               QStringLiteral(" lie inside one another.");
    }
    return {};
}

// One archive name for two backup folders: each item would update, and remove, the other's archives.
QString archiveNameConflict(const FolderLocation &archiveAt, const PlacedItem &item, const PlacedItem &other)
{
    if (!archiveAt.namesCollide(item.archiveName, other.archiveName))
        return {};
    return QStringLiteral("The ") + backupOf(item) + QStringLiteral(" would be archived under the same name as the ") +
           backupOf(other) + u'.';
}

// Whether `from` backs up into `into`'s tree: its backup folder lies in that source.
bool backsUpInto(const PlacedItem &from, const PlacedItem &into)
{
    return !from.sameTree(into) && (into.sourceAt.holdsOrIs(from.folderAt) || into.sourceAt.holdsOrIs(from.atticAt));
}

// Looks for a way from the item at `at` through items that each back up into the next one's source, back
// into the tree of placed[0]; path then holds the items on it, placed[0] first.
bool findLoop(const std::vector<PlacedItem> &placed, std::size_t at, std::vector<bool> &visited,
              std::vector<std::size_t> &path)
{
    path.push_back(at);
    visited[at] = true;
    for (std::size_t next = 0; next < placed.size(); ++next) {
        if (!backsUpInto(placed[at], placed[next]))
            continue;
        if (placed[next].sameTree(placed[0]) || (!visited[next] && findLoop(placed, next, visited, path)))
            return true;
    }
    path.pop_back();
    return false;
}

// Items that back up into one another's sources: each run backs up the others' backups again, and
// every tree grows without end.
QString loopConflict(const std::vector<PlacedItem> &placed)
{
    std::vector<bool> visited(placed.size(), false);
    std::vector<std::size_t> path;
    if (!findLoop(placed, 0, visited, path))
        return {};
    QStringList sources;
    for (const std::size_t index : path)
        sources.append(placed[index].source);
    if (sources.size() == 2) {
        return QStringLiteral("The items ") + sources[0] + QStringLiteral(" and ") + sources[1] +
               QStringLiteral(" back up into each other's source folders.");
    }
    const QString last = sources.takeLast();
    return QStringLiteral("The items ") + sources.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last +
           QStringLiteral(" back up into one another's source folders.");
}

} // namespace

QString folderNameToken(const QString &path)
{
    // Letters and digits of every script: a path of Cyrillic or Greek folder names must not give the same
    // (or an empty) name as its neighbours. ASCII paths keep the names they always had.
    QString token;
    const QStringView view(path);
    for (qsizetype i = 0; i < view.size(); ++i) {
        char32_t c = view[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(view[i], view[i + 1]);
            length = 2;
        }
        if (QChar::isLetterOrNumber(c))
            token += view.mid(i, length);
        i += length - 1;
    }
    return token;
}

QString itemFolderOf(const QString &source, const QString &target, bool dontcreatedir)
{
    const QString name = dontcreatedir ? QString() : folderNameToken(source);
    const QString folder = ensureTrailingChar(target, PathDelimiter) + name;
    return folder.size() > 1 && folder.endsWith(PathDelimiter) ? folder.chopped(1) : folder;
}

QString atticNameOf(const QString &source, bool dontcreatedir)
{
    return dontcreatedir ? InnerAtticName : folderNameToken(source) + AtticSuffix;
}

QString atticFolderOf(const QString &source, const QString &target, bool dontcreatedir)
{
    return ensureTrailingChar(target, PathDelimiter) + atticNameOf(source, dontcreatedir);
}

AtticPlace atticPlaceOf(const QString &itemFolder, bool dontcreatedir)
{
    const AtticPlace inside{ensureTrailingChar(itemFolder, PathDelimiter) + InnerAtticName, true};
    if (dontcreatedir)
        return inside;
    const QFileInfo item(itemFolder);
    const int targetFd = ::open(QFile::encodeName(item.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (targetFd < 0)
        return {itemFolder + AtticSuffix, false};
    const QByteArray name = QFile::encodeName(item.fileName());
    const bool crossed = isMountPoint(targetFd, name.constData()) ||
                         isMountPoint(targetFd, (name + QFile::encodeName(AtticSuffix)).constData());
    ::close(targetFd);
    return crossed ? inside : AtticPlace{itemFolder + AtticSuffix, false};
}

QString itemFolderConflict(const QString &source, const QString &target, const SettingsOptions &options,
                           const ListBoxLines &items, int ownRow)
{
    const std::vector<PlacedItem> placed = placeItems(source, target, options.dontcreatedir, items, ownRow);
    const PlacedItem &item = placed.front();
    QString conflict = ownFolderConflict(item, options.dontcreatedir);
    if (!conflict.isEmpty())
        return conflict;
    const QString &archiveFolder = options.autoarchivefolder;
    std::optional<FolderLocation> archiveAt;
    if (!archiveFolder.isEmpty()) {
        archiveAt.emplace(archiveFolder);
        conflict = archivePlaceConflict(archiveFolder, *archiveAt, item);
        if (!conflict.isEmpty())
            return conflict;
    }
    for (std::size_t i = 1; i < placed.size(); ++i) {
        const PlacedItem &other = placed[i];
        if (item.sameTree(other))
            continue;
        conflict = sharedFolderConflict(item, other);
        if (conflict.isEmpty() && archiveAt)
            conflict = archiveNameConflict(*archiveAt, item, other);
        if (!conflict.isEmpty())
            return conflict;
    }
    return loopConflict(placed);
}

QString archiveFolderConflict(const QString &archiveFolder, bool dontcreatedir, const ListBoxLines &items)
{
    if (archiveFolder.isEmpty())
        return {};
    const FolderLocation archiveAt(archiveFolder);
    std::vector<PlacedItem> placed;
    for (int row = 0; row < items.count(); ++row) {
        const QString source = items.getColValue(row, SourceColumn);
        if (source.isEmpty())
            continue;
        placed.emplace_back(source, items.getColValue(row, TargetColumn), dontcreatedir);
        QString conflict = archivePlaceConflict(archiveFolder, archiveAt, placed.back());
        for (std::size_t i = 0; conflict.isEmpty() && i + 1 < placed.size(); ++i) {
            if (!placed[i].sameTree(placed.back()))
                conflict = archiveNameConflict(archiveAt, placed.back(), placed[i]);
        }
        if (!conflict.isEmpty())
            return conflict;
    }
    return {};
}

QString itemsConflict(const SettingsOptions &options, const ListBoxLines &items)
{
    for (int row = 0; row < items.count(); ++row) {
        const QString source = items.getColValue(row, SourceColumn);
        if (source.isEmpty())
            continue;
        const QString conflict = itemFolderConflict(source, items.getColValue(row, TargetColumn), options, items, row);
        if (!conflict.isEmpty())
            return conflict;
    }
    return {};
}

QString optionsChangeConflict(const SettingsOptions &before, const SettingsOptions &after, const ListBoxLines &items)
{
    if (after.dontcreatedir != before.dontcreatedir)
        return itemsConflict(after, items);
    if (after.autoarchivefolder != before.autoarchivefolder)
        return archiveFolderConflict(after.autoarchivefolder, after.dontcreatedir, items);
    return {};
}
