#pragma once

// Where the program keeps Quillstow.ini and its log files, fixed once at start.

#include <QLatin1String>
#include <QProcessEnvironment>
#include <QString>

class TKel_processlimit;

inline constexpr QLatin1String SettingsFileName("Quillstow.ini");
// The single-instance lock: .Quillstow.lock beside the settings file it protects.
inline constexpr QLatin1String InstanceLockName(".Quillstow");

struct DataLocation
{
    QString DataFolder;   // always ends with "/"
    QString SettingsFile; // the settings file in DataFolder
};

// Beside the program file when Quillstow.ini is there; otherwise the per-user folder
// $XDG_DATA_HOME/quillstow/ (default ~/.local/share/quillstow/), created when missing. A folder that
// cannot be created is still the data folder; writing there fails later and says so.
DataLocation chooseDataFolder(const QString &programFile, const QProcessEnvironment &env);
// The same for the running program and the process's environment.
DataLocation chooseDataFolder();

// A settings file given explicitly (the runner's --settings): its folder is the data folder.
DataLocation dataFolderOfSettingsFile(const QString &settingsFile);

// Takes the single-instance lock of the data folder: every program that writes its settings file, whoever
// starts it and whatever its environment, holds the same lock, and two data folders never block each other.
// True when this process now holds it; false when another one does (or the lock file cannot be opened).
bool lockDataFolder(TKel_processlimit &instance, const DataLocation &location);
