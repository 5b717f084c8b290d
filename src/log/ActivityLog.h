#pragma once

// The activity log: one time-stamped line per call, to the screen sink and, when the settings say so,
// to Quillstow.log in the data folder with size rotation to Quillstow.log.old. The log lists every path a
// run touches, so a new log file is readable by the user alone, and it is never written through a link.

#include "settings/DataFolder.h"

#include <QLocale>
#include <QString>

class Clock;
struct SettingsOptions;

// Where the on-screen log lines go (the main window's line list, the runner's standard output).
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void addLine(const QString &line) = 0;
};

class ActivityLog
{
public:
    // dataFolder ends with "/". The settings are read at every call, so changes act at once.
    ActivityLog(const SettingsOptions &options, const QString &dataFolder, Clock &clock, LogSink *screen = nullptr);

    void setScreen(LogSink *screen);
    // Date and time are written in this locale's formats; the user's own by default.
    void setLocale(const QLocale &locale);

    void addtolog(const QString &txt);
    // A line that reports a failure: logged as any other, and kept as the first failure since
    // clearFirstFailure when it is the first.
    void addFailure(const QString &txt);
    void clearFirstFailure() { m_firstFailure.clear(); }
    // The message of that line, as shown (without the time stamp); empty when none came.
    const QString &firstFailure() const { return m_firstFailure; }
    // The message of a line as the screen gets it, without its time stamp.
    static QString messageOf(const QString &line);

    QString logFilePath() const;    // dataFolder + "Quillstow.log"
    QString oldLogFilePath() const; // dataFolder + "Quillstow.log.old"

private:
    void toScreen(const QString &line) const;
    void rotateWhenOverLimit() const;
    bool appendToFile(const QString &line) const;

    const SettingsOptions &m_options;
    QString m_dataFolder;
    Clock &m_clock;
    LogSink *m_screen;
    QLocale m_locale = QLocale::system();
    QString m_firstFailure;
};
