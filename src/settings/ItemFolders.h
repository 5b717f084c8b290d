#pragma once

// Where each backup item's tree lands, and the rule that keeps items apart: an item's backup folder is
// never another item's, never inside its own source and never holds it. The run refuses an item that
// breaks the rule; the item editor and the command line refuse to store one.

#include <QString>

class ListBoxLines;

// The letters and digits of a path (of any script), in order: the name of an item's sub-folder in the
// target and of its archive.
QString FolderNameToken(const QString &path);

// The folder that receives the source's tree: the target, plus the item's own folder name (the letters
// and digits of the source path) unless dontcreatedir is on. No trailing "/".
QString ItemFolder(const QString &source, const QString &target, bool dontcreatedir);

// A path made absolute with every link of its existing part resolved, so that two spellings of one folder
// compare equal; the part that does not exist yet is appended as written.
QString CanonicalFolder(const QString &path);

// Why the item (source, target) may not run or be stored, as a sentence for the log or a message box; an
// empty text when it may. items are the item lines (source in column 0, target in column 1); ownRow is the
// item's own row, left out of the comparison (-1 for an item not in the list). Rows with the same source
// are the same tree and may share a folder.
QString ItemFolderConflict(const QString &source, const QString &target, bool dontcreatedir, const ListBoxLines &items,
                           int ownRow);
