#pragma once

// Where a run puts an item's tree, found as every run finds it: the item's folder in the target (named
// after the source unless dontcreatedir is on), written and read through a TargetTree, and the item's attic
// beside it; and the reasons for which a run refuses the item before it lists anything.

#include "engine/TargetTree.h"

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
    const QString atticName; // the item's attic, an entry of the target folder
    // The attic's name at the top of itemFolder when the tree lands in the target folder itself (no part of
    // the tree on either side); empty otherwise.
    const std::string innerAttic;
};
