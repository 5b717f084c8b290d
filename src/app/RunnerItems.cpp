#include "app/RunnerItems.h"

#include "app/Runner.h"
#include "app/RunnerOptions.h"
#include "app/TerminalMessageHost.h"
#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "platform/VisibleText.h"
#include "settings/BackupItems.h"
#include "settings/ItemFolders.h"
#include "settings/ItemHealth.h"
#include "settings/ItemStateFile.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsOptionKeys.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <unistd.h>

namespace {

constexpr int ColumnCount = 5;

// A last backup as ISO 8601 with the local offset; null when the item has none (or it cannot be read).
QJsonValue isoLastBackup(const QString &text)
{
    double days = 0;
    if (text.isEmpty() || !textToDateTime(text, days))
        return QJsonValue::Null;
    return dateTimeToIso(days);
}

QJsonValue isoOrNull(double days)
{
    return days == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(dateTimeToIso(days));
}

// What the item's runs came to, as JSON members; nulls before its first recorded run.
void addRunMembers(QJsonObject &object, const ItemState &state, const ItemHealth &health)
{
    const std::optional<ItemRunRecord> &run = state.lastRun;
    const auto figure = [&run](std::int64_t ItemRunRecord::*field) {
        return run ? QJsonValue(double((*run).*field)) : QJsonValue(QJsonValue::Null);
    };
    object.insert(QStringLiteral("outcome"), run ? QJsonValue(runOutcomeName(run->outcome)) : QJsonValue::Null);
    object.insert(QStringLiteral("started"), isoOrNull(run ? run->started : 0));
    object.insert(QStringLiteral("ended"), isoOrNull(run ? run->ended : 0));
    object.insert(QStringLiteral("first_failure"),
                  run && !run->firstFailure.isEmpty() ? QJsonValue(run->firstFailure) : QJsonValue::Null);
    object.insert(QStringLiteral("files_copied"), figure(&ItemRunRecord::filesCopied));
    object.insert(QStringLiteral("files_deleted"), figure(&ItemRunRecord::filesDeleted));
    object.insert(QStringLiteral("files_failed"), figure(&ItemRunRecord::filesFailed));
    object.insert(QStringLiteral("bytes_written"), figure(&ItemRunRecord::bytesWritten));
    object.insert(QStringLiteral("last_success"), isoOrNull(state.lastSuccess));
    object.insert(QStringLiteral("stale"), health.stale);
}

// The same as tab-separated columns: outcome, last success, files copied, deleted, failed, bytes written,
// and "stale" or "fresh". Empty where nothing is known.
QString runColumns(const ItemState &state, const ItemHealth &health)
{
    QStringList columns;
    const std::optional<ItemRunRecord> &run = state.lastRun;
    columns.append(run ? runOutcomeName(run->outcome) : QString());
    columns.append(state.lastSuccess != 0 ? dateTimeToText(state.lastSuccess) : QString());
    for (const std::int64_t ItemRunRecord::*field : {&ItemRunRecord::filesCopied, &ItemRunRecord::filesDeleted,
                                                     &ItemRunRecord::filesFailed, &ItemRunRecord::bytesWritten})
        columns.append(run ? QString::number((*run).*field) : QString());
    columns.append(health.stale ? QStringLiteral("stale") : QStringLiteral("fresh"));
    return columns.join(u'\t');
}

// JSON keeps the exact folders for the programs that read it, but the text is also read on a terminal:
// a character visibleText would escape is written as a JSON escape, which reads back as the same
// character. Only strings hold characters outside ASCII, and the writer has already escaped the C0
// controls and the backslash.
QByteArray withVisibleText(const QByteArray &json)
{
    const QString text = QString::fromUtf8(json);
    QString shown;
    shown.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x7f && isShownAsEscape(ch.unicode()))
            shown += QStringLiteral("\\u%1").arg(uint(ch.unicode()), 4, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    return shown.toUtf8();
}

QByteArray itemsAsJson(const SettingsModel &settings, const ItemStateFile &states, double now)
{
    const ListBoxLines &items = settings.items;
    QJsonArray array;
    for (int row = 0; row < items.count(); ++row) {
        QJsonObject object{
            {QStringLiteral("number"), row + 1},
            {QStringLiteral("source"), items.getColValue(row, ItemColumn::Source)},
            {QStringLiteral("target"), items.getColValue(row, ItemColumn::Target)},
            {QStringLiteral("type"), items.getColValue(row, ItemColumn::Type)},
            {QStringLiteral("interval"), items.getColValue(row, ItemColumn::Interval)},
            {QStringLiteral("last_backup"), isoLastBackup(items.getColValue(row, ItemColumn::LastBackup))},
        };
        addRunMembers(object, states.state(items, row),
                      itemHealth(items, row, states, now, settings.options.staledays));
        array.append(object);
    }
    return withVisibleText(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// A folder given on the command line: a relative one is taken from the current folder, since the
// program that later runs the item starts somewhere else. Absolute folders stay as typed.
QString commandLineFolder(const QString &folder)
{
    return QDir::isRelativePath(folder) ? QDir::cleanPath(QDir::current().absoluteFilePath(folder)) : folder;
}

// The item fields for --add, or those of the item being modified with what the command line changes.
BackupItemFields itemFields(const RunnerOptions &options, BackupItemFields fields)
{
    if (!options.itemSource.isEmpty()) {
        fields.source = commandLineFolder(options.itemSource);
        fields.target = commandLineFolder(options.itemTarget);
    }
    if (!options.itemType.isEmpty()) {
        fields.type = options.itemType;
        fields.interval = options.itemInterval;
    }
    return fields;
}

bool saveSettingsChange(const RunnerOptions &options, const SettingsModel &settings)
{
    const bool saved = options.command == RunnerOptions::Command::Set ? settings.saveOption(*findOptionKey(options.key))
                                                                      : settings.saveItems();
    if (!saved)
        printRunnerError(QStringLiteral("The settings file \"") + settings.settingsFile +
                         QStringLiteral("\" could not be written; it is as it was."));
    return saved;
}

// Applies the change to the model; false when a rule refused it (the message has been shown).
bool applyChange(const RunnerOptions &options, SettingsModel &settings, MessageHost &messages, QString &done)
{
    using Command = RunnerOptions::Command;
    ListBoxLines &items = settings.items;
    if (options.command == Command::Set) {
        SettingsOptions changed = settings.options;
        QString reason;
        // A value the option takes may still break the folder rule for the stored items.
        if (setOptionFromText(changed, *findOptionKey(options.key), options.value, reason))
            reason = optionsChangeConflict(settings.options, changed, items);
        if (!reason.isEmpty()) {
            messages.showMessage(MessageHost::Kind::Error, reason);
            return false;
        }
        settings.options = changed;
        done = QStringLiteral("Set ") + options.key + u'=' + options.value + u'.';
        return true;
    }
    if (options.command == Command::Add) {
        const ItemEditResult result =
            addBackupItem(items, itemFields(options, {}), settings.options, messages, SystemClock::instance());
        done = QStringLiteral("Added item %1.").arg(items.count());
        return result == ItemEditResult::Done;
    }
    items.setSelectedRow(options.item - 1);
    if (options.command == Command::Remove) {
        removeBackupItem(items);
        done = QStringLiteral("Removed item %1.").arg(options.item);
        return true;
    }
    BackupItemFields current;
    selectedItemFields(items, current);
    done = QStringLiteral("Modified item %1.").arg(options.item);
    return modifyBackupItem(items, itemFields(options, current), settings.options, messages) == ItemEditResult::Done;
}

} // namespace

int itemRow(int number, const ListBoxLines &items)
{
    if (number >= 1 && number <= items.count())
        return number - 1;
    printRunnerError(QStringLiteral("There is no item %1: there are %2 (see --list).").arg(number).arg(items.count()));
    return -1;
}

int listItems(const SettingsModel &settings, const ItemStateFile &states, double now, bool json)
{
    QTextStream out(stdout);
    if (json) {
        out << itemsAsJson(settings, states, now);
        return RunnerExit::Done;
    }
    const ListBoxLines &items = settings.items;
    for (int row = 0; row < items.count(); ++row) {
        out << row + 1;
        // A tab or a line break in a folder would shift the columns; an escape sequence would reach the terminal.
        for (int column = 0; column < ColumnCount; ++column)
            out << '\t' << visibleText(items.getColValue(row, column));
        out << '\t'
            << runColumns(states.state(items, row), itemHealth(items, row, states, now, settings.options.staledays))
            << '\n';
    }
    return RunnerExit::Done;
}

int getOption(const RunnerOptions &options, const SettingsModel &settings)
{
    QTextStream(stdout) << optionValueText(settings.options, *findOptionKey(options.key)) << '\n';
    return RunnerExit::Done;
}

int editSettings(const RunnerOptions &options, SettingsModel &settings)
{
    const bool byNumber =
        options.command == RunnerOptions::Command::Modify || options.command == RunnerOptions::Command::Remove;
    if (byNumber && itemRow(options.item, settings.items) < 0)
        return RunnerExit::Usage;

    QTextStream err(stderr);
    QTextStream in(stdin);
    TerminalMessageHost messages(err, in, options.yes, ::isatty(STDIN_FILENO) == 1);
    QString done;
    if (!applyChange(options, settings, messages, done)) {
        printRunnerError(QStringLiteral("Nothing was changed; the settings file is as it was."));
        return RunnerExit::Failed;
    }
    if (!saveSettingsChange(options, settings))
        return RunnerExit::Failed;
    QTextStream(stdout) << done << '\n';
    return RunnerExit::Done;
}
