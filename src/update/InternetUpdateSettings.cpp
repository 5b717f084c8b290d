#include "update/InternetUpdateSettings.h"

#include "components/Kel_files.h"
#include "settings/IniFile.h"

void InternetUpdateSettings::read(const QString &dataFolder)
{
    const IniFile ini(EnsureTrailingChar(dataFolder, u'/') + QLatin1String(FileName));
    const QString section = QStringLiteral("UpdateSettings");
    Host = ini.readString(section, QStringLiteral("Host"), Host);
    Port = static_cast<int>(ini.readInteger(section, QStringLiteral("Port"), Port));
    Header = ini.readString(section, QStringLiteral("Header"), Header);
    Installer = ini.readString(section, QStringLiteral("Installer"), Installer);
    AppNotes = ini.readString(section, QStringLiteral("AppNotes"), AppNotes);
    TrustedKeys = ini.readString(section, QStringLiteral("TrustedKeys"), TrustedKeys);
}
