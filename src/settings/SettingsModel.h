#pragma once

// Every option the user sets, the backup items and the file masks, with their defaults.
// The settings window's controls write into this model at once; "Apply Settings" saves it.
// The engine, the log and the scheduler read it live.

#include "widgetmodels/ListBoxLines.h"

#include <QList>
#include <QLocale>
#include <QRect>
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
    // Synchronisation asks before it deletes more than this percentage of a backup's files (and more than
    // ten of them) or everything in it; 0 never asks.
    std::int64_t maxdeletepercent = 50;
    // Each copy is read back from the disk and compared with what was written before it takes its place.
    bool verifyaftercopy = false;
    // An item's backup is stale when its last success is older than this many days, whatever its schedule;
    // 0 (or less) leaves only the schedule's own rule.
    std::int64_t staledays = 7;
    // While a scheduled item's last run failed, it is started again this many minutes after the failed run
    // ended, until one succeeds; 0 (or less) waits for the next scheduled time.
    std::int64_t retryminutes = 60;
    // What synchronisation deletes or a changed file replaces is moved into the item's attic, not deleted;
    // attic runs older than atticdays days go at the end of a successful run (0: never).
    bool attic = true;
    std::int64_t atticdays = 30;

    bool operator==(const SettingsOptions &) const = default;
};

class IniDocument;
struct OptionKey;

// The name of the start-up entry (the log-in autostart file Quillstow.desktop).
inline const QString StartupEntryName = QStringLiteral("Quillstow");

// The windows whose bounds the settings file keeps.
enum class WindowGeometry
{
    MainWindow,         // section settings: left, top, width, height
    SettingsWindow,     // section settings: sleft, stop, swidth, sheight
    SelectBackupWindow, // section select_backup: left, top, width, height
    ChangesWindow,      // section changes: left, top, width, height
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
    // Where loadsettings looks for the start-up entry; empty: the desktop's autostart folder.
    QString autostartFolder;

    // Called by saveBackupTimes after it wrote the items (the select-backup window refreshes).
    std::function<void()> onBackupTimesSaved;

    // What loadsettings found that it could not read as the file meant it: the file itself, a count that is
    // not a number, a missing item or mask, an item line that is not one item (left out, never read as
    // something else). One sentence each, naming the key. While there is any, the model writes nothing to
    // the file: a save would drop or overwrite what could not be read.
    QStringList loadProblems;
    // The problems under a heading that names the file; empty when there are none.
    QString loadProblemText() const;

    // Reads every option (the current values are the defaults), the items and the masks. Never writes
    // the file; lowers the process priority when prioritydrop is on.
    void loadsettings();
    // Writes every option, the items and the masks in one replacement of the file. Keys of items or
    // masks beyond the new counts stay in the file unread. False when the file could not be written.
    bool savesettings();
    // Writes source_count and the items only, then calls onBackupTimesSaved.
    bool saveBackupTimes();
    // Writes source_count and the items only: an item edit from the command line.
    bool saveItems() const;
    // Writes that one option only.
    bool saveOption(const OptionKey &option) const;

    // Window geometry and the main window's lastbackuptime, as plain values; the windows read them when
    // they are created and write them when they are destroyed.
    QRect readGeometry(WindowGeometry window, const QRect &designed) const;
    bool writeGeometry(WindowGeometry window, const QRect &bounds) const;
    // Widths of the settings window's item columns: hc1s0 ... hc1s4, default 170, 170, 125, 75, 125.
    QList<int> readColumnWidths() const;
    bool writeColumnWidths(const QList<int> &widths) const;
    double readLastBackupTime(double defaultValue, const QLocale &locale = QLocale::system()) const;
    bool writeLastBackupTime(double value, const QLocale &locale = QLocale::system()) const;

private:
    // Every write of the file goes here; false without writing while loadProblems has any.
    bool update(const std::function<void(IniDocument &)> &edit) const;
};
