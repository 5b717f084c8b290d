#include "engine/ItemBackupFolder.h"

#include "platform/FileRoutines.h"
#include "engine/EngineRoutines.h"

#include <QFile>

ItemBackupFolder::ItemBackupFolder(const QString &source, const QString &target, bool dontcreatedir)
    : source(source), target(target), sourceRoot(longPathOf(source)), targetRoot(longPathOf(target)),
      itemName(dontcreatedir ? QString() : folderNameToken(source)),
      itemFolder(longPathOf(ensureTrailingChar(targetRoot, PathDelimiter) + itemName)),
      tree(QFile::encodeName(targetRoot), QFile::encodeName(itemName)),
      attic(atticPlaceOf(itemFolderOf(source, target, dontcreatedir), dontcreatedir)),
      innerAttic(attic.insideItemFolder ? InnerAtticName.toStdString() : std::string())
{
}

TargetTree ItemBackupFolder::atticTree() const
{
    if (attic.insideItemFolder)
        return tree.subtree(QFile::encodeName(InnerAtticName));
    return TargetTree(QFile::encodeName(targetRoot), QFile::encodeName(itemName + AtticSuffix));
}

ListingOptions ItemBackupFolder::listing() const
{
    return ListingOptions{.followLinks = false,
                          .oneFileSystem = true,
                          .followRootLink = itemName.isEmpty(),
                          .reservedRootName = innerAttic};
}

QString ItemBackupFolder::refusal(const SettingsOptions &options, const ListBoxLines &items, int ownRow) const
{
    if (!folderExists(source))
        return QStringLiteral("Source folder [") + sourceRoot + QStringLiteral("] not available.. Skipping.");
    if (!folderExists(target))
        return QStringLiteral("Target folder [") + targetRoot + QStringLiteral("] not available.. Skipping.");
    // A backup folder shared with another item, or nested with its own source or the archive folder, would
    // have one tree's synchronisation delete the other.
    const QString conflict = itemFolderConflict(source, target, options, items, ownRow);
    if (!conflict.isEmpty())
        return conflict + QStringLiteral(" Skipping.");
    // Someone who can write to the target could have put a link there to have the run delete or overwrite
    // another folder.
    if (tree.itemFolderIsLink())
        return QStringLiteral("The backup folder ") + itemFolder +
               QStringLiteral(" is a link, not a folder. Skipping.");
    return {};
}
