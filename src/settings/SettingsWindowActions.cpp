/*
 * These are the settings window's decisions, kept apart from any widget: folder-chooser starting
 * points, adding and removing masks, the start-with-login entry and message texts. The
 * start-with-login entry is always judged by reading back what is on disk, and that result is
 * copied into the model's startWithSystem.
 */
#include "settings/SettingsWindowActions.h"

#include "platform/LoginStartEntry.h"
#include "widgetmodels/ListBoxLines.h"
#include "settings/SettingsModel.h"

QString browseStartFolder(const QString &fieldText, const QString &dataFolder)
{
    return fieldText.isEmpty() ? dataFolder : fieldText;
}

bool addFileMask(ListBoxLines &masks, const QString &mask)
{
    // An empty mask is refused; a duplicate is appended.
    if (mask.isEmpty())
        return false;
    masks.append(mask);
    return true;
}

void removeFileMask(ListBoxLines &masks)
{
    masks.deleteSelected();
}

QString dontCreateDirNote(bool checked, int itemCount)
{
    if (!checked || itemCount <= 1)
        return {};
    // Lines are separated by "\r", like the other message texts here.
    return QStringLiteral("Important note:\r"
                          "When using multiple sources, not using\r"
                          "whole source folder as first folder name might cause\r"
                          "folders with same name overwritten.");
}

StartWithLoginResult setStartWithLogin(SettingsModel &settings, bool wanted, const QString &programFile)
{
    // The return values of these calls are not used; the read-back that follows decides the
    // result.
    if (wanted)
        setLoginStartEntry(StartupEntryName, programFile, settings.autostartFolder);
    else
        removeLoginStartEntry(StartupEntryName, settings.autostartFolder);
    // Whatever the calls said, the box shows what is on disk now.
    StartWithLoginResult result;
    result.exists = readStartWithLogin(settings);
    // An error is set only when the state on disk differs from the wanted one.
    if (result.exists != wanted) {
        const QString entry = loginStartEntryFile(StartupEntryName, settings.autostartFolder);
        result.error = (wanted ? QStringLiteral("Failed to write the log-in start entry \"%1\".")
                               : QStringLiteral("Failed to remove the log-in start entry \"%1\"."))
                           .arg(entry);
    }
    return result;
}

bool readStartWithLogin(SettingsModel &settings)
{
    // Looks at the disk on each call and updates the model to match.
    settings.startWithSystem = hasLoginStartEntry(StartupEntryName, settings.autostartFolder);
    return settings.startWithSystem;
}

QString settingsNotSavedMessage(const QString &settingsFile)
{
    return QStringLiteral("Failed to write settings file \"%1\".\rThe settings stay in effect until the program "
                          "ends.")
        .arg(settingsFile);
}
