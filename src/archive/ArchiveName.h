#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

struct SettingsOptions;

// The full path of the archive for one backup folder, packed at `now`: the archive folder, the
// backup folder's name token, "_" and the date (year first or day first), "_" and the time's digits
// when asked for, and ".zip". With an empty token (dontcreatedir) the archive folder's own path is
// the name, so the archive lands beside that folder.
QString archiveFilePath(const SettingsOptions &options, const QString &backupFolder, const QDateTime &now,
                        const QLocale &locale = QLocale::system());

// The part of an archive's name that tells whose archive it is: the backup folder's name token, or
// nothing with dontcreatedir.
QString archiveNameToken(const SettingsOptions &options, const QString &backupFolder);

// The start of the archive's file name, before any date: the token, or with dontcreatedir the archive
// folder's own name.
QString archiveNameStem(const SettingsOptions &options, const QString &backupFolder);

// Whether fileName (without its folder) is a name archiveFilePath gives a folder with this token
// inside the archive folder, whatever the date and time settings were: the token, optionally "_" and
// eight date digits, optionally "_" and the time's digits after that, and ".zip" in any letter case.
// No name matches an empty token, whose archives lie beside the archive folder, not in it.
bool isArchiveNameOf(const QString &fileName, const QString &token);

// The file an archive is written to before it takes its name: the archive's file name, "." and six
// random letters or digits, as libzip names its own temporary files.
QByteArray archiveTemporaryName(const QByteArray &archiveFileName);
// Whether fileName is such a temporary file of an archive named as isArchiveNameOf says for stem.
bool isArchiveTemporaryOf(const QString &fileName, const QString &stem);

// The archive comment that tells which backup folder an archive packs, so that archives of two
// folders whose names give the same token are still told apart.
QByteArray archiveOwnerComment(const QString &backupFolder);
