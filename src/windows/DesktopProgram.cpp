#include "windows/DesktopProgram.h"

#include "platform/ActivationSocket.h"
#include "settings/StartupState.h"
#include "widgets/ListBox.h"
#include "windows/UpdateWindow.h"
#include "windows/MainWindow.h"
#include "windows/ChangesWindow.h"
#include "windows/RestoreWindow.h"
#include "windows/SelectBackupWindow.h"
#include "windows/SettingsWindow.h"
#include "windows/AboutWindow.h"

DesktopProgram::DesktopProgram(const DataLocation &location, Clock &clock, WindowServices services,
                               std::function<void()> quit)
    : m_location(location), m_settings(location.SettingsFile), m_messages(services.messages)
{
    // The main window first: the later windows read the settings file it settled.
    m_main = std::make_unique<MainWindow>(m_settings, m_location, clock, services,
                                          loadStartupState(m_location.SettingsFile, clock));
    if (quit)
        m_main->setQuit(std::move(quit));
    m_about = std::make_unique<AboutWindow>(services, m_main.get());
    m_settingsWindow = std::make_unique<SettingsWindow>(m_settings, m_location, clock, services, m_main.get());
    // Every option, item and mask, into the model and the window's controls.
    m_settingsWindow->loadsettings();
    m_update = std::make_unique<UpdateWindow>(m_location.DataFolder, services, m_main.get());
    // A started installer ends the program the way a confirmed close does, without asking.
    m_update->setQuit([this] { m_main->endProgram(); });
    m_about->setUpdateWindow(m_update.get());
    m_changes = std::make_unique<ChangesWindow>(m_settings, m_main.get());
    m_selectBackup = std::make_unique<SelectBackupWindow>(m_settings, *m_main, services);
    m_main->setWindows(m_about.get(), m_settingsWindow.get(), m_update.get(), m_changes.get(), m_selectBackup.get());
    m_restore = std::make_unique<RestoreWindow>(m_settings, m_main->run, clock, services, m_main.get());
    m_restore->log = [this](const QString &line) { m_main->addtolog(line); };
    m_main->setRestoreWindow(m_restore.get());

    // Both item lists show when each item was last backed up successfully.
    const auto lastSuccess = [this](const ListBoxLines &items, int row) {
        return m_main->lastSuccessColumn(items, row);
    };
    m_settingsWindow->ItemList->setExtraColumns(lastSuccess);
    m_selectBackup->ItemList->setExtraColumns(lastSuccess);

    // A run writes the Last Backup times: the select-backup window shows them fresh.
    m_settings.onBackupTimesSaved = [this] {
        if (m_selectBackup->isVisible())
            m_selectBackup->updateContents();
    };
    m_activation = std::make_unique<ActivationListener>(activationSocketPath(m_location));
    QObject::connect(m_activation.get(), &ActivationListener::activationRequested, m_main.get(),
                     [this] { bringToFront(); });
}

DesktopProgram::~DesktopProgram()
{
    m_activation.reset();
    m_settings.onBackupTimesSaved = nullptr;
    // The last created first, each writing its keys as it goes.
    m_main->setRestoreWindow(nullptr);
    m_restore.reset();
    m_selectBackup->writeKeysAtExit();
    m_selectBackup.reset();
    m_changes->writeKeysAtExit();
    m_changes.reset();
    m_update->writeKeysAtExit();
    m_update.reset();
    m_settingsWindow->writeKeysAtExit();
    m_settingsWindow.reset();
    m_about->writeKeysAtExit();
    m_about.reset();
    m_main->writeKeysAtExit();
    m_main.reset();
}

void DesktopProgram::start()
{
    // Said once, before anything else: the program runs with what it could read and writes nothing to the
    // file until it is fixed.
    const QString problems = m_settings.loadProblemText();
    if (!problems.isEmpty())
        m_messages.showMessage(MessageHost::Kind::Warning, problems);
    m_main->show();
}

void DesktopProgram::bringToFront()
{
    m_main->restoreAndRaise();
}

void DesktopProgram::sessionEnding()
{
    m_main->sessionEnding();
}
