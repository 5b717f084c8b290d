#pragma once

// The moments a restore names, in local time: what --as-of takes and what --list-versions shows.

#include "archive/ZipTimeFields.h"

#include <QDateTime>
#include <QString>

#include <optional>

// "2026-01-31", "2026-01-31 14:05", "2026-01-31 14:05:09" (also with "T" between date and time), or an attic
// run's folder name "2026-01-31 140509". A date alone means its start. Nothing for anything else.
std::optional<QDateTime> parseRestoreMoment(const QString &text);

// "2026-01-31 14:05:09", which parseRestoreMoment reads back.
QString restoreMomentText(const PosixTime &time);

// The rule that tells which copy of a file stands for it at a moment, given the copies the backup held then
// (the mirror's, and those attic runs took out of it after that moment): of the copies last written by then,
// the newest.
bool writtenBy(const PosixTime &modified, const QDateTime &moment);
bool newerCopy(const PosixTime &candidate, const PosixTime &current);
