/*
 * Implements the number and date-time conventions. Floats are written with 15 significant digits
 * through snprintf, and read by rebuilding a C-locale copy of the text. Day counts go one way
 * through toDays, which builds a count from a local QDateTime, and back through splitDays, which
 * takes a count apart into a calendar date and a time of day with no time-zone rule. ISO text,
 * file times and locale text all convert through these two. Durations use the same day unit at
 * 86400 seconds per day.
 */
#include "platform/Conventions.h"

#include "platform/FileRoutines.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Day 0 of every day count, built once.
const QDate &dayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

// Significant digits written by floatToText; %e gets Precision - 1 digits after the point.
constexpr int Precision = 15;

// Only used on mantissa digits, where trailing zeros carry no value: "150000" becomes "15".
QString trimZeros(QString digits)
{
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return digits;
}

} // namespace

std::int64_t roundHalfEven(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

QString floatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal too, so no "-0" is written.
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits and the decimal exponent of the rounded value.
    char buffer[64];
    // The sign is added separately, and the exponent is read after rounding, so a value that
    // rounds up to the next power of ten gets the larger exponent.
    std::snprintf(buffer, sizeof buffer, "%.*e", Precision - 1, std::fabs(value));
    const QString text = QString::fromLatin1(buffer);
    const int e = text.indexOf(u'e');
    // "1.50000000000000" loses its point and trailing zeros and becomes "15".
    const QString digits = trimZeros(text.left(e).remove(u'.'));
    const int exponent = text.mid(e + 1).toInt();
    const QString sign = value < 0 ? QStringLiteral("-") : QString();

    // Scientific form when the exponent lies outside -5..14, as in "1E-6"; the mantissa gets a
    // comma only when more than one digit is left.
    if (exponent < -5 || exponent >= Precision) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += DecimalSeparator + digits.mid(1);
        return sign + mantissa + u'E' + QString::number(exponent);
    }
    // 0.000123 has digits "123" and exponent -4, so "0," plus three zeros plus "123".
    if (exponent < 0)
        return sign + u'0' + DecimalSeparator + QString(-exponent - 1, u'0') + digits;
    // 1500 has digits "15" and exponent 3, so the whole part widens to "1500" and no fraction
    // follows.
    const QString whole = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
    const QString fraction = digits.mid(exponent + 1);
    return sign + whole + (fraction.isEmpty() ? QString() : DecimalSeparator + fraction);
}

bool textToFloat(const QString &text, double &value)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    QByteArray c;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        c += char(t[i++].unicode());
    int mantissaDigits = 0;
    // isDigit alone would also pass digits of other scripts; only ASCII digits are copied.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        c += char(t[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && t[i] == DecimalSeparator) {
        c += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            c += char(t[i++].unicode());
            ++mantissaDigits;
        }
    }
    // At least one digit before or after the comma: ",5" and "5," pass, "," and "+" do not.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            c += char(t[i++].unicode());
        int exponentDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            c += char(t[i++].unicode());
            ++exponentDigits;
        }
        // An exponent marker needs digits after it: "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over rejects the whole text, such as "1.5" (a point, not the comma) or "1,5x".
    if (i != n)
        return false;
    bool ok = false;
    const double parsed = c.toDouble(&ok);
    // A too-large exponent, as in "1e999", gives false instead of infinity; value is untouched on
    // every false.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool textToInt64(const QString &text, std::int64_t &value)
{
    bool ok = false;
    const qlonglong parsed = text.toLongLong(&ok, 10);
    // QString::toLongLong accepts surrounding blanks, and ends its reading at a NUL, so that "9\0junk" reads
    // as 9; a number here must be digits only.
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace() || text.contains(QChar(0)))
        return false;
    value = parsed;
    return true;
}

double toDays(const QDateTime &local)
{
    // Local time first, so a UTC or offset moment is counted on the local wall clock.
    const QDateTime l = local.toLocalTime();
    const double days = static_cast<double>(dayZero().daysTo(l.date()));
    // 12:00 gives 43200000 / 86400000 = 0,5; with the rule below, 06:00 two days before day zero
    // gives -2 - 0,25 = -2,25.
    const double fraction = l.time().msecsSinceStartOfDay() / MsPerDay;
    // Before 1899-12-30 the whole part still counts the day and the fraction still adds the time.
    return days < 0 ? days - fraction : days + fraction;
}

