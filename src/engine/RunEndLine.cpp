/*
 * Builds the closing log line of a run from how it ended and how many seconds it took.
 */
#include "engine/RunEndLine.h"

#include "platform/Conventions.h"

namespace {

// The pattern "0.00" with the program's decimal separator.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2).replace(u'.', DecimalSeparator);
}

} // namespace

QString runEndPrefix(RunEnd end)
{
    switch (end) {
    case RunEnd::Ready:
        return QStringLiteral("Backup ready (");
    case RunEnd::FinishedWithErrors:
        return QStringLiteral("Backup finished with errors (");
    case RunEnd::Cancelled:
        return QStringLiteral("Backup cancelled (");
    case RunEnd::Aborted:
        return QStringLiteral("Backup aborted (");
    case RunEnd::Failed:
        return QStringLiteral("Backup failed (");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("Backup failed (");
}

QString runEndLine(RunEnd end, double seconds)
{
    QString duration;
    // Up to 100 s the time stays in seconds, above 100 s up to 500 s it is in minutes, and above
    // 500 s in hours: 250 s gives 250 / 60 = 4.17 min, and 7200 s gives 2.00 h.
    if (seconds > 500)
        duration = twoDecimals(seconds / 3600.0) + QStringLiteral("h).");
    else if (seconds > 100)
        duration = twoDecimals(seconds / 60.0) + QStringLiteral("min).");
    else
        duration = twoDecimals(seconds) + QStringLiteral("s).");
    return runEndPrefix(end) + duration;
}
