#include "update/InternetUpdateSettings.h"

#include "components/Kel_files.h"
#include "settings/IniFile.h"

#include <utility>

void InternetUpdateSettings::read(const QString &dataFolder)
{
    const IniFile ini(EnsureTrailingChar(dataFolder, u'/') + QLatin1String(FileName));
    const QString section = QStringLiteral("UpdateSettings");
    Host = ini.readString(section, QStringLiteral("Host"), Host);
    Port = ini.readInteger(section, QStringLiteral("Port"), Port);
    Header = ini.readString(section, QStringLiteral("Header"), Header);
    Installer = ini.readString(section, QStringLiteral("Installer"), Installer);
    AppNotes = ini.readString(section, QStringLiteral("AppNotes"), AppNotes);
    TrustedKeys = ini.readString(section, QStringLiteral("TrustedKeys"), TrustedKeys);
    for (auto [key, limit] : {std::pair{QStringLiteral("MaxInstallerSize"), &MaxInstallerSize},
                              std::pair{QStringLiteral("MaxNotesSize"), &MaxNotesSize}}) {
        const std::int64_t value = ini.readInteger(section, key, *limit);
        if (value >= 0)
            *limit = value;
    }
}
