#include "log/ActivityLog.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "platform/PrivateFile.h"
#include "platform/VisibleText.h"
#include "settings/SettingsModel.h"

#include <QFile>

#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t BytesPerKb = 1024;
// Ends the time stamp in front of every line; a date or time text never holds it.
const QString StampEnd = QStringLiteral("> ");

} // namespace

ActivityLog::ActivityLog(const SettingsOptions &options, const QString &dataFolder, Clock &clock, LogSink *screen)
    : m_options(options), m_dataFolder(dataFolder), m_clock(clock), m_screen(screen)
{
}

void ActivityLog::setScreen(LogSink *screen)
{
    m_screen = screen;
}

void ActivityLog::setLocale(const QLocale &locale)
{
    m_locale = locale;
}

QString ActivityLog::logFilePath() const
{
    return m_dataFolder + logFileName;
}

QString ActivityLog::oldLogFilePath() const
{
    return m_dataFolder + oldLogFileName;
}

void ActivityLog::addtolog(const QString &txt)
{
    const double now = m_clock.nowDays();
    const QString stamp = dateToText(now, m_locale) + u' ' + timeToText(now, m_locale) + StampEnd;
    // Messages name files and folders from outside: a line break or an escape sequence in a name must
    // neither start a line of its own here nor reach the terminal that shows the log.
    const QString line = stamp + visibleText(txt);
    toScreen(line);
    if (!m_options.savelog)
        return;
    rotateWhenOverLimit();
    if (!appendToFile(line))
        toScreen(stamp + QStringLiteral("error writing to log file."));
}

void ActivityLog::addFailure(const QString &txt)
{
    if (m_firstFailure.isEmpty())
        m_firstFailure = visibleText(txt);
    addtolog(txt);
}

QString ActivityLog::messageOf(const QString &line)
{
    const qsizetype end = line.indexOf(StampEnd);
    return end < 0 ? line : line.mid(end + StampEnd.size());
}

void ActivityLog::toScreen(const QString &line) const
{
    if (m_screen)
        m_screen->addLine(line);
}

void ActivityLog::rotateWhenOverLimit() const
{
    const std::int64_t limitKb = m_options.logfile_size_limkb;
    if (!m_options.logfile_size_limit || limitKb <= 0)
        return;
    // A limit so large that the byte count overflows can never be reached.
    if (limitKb > std::numeric_limits<std::int64_t>::max() / BytesPerKb)
        return;
    if (fileSize64(logFilePath()) <= limitKb * BytesPerKb)
        return;
    // One rename replaces the older generation: the log is never deleted before its copy exists, and
    // when the rename is refused, appending simply goes on in the old file.
    std::rename(QFile::encodeName(logFilePath()).constData(), QFile::encodeName(oldLogFilePath()).constData());
}

bool ActivityLog::appendToFile(const QString &line) const
{
    return appendToPrivateFile(logFilePath(), line.toUtf8() + "\r\n");
}
