#pragma once

#include "settings/DataFolder.h"
#include "update/DownloadPlacement.h"

#include <QString>

// The update server's settings from InternetUpdate.ini in the data folder, section "UpdateSettings".
// The program never writes these; a missing file or key gives the default. There is no public update
// server to default to: an empty Host makes every check fail at once.
struct InternetUpdateSettings
{
    static constexpr const char *FileName = internetUpdateFileName.data();

    QString Host;
    qint64 Port = 4995; // as written: a value outside 1 to 65535 fails the connect, it is not narrowed
    QString Header = QStringLiteral("QuillstowUpdate");
    QString Installer = QStringLiteral("QuillstowInstall.exe");
    QString AppNotes = QStringLiteral("QuillstowInstall.txt");
    // Base64 of raw 32-byte Ed25519 public keys, separated by commas; an installer is run only when its
    // signature verifies against one of them.
    QString TrustedKeys;
    // The largest installer and change notes, in bytes, the client accepts; a larger announced size is
    // refused before anything is written. A negative value keeps the default.
    qint64 MaxInstallerSize = DefaultMaxDownloadSize;
    qint64 MaxNotesSize = qint64(1024) * 1024;

    // Reads dataFolder/InternetUpdate.ini, each key with the value already held as its default.
    void read(const QString &dataFolder);

    // The highest build whose installer this client has verified, kept in section "UpdateState" of the
    // same file, the one the data folder's trust rule already guards: an installer for a lower build is
    // a rollback and is refused. 0 when none was.
    static qint64 acceptedBuild(const QString &dataFolder);
    // Raises the kept build to build (never lowers it). False when the file could not be written.
    static bool recordAcceptedBuild(const QString &dataFolder, qint64 build);
};