namespace {

// The calendar date and the time of day a day count stands for, read without any time-zone rule (a
// day count is local time already); both invalid when the count is out of range.
struct DayParts
{
    QDate date;
    QTime time;
};

DayParts splitDays(double days)
{
    // NaN, infinity or more than three million days either way leave both parts invalid, which
    // callers take as failure.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    // trunc goes toward zero, so -2,25 splits into whole -2 and a quarter day, 06:00, mirroring
    // toDays.
    double whole = std::trunc(days);
    std::int64_t ms = roundHalfEven(std::fabs(days - whole) * MsPerDay);
    // A fraction that rounds to a full day, such as 0,9999999999, carries one day away from zero
    // instead of giving 24:00.
    if (ms >= static_cast<std::int64_t>(MsPerDay)) {
        ms -= static_cast<std::int64_t>(MsPerDay);
        whole += days < 0 ? -1 : 1;
    }
    return {dayZero().addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))};
}

} // namespace

QDateTime fromDays(double days)
{
    const DayParts parts = splitDays(days);
    if (!parts.date.isValid())
        return {};
    return QDateTime(parts.date, parts.time);
}

QString dateTimeToIso(double days)
{
    const QDateTime local = fromDays(days);
    // Converting to a fixed offset equal to the local one makes the ISO text carry that offset.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

bool isoToDateTime(const QString &text, double &days)
{
    // Text without a zone is read as local time; one with an offset is moved to local time before
    // the days are counted.
    const QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!moment.isValid())
        return false;
    days = toDays(moment.toLocalTime());
    return true;
}

double fileTimeToDays(std::int64_t seconds, std::int64_t nanoseconds)
{
    // Some file systems keep any 64-bit time; beyond what milliseconds can count it stays at the edge.
    constexpr std::int64_t Edge = std::numeric_limits<std::int64_t>::max() / 1000 - 1;
    // Edge keeps seconds * 1000 plus up to 999 ms inside 64 bits; nanoseconds below a whole
    // millisecond are cut, so 1500000 ns adds 1 ms.
    seconds = std::clamp(seconds, -Edge, Edge);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
    return toDays(utc.toLocalTime());
}

bool daysToFileTime(double days, std::int64_t &seconds, std::int64_t &nanoseconds)
{
    const QDateTime local = fromDays(days);
    if (!local.isValid())
        return false;
    const qint64 ms = local.toMSecsSinceEpoch();
    // Seconds round toward minus infinity so nanoseconds stay non-negative: -1500 ms gives -2 s
    // and 500000000 ns.
    seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    nanoseconds = (ms - seconds * 1000) * 1000000;
    return true;
}

QString shortDateFormat(const QLocale &locale)
{
    // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has "yyyy" stays as it is.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit years read back as 19xx, so the year is always written with four digits.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The time-zone name does not read back; drop "t" and the blanks around it.
    QString out;
    bool quoted = false;
    // A quote toggles literal text, so a 't' inside quotes is kept; "HH:mm:ss t" gives "HH:mm:ss "
    // and trimming drops the end blank.
    for (const QChar ch : format) {
        if (ch == u'\'')
            quoted = !quoted;
        if (!quoted && ch == u't')
            continue;
        out += ch;
    }
    return out.trimmed();
}

// Text needs no time-zone rule; going through a local QDateTime would consult the zone database for
// every log line.
QString dateToText(double days, const QLocale &locale)
{
    return locale.toString(splitDays(days).date, shortDateFormat(locale));
}

QString timeToText(double days, const QLocale &locale)
{
    return locale.toString(splitDays(days).time, longTimeFormat(locale));
}

QString dateTimeToText(double days, const QLocale &locale)
{
    const DayParts moment = splitDays(days);
    const QString date = locale.toString(moment.date, shortDateFormat(locale));
    // A count with no fraction writes the date alone; a count ending in ,5 adds the noon time.
    if (moment.time.msecsSinceStartOfDay() == 0)
        return date;
    return date + u' ' + locale.toString(moment.time, longTimeFormat(locale));
}

