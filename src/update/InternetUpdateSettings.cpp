/*
 * Reads the update server settings from the data folder's InternetUpdate.ini and keeps the highest
 * accepted build in the same file. Fields keep their current values when a key is absent, and the
 * accepted build only ever rises.
 */
#include "update/InternetUpdateSettings.h"

#include "platform/FileRoutines.h"
#include "settings/IniFile.h"

#include <utility>

namespace {

const QString StateSection = QStringLiteral("UpdateState");
const QString AcceptedBuildKey = QStringLiteral("AcceptedBuild");

QString settingsFile(const QString &dataFolder)
{
    // This works whether or not the folder was given with a trailing slash.
    return ensureTrailingChar(dataFolder, u'/') + QLatin1String(InternetUpdateSettings::FileName);
}

} // namespace

void InternetUpdateSettings::read(const QString &dataFolder)
{
    const IniFile ini(settingsFile(dataFolder));
    const QString section = QStringLiteral("UpdateSettings");
    Host = ini.readString(section, QStringLiteral("Host"), Host);
    Port = ini.readInteger(section, QStringLiteral("Port"), Port);
    Header = ini.readString(section, QStringLiteral("Header"), Header);
    Installer = ini.readString(section, QStringLiteral("Installer"), Installer);
    AppNotes = ini.readString(section, QStringLiteral("AppNotes"), AppNotes);
    TrustedKeys = ini.readString(section, QStringLiteral("TrustedKeys"), TrustedKeys);
    // Each pair holds a pointer to the member, so writing through it updates MaxInstallerSize or
    // MaxNotesSize itself.
    for (auto [key, limit] : {std::pair{QStringLiteral("MaxInstallerSize"), &MaxInstallerSize},
                              std::pair{QStringLiteral("MaxNotesSize"), &MaxNotesSize}}) {
        const std::int64_t value = ini.readInteger(section, key, *limit);
        if (value >= 0)
            *limit = value;
    }
}

qint64 InternetUpdateSettings::acceptedBuild(const QString &dataFolder)
{
    // A negative stored value reads as 0.
    return qMax<qint64>(0, IniFile(settingsFile(dataFolder)).readInteger(StateSection, AcceptedBuildKey, 0));
}

bool InternetUpdateSettings::recordAcceptedBuild(const QString &dataFolder, qint64 build)
{
    if (build <= acceptedBuild(dataFolder))
        return true;
    return IniFile(settingsFile(dataFolder)).update([build](IniDocument &document) {
        // The kept value is read again inside the update and written only when build is higher, so
        // the comparison uses what the document holds at write time.
        const qint64 kept = document.readInteger(StateSection, AcceptedBuildKey, 0);
        if (build > kept)
            document.writeInteger(StateSection, AcceptedBuildKey, build);
    });
}
