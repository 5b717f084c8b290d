#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

struct SettingsOptions;

// The full path of the archive for one backup folder, packed at `now`: the archive folder, the
// backup folder's name token, "_" and the date (year first or day first), "_" and the time's digits
// when asked for, and ".zip". With an empty token (dontcreatedir) the archive folder's own path is
// the name, so the archive lands beside that folder.
QString ArchiveFileName(const SettingsOptions &options, const QString &backupFolder, const QDateTime &now,
                        const QLocale &locale = QLocale::system());
