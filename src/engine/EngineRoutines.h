#pragma once

// Small routines of the backup engine: the accessors of a file-list entry's text form, root stripping,
// the long-path form, free space and the digits of a time of day.

#include <QLocale>
#include <QString>

#include <cstdint>

// The text before the first "|"; the whole entry when it has none.
QString entryPathOf(const QString &entry);
// The day-based time between the first and second "|"; -1 when the entry has fewer than two. A text
// that is not a number gives -1 with *ok false.
double entryTime(const QString &entry, bool *ok = nullptr);
// The size between the second and third "|"; -1 when the entry has fewer than three. A text that is not
// an integer gives -1 with *ok false.
std::int64_t entrySize(const QString &entry, bool *ok = nullptr);

// Removes root from the front of path when path starts with it; paths compare exactly, as this file
// system tells letter cases apart.
QString stripRoot(const QString &path, const QString &root);

// POSIX has no long-path prefix: the path itself.
QString longPathOf(const QString &path);

// Space of the volume that holds the folder, or would hold it: a folder that does not exist yet is
// measured through its nearest existing parent. free is what the current user may use. False, outputs
// unchanged, when the query fails.
bool driveFreeSpace(const QString &folder, std::int64_t &free, std::int64_t &total);

// The time of day in the locale's long time format with everything but the digits 0-9 removed.
QString timeOfDayDigits(double days, const QLocale &locale = QLocale::system());
