#pragma once

// Where the program keeps Quillstow.ini and its log files, fixed once at start.

#include <QLatin1String>
#include <QProcessEnvironment>
#include <QString>

class SingleInstanceLock;

// The files the program reads and writes in the data folder.
inline constexpr QLatin1String settingsFileName("Quillstow.ini");
inline constexpr QLatin1String logFileName("Quillstow.log");
inline constexpr QLatin1String oldLogFileName("Quillstow.log.old");
inline constexpr QLatin1String internetUpdateFileName("InternetUpdate.ini");
// What the runs of each item came to; the program's own, never edited by the user.
inline constexpr QLatin1String stateFileName("QuillstowState.ini");
// The single-instance lock: .Quillstow.lock beside the settings file it protects.
inline constexpr QLatin1String instanceLockName(".Quillstow");
// Where the running desktop program listens for a second start, beside the lock.
inline constexpr QLatin1String activationSocketName(".Quillstow.socket");

struct DataLocation
{
    QString DataFolder;   // always ends with "/"
    QString SettingsFile; // the settings file in DataFolder
};

// Beside the program file when Quillstow.ini is there; otherwise the per-user folder
// $XDG_DATA_HOME/quillstow/ (default ~/.local/share/quillstow/), created when missing, private to the
// user (0700). A folder that cannot be created is still the data folder; writing there fails later and
// says so.
DataLocation chooseDataFolder(const QString &programFile, const QProcessEnvironment &env);
// The same for the running program and the process's environment.
DataLocation chooseDataFolder();

inline QString activationSocketPath(const DataLocation &location)
{
    return location.DataFolder + activationSocketName;
}

// A settings file given explicitly (the runner's --settings): its folder is the data folder.
DataLocation dataFolderOfSettingsFile(const QString &settingsFile);

// The files of the data folder that the program reads or writes, the settings file first.
QStringList dataFolderFiles(const DataLocation &location);

enum class DataFolderLock
{
    Taken,         // this process holds it now
    HeldElsewhere, // another running program holds it
    Failed,        // the lock file cannot be used; the reason says why
};

// Takes the single-instance lock of the data folder: every program that writes its settings file, whoever
// starts it and whatever its environment, holds the same lock, and two data folders never block each other.
// failure is set for Failed.
DataFolderLock lockDataFolder(SingleInstanceLock &instance, const DataLocation &location, QString &failure);

// What every program that writes the settings file does first: checks that the data folder is the user's
// own (untrustedDataFolderReason), before anything there is read, and then takes its lock. Failed carries
// the reason to show, either of the two.
DataFolderLock openDataFolder(SingleInstanceLock &instance, const DataLocation &location, QString &failure);
