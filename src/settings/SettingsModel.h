#pragma once

// Every option the user sets, the backup items and the file masks, with their defaults.
// The settings window's controls write into this model at once; "Apply Settings" saves it.
// The engine, the log and the scheduler read it live.

#include "components/ListBoxLines.h"

#include <QString>

#include <cstdint>
#include <functional>

struct SettingsOptions
{
    bool promptbefore = false;
    bool promptspace = false;
    QString spacelimit = QStringLiteral("0");
    bool synchronize = true;
    bool showactions = false;
    bool savelog = false;
    bool logfile_size_limit = true;
    std::int64_t logfile_size_limkb = 1024;
    bool ignoreclosebackup = true;
    bool dontcreatedir = false;
    bool skipexceptions = true;
    bool showchanged = false;
    bool disableupdatecheck = false;
    bool prioritydrop = true;
    QString autoarchivefolder;
    bool adddtmtoarchive = true;
    bool dateformatting = true;
    bool autoarchive = false;
    bool addtimestamp = false;
    bool removeold = false;
    QString remove_older_than = QStringLiteral("30");
    bool enable_filter = true;
};

class SettingsModel
{
public:
    explicit SettingsModel(const QString &settingsFile = QString());

    QString settingsFile;
    SettingsOptions options;
    ListBoxLines items; // backup items: Source||Target||Type||Interval||Last Backup||
    ListBoxLines masks; // file masks, one per line

    // Not kept in the settings file: whether the start-up entry exists (read by loadsettings).
    bool startWithSystem = false;

    // Called by SaveBackupTimes after it wrote the items (the select-backup window refreshes).
    std::function<void()> onBackupTimesSaved;

    void loadsettings();
    bool savesettings();
    bool SaveBackupTimes();
};
