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
