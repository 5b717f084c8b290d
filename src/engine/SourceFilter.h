#pragma once

// The user's file masks applied to a source list.

#include <QString>
#include <QStringList>

class FileList;
class ListBoxLines;
class RunContext;

// True when the entry matches one of the masks (letter case ignored); entry is an entry's text. A mask
// without "/" is matched against the entry's name, one with "/" against its whole path.
bool isMaskedOut(const QString &filename, const ListBoxLines &masks);

// The filtering step of a run: removes every entry that matches a mask, with its log lines and progress.
void filterSourceList(RunContext &context, const ListBoxLines &masks, FileList &list);
