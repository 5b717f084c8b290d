#pragma once

// The program's number and date-time conventions, in one place:
// - floating-point texts use the comma as decimal separator, written and read;
// - a date-time is a double: days since 1899-12-30 00:00 local time, the fraction is the time of day;
// - file times convert through the local time-zone rules of their own date;
// - date-time text is the user's short date (year widened to four digits) + " " + the long time
//   (without time zone), the time left out at exactly midnight.
// durationToText and textToDuration live here too.

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>

inline constexpr QChar DecimalSeparator = u',';
inline constexpr double MsPerDay = 86400000.0;
inline constexpr double SecondsPerDay = 86400.0;

// Rounds to the nearest integer, a value exactly halfway going to the even neighbour.
std::int64_t roundHalfEven(double value);

// General form with up to 15 significant digits: "1,5", "0,000123", "1E-6", "1,23456789012346E20".
QString floatToText(double value);
// Optional sign, digits with an optional comma fraction, optional exponent; blanks around are ignored.
bool textToFloat(const QString &text, double &value);
// A decimal integer with optional sign; no blanks, nothing else.
bool textToInt64(const QString &text, std::int64_t &value);

// Day-based date-times (local time).
double toDays(const QDateTime &local);
QDateTime fromDays(double days);

// ISO 8601 with the local offset ("2026-01-10T12:00:00+01:00"), for files and output that programs read
// whatever the user's locale; reading accepts any ISO 8601 date-time and takes it to local time.
QString dateTimeToIso(double days);
bool isoToDateTime(const QString &text, double &days);

// File times: seconds and nanoseconds since the Unix epoch (UTC) to local day-based time and back.
double fileTimeToDays(std::int64_t seconds, std::int64_t nanoseconds = 0);
bool daysToFileTime(double days, std::int64_t &seconds, std::int64_t &nanoseconds);

// Formats used for date-time text that is read back: the locale's short date with a four-digit year,
// and its long time without the time zone.
QString shortDateFormat(const QLocale &locale = QLocale::system());
QString longTimeFormat(const QLocale &locale = QLocale::system());

QString dateToText(double days, const QLocale &locale = QLocale::system());
QString timeToText(double days, const QLocale &locale = QLocale::system());
QString dateTimeToText(double days, const QLocale &locale = QLocale::system());
// Accepts what dateTimeToText writes (with or without the time) and ISO dates.
bool textToDateTime(const QString &text, double &days, const QLocale &locale = QLocale::system());

// A day-based span as "h:mm:ss" (hours not limited to 23). With resolution r > 0 the fraction of the
// second, cut down to a multiple of 1/(10·r), follows as ",5" and the like; a zero fraction adds nothing.
QString durationToText(int resolution, double span);
// Hours, minutes and seconds (seconds with a comma fraction) separated by any of : ; - / \ * ' ´ `.
// Fewer than two separators, or a part that is not a number, give false and span 0. Parts that are zero
// or negative add nothing; no part is limited (168:00:00 is a week, 0:90:00 an hour and a half).
bool textToDuration(const QString &text, double &span);
