#pragma once

// Backup items: the lines Source||Target||Type||Interval||Last Backup|| of the settings model, and the
// rules of the item editor ("Add", "Modify", "Remove"; "Move Up"/"Move Down" are moveItemUp/moveItemDown
// of the selected row). The editor window shows the fields and calls these; questions and error
// messages go through the MessageHost.

#include "widgetmodels/ListBoxLines.h"

#include <QLocale>
#include <QString>

class Clock;
class MessageHost;
struct SettingsOptions;

namespace ItemColumn {
inline constexpr int Source = 0;
inline constexpr int Target = 1;
inline constexpr int Type = 2;
inline constexpr int Interval = 3;
inline constexpr int LastBackup = 4;
} // namespace ItemColumn

namespace ItemType {
inline const QString DefinedInterval = QStringLiteral("Defined Interval");
inline const QString TimeOfTheDay = QStringLiteral("Time of the Day");
inline const QString Manual = QStringLiteral("Manual");
} // namespace ItemType

// The editor's four fields; their design values are the reset state.
struct BackupItemFields
{
    QString source;
    QString target;
    QString type = ItemType::DefinedInterval;
    QString interval = QStringLiteral("168:00:00");

    bool operator==(const BackupItemFields &) const = default;
};

enum class ItemEditResult
{
    Done,
    Ignored,         // Modify without a selection: nothing happens, nothing is said
    NoSource,        // refused with a message: the source folder field is empty
    InvalidInterval, // refused with an error message
    UnstorableText,  // refused with an error message: a folder or the type holds "||", a line break or NUL
    FolderConflict,  // refused with an error message: the backup folder would be shared or nested
    Declined,        // the user did not want a missing source or target folder
};

// The selected row's first four columns; false (fields unchanged) without a selection.
bool selectedItemFields(const ListBoxLines &items, BackupItemFields &fields);

// Appends an item stamped with the current time as its Last Backup and selects it. Texts are kept as
// typed. A "Defined Interval" (or any typed type other than the two below) needs at least 24:00:00;
// a "Time of the Day" any time after 0:00:00; "Manual" any valid interval; the refusal names that least
// value. A source or target folder that does not exist is added only when the user says so. An item that breaks the
// folder rule is refused (itemFolderConflict: its backup folder would be another item's, lie inside its own source or
// hold it, it would back up into the source of an item that backs up into its own, its folders meet the archive folder,
// or its archive would have another item's name), and so is a folder or type text that the item line cannot keep
// (itemFieldTextProblem).
ItemEditResult addBackupItem(ListBoxLines &items, const BackupItemFields &fields, const SettingsOptions &options,
                             MessageHost &messages, const Clock &clock, const QLocale &locale = QLocale::system());
// Replaces the selected item's first four fields, keeping its Last Backup; refuses an empty source, a bad
// interval text, a text the item line cannot keep and an item that breaks the folder rule.
ItemEditResult modifyBackupItem(ListBoxLines &items, const BackupItemFields &fields, const SettingsOptions &options,
                                MessageHost &messages);
// Deletes the selected item, if any, and returns the fields the editor resets to.
BackupItemFields removeBackupItem(ListBoxLines &items);
