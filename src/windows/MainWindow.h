#pragma once

// The main window: the title strip with the logo or the run's three bars, the on-screen log, the button
// strip, the status line and the tray icon. It hosts the backup runs (the engine reports to it), runs the
// once-a-second scheduler and the close sequence.

#include "archive/BackupArchiver.h"
#include "engine/BackupEngine.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"
#include "log/ActivityLog.h"
#include "settings/DataFolder.h"
#include "settings/ItemStateFile.h"
#include "settings/StartupState.h"
#include "windows/WindowServices.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class DesktopNotices;
class ListBoxLines;
class QLabel;
class QMenu;
class QAction;
class QTimer;
class QWindow;
class SettingsModel;
class GradientPanel;
class GradientButton;
class Label;
class ProgressBar;
class ScrollList;
class TrayIcon;
class UpdateWindow;
class ChangesWindow;
class RestoreWindow;
class SelectBackupWindow;
class SettingsWindow;
class AboutWindow;

struct TickDecision;

class MainWindow : public QWidget, public RunHost, public LogSink
{
    Q_OBJECT

public:
    MainWindow(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
               const StartupState &startup);
    ~MainWindow() override;

    // The windows created after this one, which the handlers open and the scheduler asks.
    void setWindows(AboutWindow *about, SettingsWindow *settings, UpdateWindow *update, ChangesWindow *changes,
                    SelectBackupWindow *selectBackup);
    // The window that gets files back from a backup, opened from the menus.
    void setRestoreWindow(RestoreWindow *restore) { m_restoreWindow = restore; }
    // How the program ends once the close is accepted (the application's quit by default).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // Where notices of failed scheduled runs go (the tray or the desktop's notifications by default).
    void setNotices(DesktopNotices *notices);

    // The run-time state.
    RunState run;
    StartupState startup;

    // The run of one item and of all items, with what the window does when a run returns.
    bool backUpItem(const QString &backupname, const QString &Asource, const QString &Atarget);
    bool backupAll();
    void addtolog(const QString &txt);

    // Handlers.
    void aboutButtonClicked();
    void settingsButtonClicked();
    void backupButtonClicked();
    void selectButtonClicked();
    void clearVisibleLogClicked();
    void pauseButtonClicked();
    void abortButtonClicked();
    // "Backup Now" on the tray menu: as "Backup", unless a window of the program waits for an answer.
    void backupNowClicked();
    void restoreWindowClicked();
    void restoreFilesClicked();
    void exitClicked();
    // Whether the window may close; the close sequence.
    bool mayClose();
    // The desktop session ends (or SIGTERM, SIGHUP): no question, a run is aborted, the program ends.
    void sessionEnding();
    // Ends the program as a confirmed close does, without the question (an installer took over).
    void endProgram();
    // The one-time start-up work, and the welcome of a first start (see activation).
    void windowActivated();
    void timerTicked();
    // Writes the geometry keys unless maximised, then lastbackuptime (at exit).
    void writeKeysAtExit();
    void restoreAndRaise();

    // RunHost
    void setBarVisible(Bar bar, bool visible) override;
    void setBarMax(Bar bar, std::int64_t max) override;
    void setBarPosition(Bar bar, std::int64_t position) override;
    void setBarCaption(Bar bar, const QString &caption) override;
    void processEvents() override;
    void restoreToFront() override { restoreAndRaise(); }
    Answer ask(const QString &question, Answer goesOn) override;
    void showError(const QString &text) override;
    bool showChangedFiles(const ChangesPreview &preview) override;
    void setStatusText(const QString &text) override;
    QString caption() const override;
    void setCaption(const QString &caption) override;

    // LogSink: the screen log.
    void addLine(const QString &line) override;

    bool lastRunFailed() const { return m_engine.lastRunFailed(); }
    // What the runs of each item came to, as recorded in the data folder.
    const ItemStateFile &itemStates() const { return m_states; }
    // The "Last success" column of an item list's row, ended with the column separator.
    QString lastSuccessColumn(const ListBoxLines &items, int row) const;
    // Whether the tray icon shows its warning form.
    bool warningShown() const { return !m_warning.isEmpty(); }

    GradientPanel *HeaderPanel = nullptr;
    QLabel *LogoPicture = nullptr;
    ProgressBar *RunProgress = nullptr;  // the run's overall progress
    ProgressBar *StepProgress = nullptr; // the current step
    ProgressBar *ItemCounter = nullptr;  // the item counter
    ScrollList *LogView = nullptr;
    GradientPanel *ButtonStrip = nullptr;
    GradientButton *AboutButton = nullptr;
    GradientButton *SettingsButton = nullptr;
    GradientButton *BackupButton = nullptr;
    GradientButton *SelectButton = nullptr;
    GradientButton *PauseButton = nullptr;
    GradientButton *AbortButton = nullptr;
    Label *StatusLabel = nullptr;
    TrayIcon *Tray = nullptr;
    QMenu *TrayMenu = nullptr;
    QAction *BackupNowAction = nullptr;
    QAction *ShowWindowAction = nullptr;
    QAction *RestoreAction = nullptr;
    QAction *TrayRestoreFilesAction = nullptr; // the restore window, from the tray
    QAction *TrayCancelAction = nullptr;
    QAction *ExitAction = nullptr;
    QMenu *LogMenu = nullptr;
    QAction *ClearVisibleLogAction = nullptr;
    QAction *SelectBackupAction = nullptr;
    QAction *LogRestoreFilesAction = nullptr; // the restore window, from the log's menu
    QAction *LogCancelAction = nullptr;
    QTimer *Ticker = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void layOut();
    void applyTick(const TickDecision &decision);
    void setStatus(const QString &text, std::optional<std::uint32_t> color);
    // The tray icon's warning form and tip for what needs attention (empty: nothing does), and once a day
    // at most a notice saying the same.
    void showWarning(const QString &warning);
    void noticeGiven();
    void showPauseState();
    void queueScheduledStart(const QString &source, const QString &target);
    void runScheduled(const QString &source, const QString &target);
    void afterRun();
    // The start-up check has ended: offers the update it found.
    void updateCheckEnded(bool found);
    void requestQuit();
    void minimizeApplication();
    void focusWindowChanged(QWindow *focus);
    ProgressBar *bar(Bar which) const;

    SettingsModel &m_settings;
    Clock &m_clock;
    WindowServices m_services;
    ActivityLog m_log;
    ItemStateFile m_states;
    BackupArchiver m_archiver;
    BackupEngine m_engine;

    AboutWindow *m_about = nullptr;
    SettingsWindow *m_settingsWindow = nullptr;
    UpdateWindow *m_update = nullptr;
    ChangesWindow *m_changes = nullptr;
    SelectBackupWindow *m_selectBackup = nullptr;
    RestoreWindow *m_restoreWindow = nullptr;

    std::function<void()> m_quit;
    std::unique_ptr<DesktopNotices> m_ownNotices;
    DesktopNotices *m_notices = nullptr;

    bool m_shownOnce = false;
    bool m_activating = false;
    bool m_startPending = false;
    bool m_quitAfterRun = false;
    bool m_quitting = false;
    bool m_offerUpdateAfterRun = false;
    QString m_warning; // what the tray's icon and tip say needs attention; empty: nothing does
    QIcon m_plainIcon;
    QIcon m_warningIcon;
    bool m_selectBackupHiddenWithMe = false;
    QPointer<QWindow> m_lastFocus;
};
