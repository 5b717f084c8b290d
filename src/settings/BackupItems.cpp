#include "settings/BackupItems.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "platform/MessageHost.h"
#include "platform/VisibleText.h"
#include "settings/ItemFolders.h"
#include "settings/ItemText.h"
#include "settings/SettingsModel.h"

namespace {

QString itemLine(const BackupItemFields &fields, const QString &lastBackup, const QString &separator)
{
    return fields.source + separator + fields.target + separator + fields.type + separator + fields.interval +
           separator + lastBackup + separator;
}

// Shows the reason when the item breaks the folder rule.
bool folderConflict(const ListBoxLines &items, const BackupItemFields &fields, const SettingsOptions &options,
                    int ownRow, MessageHost &messages)
{
    const QString conflict = itemFolderConflict(fields.source, fields.target, options, items, ownRow);
    if (conflict.isEmpty())
        return false;
    // One line naming folders, some of them named by others (a stick, an archive).
    messages.showMessage(MessageHost::Kind::Error, visibleText(conflict));
    return true;
}

// Shows why a folder or the type cannot be kept in the item line, before anything else is judged: read
// back, such a text would be other fields or another folder.
bool unstorableText(const BackupItemFields &fields, MessageHost &messages)
{
    const struct
    {
        const char *name;
        const QString &text;
    } checked[] = {{"source folder", fields.source}, {"target folder", fields.target}, {"type", fields.type}};
    for (const auto &field : checked) {
        const QString problem = itemFieldTextProblem(field.text);
        if (problem.isEmpty())
            continue;
        messages.showMessage(
            MessageHost::Kind::Error,
            QStringLiteral("The %1 cannot be kept in a backup item: %2.").arg(QLatin1String(field.name), problem));
        return true;
    }
    return false;
}

// Refuses an empty source with a message saying so.
bool missingSource(const BackupItemFields &fields, MessageHost &messages)
{
    if (!fields.source.isEmpty())
        return false;
    messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Enter or choose a source folder first."));
    return true;
}

// Why Add refuses the interval text for the type, naming the least value the type takes; empty when it
// takes it. A "Time of the Day" needs a time after midnight, other scheduled types a day or more.
QString addIntervalProblem(const BackupItemFields &fields)
{
    const QString invalid = QStringLiteral("Invalid interval or time setting.");
    double interval = 0;
    if (!textToDuration(fields.interval, interval))
        return invalid;
    if (fields.type == ItemType::Manual)
        return {};
    if (fields.type == ItemType::TimeOfTheDay) {
        return interval > 0 ? QString()
                            : invalid + QStringLiteral(" A time of the day must be after 0:00:00.");
    }
    return interval >= 1.0 ? QString() : invalid + QStringLiteral(" The interval must be at least 24:00:00.");
}

} // namespace

bool selectedItemFields(const ListBoxLines &items, BackupItemFields &fields)
{
    const int row = items.selectedRow();
    if (row < 0)
        return false;
    fields.source = items.getColValue(row, ItemColumn::Source);
    fields.target = items.getColValue(row, ItemColumn::Target);
    fields.type = items.getColValue(row, ItemColumn::Type);
    fields.interval = items.getColValue(row, ItemColumn::Interval);
    return true;
}

ItemEditResult addBackupItem(ListBoxLines &items, const BackupItemFields &fields, const SettingsOptions &options,
                             MessageHost &messages, const Clock &clock, const QLocale &locale)
{
    if (missingSource(fields, messages))
        return ItemEditResult::NoSource;
    if (unstorableText(fields, messages))
        return ItemEditResult::UnstorableText;
    if (const QString problem = addIntervalProblem(fields); !problem.isEmpty()) {
        messages.showMessage(MessageHost::Kind::Error, problem);
        return ItemEditResult::InvalidInterval;
    }
    if (folderConflict(items, fields, options, -1, messages))
        return ItemEditResult::FolderConflict;
    // A source on a disk that is not connected yet is a fair item; a mistyped one is not.
    if (!folderExists(fields.source) &&
        !messages.confirm(visibleText(fields.source) +
                          QStringLiteral(" does not exist now (a disk that is not connected?). Add it anyway?")))
        return ItemEditResult::Declined;
    if (!folderExists(fields.target) &&
        !messages.confirm(QStringLiteral("Target folder doesn't exist,\rContinue anyway?")))
        return ItemEditResult::Declined;

    items.append(itemLine(fields, dateTimeToText(clock.nowDays(), locale), items.columnSeparator));
    items.setSelectedRow(items.count() - 1);
    return ItemEditResult::Done;
}

ItemEditResult modifyBackupItem(ListBoxLines &items, const BackupItemFields &fields, const SettingsOptions &options,
                                MessageHost &messages)
{
    const int row = items.selectedRow();
    if (row < 0)
        return ItemEditResult::Ignored;
    if (missingSource(fields, messages))
        return ItemEditResult::NoSource;
    if (unstorableText(fields, messages))
        return ItemEditResult::UnstorableText;
    double interval = 0;
    if (!textToDuration(fields.interval, interval)) {
        messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Invalid interval setting."));
        return ItemEditResult::InvalidInterval;
    }
    if (folderConflict(items, fields, options, row, messages))
        return ItemEditResult::FolderConflict;
    items.setLine(row, itemLine(fields, items.getColValue(row, ItemColumn::LastBackup), items.columnSeparator));
    return ItemEditResult::Done;
}

BackupItemFields removeBackupItem(ListBoxLines &items)
{
    items.deleteSelected();
    return {};
}
