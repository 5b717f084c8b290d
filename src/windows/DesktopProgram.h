#pragma once

// The desktop program's owner: the settings, the start-up state and the six windows, created once in
// their fixed order and destroyed in the reverse order at exit, each writing its geometry keys then.

#include "settings/DataFolder.h"
#include "settings/SettingsModel.h"
#include "windows/WindowServices.h"

#include <functional>
#include <memory>

class ActivationListener;
class Clock;
class TF_Update;
class Tf_changes;
class Tf_select_backup;
class Tf_settings;
class TfQuillstow;
class Tfabout;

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
    TfQuillstow &mainWindow() { return *m_main; }
    Tf_settings &settingsWindow() { return *m_settingsWindow; }
    Tfabout &aboutWindow() { return *m_about; }
    TF_Update &updateWindow() { return *m_update; }
    Tf_changes &changesWindow() { return *m_changes; }
    Tf_select_backup &selectBackupWindow() { return *m_selectBackup; }

private:
    DataLocation m_location;
    SettingsModel m_settings;
    MessageHost &m_messages;
    std::unique_ptr<TfQuillstow> m_main;
    std::unique_ptr<Tfabout> m_about;
    std::unique_ptr<Tf_settings> m_settingsWindow;
    std::unique_ptr<TF_Update> m_update;
    std::unique_ptr<Tf_changes> m_changes;
    std::unique_ptr<Tf_select_backup> m_selectBackup;
    std::unique_ptr<ActivationListener> m_activation;
};
