#pragma once

// The settings window's actions on the log file, reporting through message boxes. Each returns the
// text its log view is to show from now on, or nothing when the view keeps its text.

#include <QString>

#include <optional>

class MessageHost;

// The whole log file, or one line saying that there is none yet (and, when savelog is off, why) or that
// it could not be opened.
QString logViewText(const QString &logFilePath, bool savelog = true);

// "Clear Log File": deletes the file for good and reloads the view.
std::optional<QString> clearLogFile(const QString &logFilePath, MessageHost &messages);

// "Clear Log": moves the file to the trash; the view keeps its text unless there was no file.
std::optional<QString> clearLog(const QString &logFilePath, MessageHost &messages);