bool textToDateTime(const QString &text, double &days, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QString date = shortDateFormat(locale);
    // The first valid form wins, most specific first: locale date and time, locale date at
    // midnight, ISO date-time, ISO date at midnight.
    QDateTime parsed = locale.toDateTime(t, date + u' ' + longTimeFormat(locale));
    if (!parsed.isValid()) {
        const QDate onlyDate = locale.toDate(t, date);
        if (onlyDate.isValid())
            parsed = QDateTime(onlyDate, QTime(0, 0));
    }
    if (!parsed.isValid())
        parsed = QDateTime::fromString(t, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate iso = QDate::fromString(t, Qt::ISODate);
        if (iso.isValid())
            parsed = QDateTime(iso, QTime(0, 0));
    }
    if (!parsed.isValid())
        return false;
    days = toDays(parsed);
    return true;
}

QString durationToText(int resolution, double span)
{
    // 0,5 days become 43200 s; NaN or infinity write "0:00:00".
    double total = span * SecondsPerDay;
    if (!std::isfinite(total))
        total = 0;
    const bool negative = total < 0;
    total = std::fabs(total);

    // Whole microseconds first: the span read from "0:00:11" is 10.999999999999998 s in binary, and the
    // seconds are cut, not rounded.
    constexpr double MaxExactSeconds = 9.0e12;
    constexpr std::int64_t MicroPerSecond = 1000000;
    std::int64_t seconds = 0;
    std::int64_t micro = 0;
    // Below 9e12 s the microseconds still fit 64 bits; above it only whole seconds are kept,
    // capped under the int64 limit.
    if (total < MaxExactSeconds) {
        const std::int64_t all = roundHalfEven(total * MicroPerSecond);
        seconds = all / MicroPerSecond;
        micro = all % MicroPerSecond;
    } else {
        seconds = static_cast<std::int64_t>(std::min(total, 9.0e18));
    }

    QString text = negative ? QStringLiteral("-") : QString();
    // Hours run past 23: 90000 s gives "25:00:00".
    text += QString::number(seconds / 3600) + u':' + intToTextPadded(2, (seconds / 60) % 60) + u':' +
            intToTextPadded(2, seconds % 60);
    if (resolution > 0 && micro > 0) {
        // Resolution r gives 10·r steps per second, at most a million; r = 1 and 0,57 s give 5
        // units, and floatToText(0,5) without its leading "0" adds ",5".
        const std::int64_t steps = std::min<std::int64_t>(std::int64_t(resolution) * 10, MicroPerSecond);
        const std::int64_t units = micro * steps / MicroPerSecond;
        // A fraction below one step, as 0,05 s at r = 1, adds nothing.
        if (units > 0)
            text += floatToText(double(units) / double(steps)).mid(1);
    }
    return text;
}

bool textToDuration(const QString &text, double &span)
{
    span = 0;
    if (text.isEmpty())
        return false;
    // Any of these ends a part, so "1;30;00" and "1:30:00" read alike.
    static const QString delimiters = QStringLiteral(":;-/\\*'\u00B4`");
    QString rest = text;
    QString hoursText;
    QString minutesText;
    QString secondsText;
    // Hours and minutes must each be ended by a delimiter, so "1:30" fails for want of a second
    // one.
    if (!nextToken(rest, hoursText, delimiters, true) || !nextToken(rest, minutesText, delimiters, true))
        return false;
    nextToken(rest, secondsText, delimiters, true); // the last part need not end with a delimiter

    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    double seconds = 0;
    // Every part must be a number, the seconds too, so "1:30:" fails on its empty seconds; hours
    // and minutes take no fraction.
    if (!textToInt64(hoursText, hours) || !textToInt64(minutesText, minutes) || !textToFloat(secondsText, seconds))
        return false;
    double value = 0;
    // 1:30:00 gives 1/24 + 30/1440 = 0,0625 days, as does 0:90:00.
    if (hours > 0)
        value += double(hours) / 24.0;
    if (minutes > 0)
        value += double(minutes) / 1440.0;
    if (seconds > 0)
        value += seconds / SecondsPerDay;
    span = value;
    return true;
}
