/*
 * Handles the settings window's log file actions: building the view text, deleting the file and
 * reloading, or moving it to the trash. Each action reports through MessageHost and returns the
 * new view text, or nothing when the view keeps its text.
 */
#include "log/LogFileActions.h"

#include "platform/FileRoutines.h"
#include "platform/MessageHost.h"

#include <QFile>
#include <QFileInfo>

QString logViewText(const QString &logFilePath, bool savelog)
{
    QFile file(logFilePath);
    // Checked before opening, so a missing file gets its own explanation rather than the open
    // failure text.
    if (!QFileInfo::exists(logFilePath)) {
        return savelog ? QStringLiteral("There is no log file yet.")
                       : QStringLiteral("There is no log file yet: \"Save log messages to File\" is off.");
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Failed to open \"%1\".").arg(logFilePath);
    return decodeFileText(file.readAll());
}

std::optional<QString> clearLogFile(const QString &logFilePath, MessageHost &messages)
{
    if (!QFileInfo::exists(logFilePath)) {
        messages.showMessage(MessageHost::Kind::Warning, QStringLiteral("Log file does not exist."));
        return std::nullopt;
    }
    if (!QFile::remove(logFilePath)) {
        messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to delete log file."));
        return std::nullopt;
    }
    messages.showMessage(MessageHost::Kind::Information, QStringLiteral("Log file deleted."));
    // savelog takes its default of true here, so the view just says there is no log file yet.
    return logViewText(logFilePath);
}

std::optional<QString> clearLog(const QString &logFilePath, MessageHost &messages)
{
    if (!QFileInfo::exists(logFilePath))
        return QStringLiteral("Log book empty.");
    // The view keeps its text whether or not the move succeeds; only a missing file changes it.
    if (!shellDeleteFile(logFilePath, false, false, true))
        messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to delete log book file."));
    return std::nullopt;
}
