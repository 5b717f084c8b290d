#pragma once

// The start-up entry: on this desktop an XDG autostart file
// (~/.config/autostart/<display name>.desktop) whose Exec= holds the program's path.

#include <QString>

// autostartFolder empty: $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
bool setLoginStartEntry(const QString &displayName, const QString &fileName, const QString &autostartFolder = {});
bool removeLoginStartEntry(const QString &displayName, const QString &autostartFolder = {});
bool hasLoginStartEntry(const QString &displayName, const QString &autostartFolder = {});
// The entry's file; empty for a display name that cannot name a file there.
QString loginStartEntryFile(const QString &displayName, const QString &autostartFolder = {});

// The Exec= value that starts exactly this program file, quoted and escaped for a desktop entry.
QString desktopEntryExecValue(const QString &fileName);
