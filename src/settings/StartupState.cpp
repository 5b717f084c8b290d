/*
 * Builds the start-up state from the settings file. A missing file marks a first start and leaves
 * LastBackupTime at zero.
 */
#include "settings/StartupState.h"

#include "platform/Clock.h"
#include "settings/IniFile.h"

#include <QFileInfo>

StartupState loadStartupState(const QString &settingsFile, const Clock &clock, const QLocale &locale)
{
    StartupState state;
    // This is also true when the path names a directory.
    state.FirstStartup = !QFileInfo(settingsFile).isFile();
    if (!state.FirstStartup) {
        state.LastBackupTime =
            IniFile(settingsFile)
                .readDateTime(QStringLiteral("settings"), QStringLiteral("lastbackuptime"), clock.nowDays(), locale);
    }
    return state;
}
