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
class TKel_gradient;
class TKel_grbutton;
class TKel_label;
class TKel_progressbar;
class TKel_ScrollList;
class TKel_trayicon;
class TF_Update;
class Tf_changes;
class Tf_restore;
class Tf_select_backup;
class Tf_settings;
class Tfabout;

struct TickDecision;

class TfQuillstow : public QWidget, public RunHost, public LogSink
{
    Q_OBJECT

public:
    TfQuillstow(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
                const StartupState &startup);
    ~TfQuillstow() override;

    // The windows created after this one, which the handlers open and the scheduler asks.
    void setWindows(Tfabout *about, Tf_settings *settings, TF_Update *update, Tf_changes *changes,
                    Tf_select_backup *selectBackup);
    // The window that gets files back from a backup, opened from the menus.
    void setRestoreWindow(Tf_restore *restore) { m_restoreWindow = restore; }
    // How the program ends once the close is accepted (the application's quit by default).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // Where notices of failed scheduled runs go (the tray or the desktop's notifications by default).
    void setNotices(DesktopNotices *notices);

    // The run-time state.
    RunState run;
    StartupState startup;

    // The run of one item and of all items, with what the window does when a run returns.
    bool Backup(const QString &backupname, const QString &Asource, const QString &Atarget);
    bool BackupAll();
    void addtolog(const QString &txt);

    // Handlers.
    void AboutButtonClick();
    void SettingsButtonClick();
    void Button3Click();
    void button_selectClick();
    void ClearVisibleLog1Click();
    void PauseButtonClick();
    void AbortButtonClick();
    // "Backup Now" on the tray menu: as "Backup", unless a window of the program waits for an answer.
    void BackupNow1Click();
    void Restore1Click();
    void RestoreFilesClick();
    void Exit1Click();
    // Whether the window may close; the close sequence.
    bool FormCloseQuery();
    // The desktop session ends (or SIGTERM, SIGHUP): no question, a run is aborted, the program ends.
    void sessionEnding();
    // Ends the program as a confirmed close does, without the question (an installer took over).
    void endProgram();
    // The one-time start-up work, and the welcome of a first start (see activation).
    void FormActivate();
    void Timer1Timer();
    // Writes the geometry keys unless maximised, then lastbackuptime (at exit).
    void FormDestroy();
    void RestoreToFront();

    // RunHost
    void setBarVisible(Bar bar, bool visible) override;
    void setBarMax(Bar bar, std::int64_t max) override;
    void setBarPosition(Bar bar, std::int64_t position) override;
    void setBarCaption(Bar bar, const QString &caption) override;
    void processEvents() override;
    void restoreToFront() override { RestoreToFront(); }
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

    TKel_gradient *Kel_gradient1 = nullptr;
    QLabel *LogoPicture = nullptr;
    TKel_progressbar *Kel_progressbar1 = nullptr; // the run's overall progress
    TKel_progressbar *Kel_progressbar2 = nullptr; // the current step
    TKel_progressbar *Kel_progressbar3 = nullptr; // the item counter
    TKel_ScrollList *Kel_ScrollList1 = nullptr;
    TKel_gradient *Kel_gradient2 = nullptr;
    TKel_grbutton *AboutButton = nullptr;
    TKel_grbutton *SettingsButton = nullptr;
    TKel_grbutton *BackupButton = nullptr;
    TKel_grbutton *button_select = nullptr;
    TKel_grbutton *PauseButton = nullptr;
    TKel_grbutton *AbortButton = nullptr;
    TKel_label *Label2 = nullptr;
    TKel_trayicon *Kel_trayicon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *BackupNow1 = nullptr;
    QAction *Quillstow1 = nullptr;
    QAction *Restore1 = nullptr;
    QAction *RestoreFiles1 = nullptr; // the restore window, from the tray
    QAction *Cancel1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *ClearVisibleLog1 = nullptr;
    QAction *SelectBackuptoStart1 = nullptr;
    QAction *RestoreFiles2 = nullptr; // the restore window, from the log's menu
    QAction *Cancel2 = nullptr;
    QTimer *Timer1 = nullptr;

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
    TKel_progressbar *bar(Bar which) const;

    SettingsModel &m_settings;
    Clock &m_clock;
    WindowServices m_services;
    ActivityLog m_log;
    ItemStateFile m_states;
    BackupArchiver m_archiver;
    BackupEngine m_engine;

    Tfabout *m_about = nullptr;
    Tf_settings *m_settingsWindow = nullptr;
    TF_Update *m_update = nullptr;
    Tf_changes *m_changes = nullptr;
    Tf_select_backup *m_selectBackup = nullptr;
    Tf_restore *m_restoreWindow = nullptr;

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
