#pragma once

// Where each backup item's tree lands, and the rule that keeps items apart: an item's backup folder is
// never another item's, never inside its own source and never holds it; no items back up into one
// another's sources; a set archive folder lies apart from every source and backup folder, and no two
// items' archives share a name. Folders are compared by identity, so a link, a bind mount or a second
// mount of one disk cannot make one folder look like two, and names not made yet compare without case
// where the target ignores it. The run refuses an item that breaks the rule; the item editor, the
// settings window and the command line refuse to store one.

#include <QString>

class ListBoxLines;
struct SettingsOptions;

// The letters and digits of a path (of any script), in order: the name of an item's sub-folder in the
// target and of its archive.
QString folderNameToken(const QString &path);

// The folder that receives the source's tree: the target, plus the item's own folder name (the letters
// and digits of the source path) unless dontcreatedir is on. No trailing "/".
QString itemFolderOf(const QString &source, const QString &target, bool dontcreatedir);

// The item's attic: where synchronisation puts what it removes from the backup folder, and a changed file
// the copy it replaces, one folder per run. Beside the backup folder as "<token>.attic" (a name no token
// can have), or inside the target as ".quillstow-attic" with dontcreatedir, where listings leave it out.
// The rules between items take it there; where a run finds it is atticPlaceOf's to say.
inline const QString AtticSuffix = QStringLiteral(".attic");
inline const QString InnerAtticName = QStringLiteral(".quillstow-attic");
QString atticFolderOf(const QString &source, const QString &target, bool dontcreatedir);
// The attic's name in the target folder.
QString atticNameOf(const QString &source, bool dontcreatedir);

// Where an item's runs keep its attic. A move into the attic is a rename, which never crosses a mount, so the
// attic lies on the backup folder's own file system: beside it as "<token>.attic" while both are folders of
// the target folder's mount, and otherwise inside it, at its top, as ".quillstow-attic" (where listings,
// synchronisation and archives leave it out): with dontcreatedir, when the backup folder is a mount point
// of its own (a disk given to the backup), and when "<token>.attic" is one.
struct AtticPlace
{
    QString folder;                // the attic's full path
    bool insideItemFolder = false; // named InnerAtticName at the top of the item folder
};
// itemFolder as itemFolderOf gives it. Asks the file system, so a run asks once, at its start.
AtticPlace atticPlaceOf(const QString &itemFolder, bool dontcreatedir);

// Why the item (source, target) may not run or be stored, as a sentence for the log or a message box; an
// empty text when it may. items are the item lines (source in column 0, target in column 1); ownRow is the
// item's own row, left out of the comparison (-1 for an item not in the list). Rows with the same source
// are the same tree and may share a folder. options.dontcreatedir decides where backup folders are; the
// archive folder counts as soon as one is set, so that switching archiving on cannot make stored items
// unsafe.
QString itemFolderConflict(const QString &source, const QString &target, const SettingsOptions &options,
                           const ListBoxLines &items, int ownRow);

// Why archiveFolder may not receive the items' archives: it is, holds or lies inside a source or a backup
// folder of an item, or two items' archives would share a name in it. Empty when it may, and for no folder.
QString archiveFolderConflict(const QString &archiveFolder, bool dontcreatedir, const ListBoxLines &items);

// The first reason why an item of the list may not run under these options; empty when every item may.
QString itemsConflict(const SettingsOptions &options, const ListBoxLines &items);

// Why a change of the options (from before to after) may not be stored: a new archive folder is checked as
// archiveFolderConflict checks it, a change of dontcreatedir lays out every item anew. Empty when it may.
QString optionsChangeConflict(const SettingsOptions &before, const SettingsOptions &after, const ListBoxLines &items);
