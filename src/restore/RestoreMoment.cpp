/*
 * Reads the moment a user names and writes file times in the same local-time form, so that what is
 * shown can be typed back.
 */
#include "restore/RestoreMoment.h"

namespace {

const QString ShownFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

std::optional<QDateTime> parseRestoreMoment(const QString &text)
{
    QString normal = text.trimmed();
    // "2026-01-31T14:05" becomes "2026-01-31 14:05", so the ISO form needs no formats of its own.
    if (normal.size() > 10 && normal[10] == u'T')
        normal[10] = u' ';
    // The formats are tried in turn, and the first one that reads the text and writes it back
    // unchanged wins.
    for (const QString &format : {ShownFormat, QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd HHmmss"),
                                  QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime moment = QDateTime::fromString(normal, format);
        // Read back exactly: no day 31 of a month of 30 slipping into the next one.
        if (moment.isValid() && moment.toString(format) == normal)
            return moment;
    }
    return std::nullopt;
}

QString restoreMomentText(const PosixTime &time)
{
    // Only whole seconds are shown; the nanoseconds are dropped.
    return QDateTime::fromSecsSinceEpoch(time.seconds).toString(ShownFormat);
}
