#pragma once

// The file helpers that show a dialog or ask the desktop; the rest of FileRoutines is in the core library.

#include <QString>

// The desktop's folder chooser owned by the active window; empty when cancelled.
QString browseFolder(const QString &title, const QString &initialFolder, bool allowNewFolder);
// Opens the folder in the desktop's file manager.
bool exploreFolder(const QString &folder);
// The shell "open" of a file or address: the desktop's handler for it.
bool shellOpen(const QString &fileOrUrl);
