#pragma once

// Where a run puts an item's tree, found as every run, verification and restore finds it: the item's folder
// in the target (named after the source unless dontcreatedir is on), written and read through a TargetTree
// and listed on its own file system, and the item's attic on that same file system (atticPlaceOf); and the
// reasons for which a run refuses the item before it lists anything.

#include "engine/BuildFileList.h"
#include "engine/TargetTree.h"
#include "settings/ItemFolders.h"

#include <QString>

#include <string>

class ListBoxLines;
struct SettingsOptions;

class ItemBackupFolder
{
public:
    ItemBackupFolder(const QString &source, const QString &target, bool dontcreatedir);

    // Why a run may not use it, as the run's log line; empty when it may: the source or the target folder
    // is missing, the backup folder clashes with another item's folders (items and ownRow as
    // itemFolderConflict takes them), or a link stands where the item's own folder belongs.
    QString refusal(const SettingsOptions &options, const ListBoxLines &items, int ownRow) const;

    const QString source;
    const QString target;
    const QString sourceRoot;
    const QString targetRoot;
    const QString itemName;   // empty with dontcreatedir
    const QString itemFolder; // the folder that receives the source's tree
    const TargetTree tree;
    const AtticPlace attic;
    // The attic's name at the top of itemFolder when it lies there (no part of the tree on either side);
    // empty otherwise.
    const std::string innerAttic;

    // The attic's folder, written and read as the backup folder is: inside it, a subtree of it.
    TargetTree atticTree() const;
    // How the backup folder is listed: as it stands (a link is an entry of its own), on one file system,
    // without the attic that may lie inside it.
    ListingOptions listing() const;
};
