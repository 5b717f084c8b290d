#pragma once

#include "log/ActivityLog.h"

#include <QStringList>

// The log's screen lines without their time stamps.
class LogLines final : public LogSink
{
public:
    QStringList lines;

    void addLine(const QString &line) override
    {
        const qsizetype stamp = line.indexOf(QStringLiteral("> "));
        lines << (stamp < 0 ? line : line.mid(stamp + 2));
    }
};
