#pragma once

// Where the program keeps Quillstow.ini and its log files, fixed once at start.

#include <QLatin1String>
#include <QProcessEnvironment>
#include <QString>

inline constexpr QLatin1String SettingsFileName("Quillstow.ini");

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
