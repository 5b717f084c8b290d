#pragma once

// The desktop program's owner: the settings, the start-up state and the windows, created once in
// their fixed order and destroyed in the reverse order at exit, each writing its geometry keys then.

#include "settings/DataFolder.h"
#include "settings/SettingsModel.h"
#include "windows/WindowServices.h"

#include <functional>
#include <memory>

class ActivationListener;
class Clock;
class UpdateWindow;
class ChangesWindow;
class RestoreWindow;
class SelectBackupWindow;
class SettingsWindow;
class MainWindow;
class AboutWindow;

class DesktopProgram
{
public:
    // quit ends the program once the main window's close is accepted; the application's quit when empty.
    DesktopProgram(const DataLocation &location, Clock &clock, WindowServices services,
                   std::function<void()> quit = {});
    ~DesktopProgram();

    DesktopProgram(const DesktopProgram &) = delete;
    DesktopProgram &operator=(const DesktopProgram &) = delete;

    // Shows the main window; its first showing starts the one-time start-up work and the scheduler. A
    // settings file that could not be read as it is is reported first, once.
    void start();
    // The desktop session ends (or the process is asked to end): no question, a run is aborted.
    void sessionEnding();
    // A second start asked for the program (it knocks at the data folder's activation socket): the main
    // window comes forward, from the tray too.
    void bringToFront();

    SettingsModel &settings() { return m_settings; }
    MainWindow &mainWindow() { return *m_main; }
    SettingsWindow &settingsWindow() { return *m_settingsWindow; }
    AboutWindow &aboutWindow() { return *m_about; }
    UpdateWindow &updateWindow() { return *m_update; }
    ChangesWindow &changesWindow() { return *m_changes; }
    SelectBackupWindow &selectBackupWindow() { return *m_selectBackup; }
    RestoreWindow &restoreWindow() { return *m_restore; }

private:
    DataLocation m_location;
    SettingsModel m_settings;
    MessageHost &m_messages;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<AboutWindow> m_about;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<UpdateWindow> m_update;
    std::unique_ptr<ChangesWindow> m_changes;
    std::unique_ptr<SelectBackupWindow> m_selectBackup;
    std::unique_ptr<ActivationListener> m_activation;
    std::unique_ptr<RestoreWindow> m_restore;
};
