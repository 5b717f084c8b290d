// The main window's handlers: buttons and menus, the scheduler's tick, activation and the close sequence.

#include "platform/Clock.h"
#include "platform/VisibleText.h"
#include "platform/ProcessPriority.h"
#include "engine/SchedulerTick.h"
#include "settings/SettingsModel.h"
#include "settings/WelcomeText.h"
#include "widgets/ScrollList.h"
#include "widgets/GradientButton.h"
#include "widgets/ListBox.h"
#include "widgets/ProgressBar.h"
#include "widgets/TrayIcon.h"
#include "windows/DesktopNotices.h"
#include "windows/UpdateWindow.h"
#include "windows/MainWindow.h"
#include "windows/RestoreWindow.h"
#include "windows/SelectBackupWindow.h"
#include "windows/SettingsWindow.h"
#include "windows/AboutWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// The desktop is reminded of items in trouble once a day at most.
constexpr double ReminderEveryDays = 1;

} // namespace

bool MainWindow::backUpItem(const QString &backupname, const QString &Asource, const QString &Atarget)
{
    const bool result = m_engine.backUpItem(backupname, Asource, Atarget);
    afterRun();
    return result;
}

bool MainWindow::backupAll()
{
    const bool result = m_engine.backupAll();
    afterRun();
    return result;
}

void MainWindow::afterRun()
{
    // The item lists' "Last success" column has news.
    if (m_selectBackup)
        m_selectBackup->ItemList->viewport()->update();
    if (m_settingsWindow)
        m_settingsWindow->ItemList->viewport()->update();
    // A close accepted while the run went on takes effect now.
    if (m_quitAfterRun && !run.running) {
        m_quitAfterRun = false;
        requestQuit();
    }
    if (m_offerUpdateAfterRun && !run.running) {
        m_offerUpdateAfterRun = false;
        QTimer::singleShot(0, this, [this] { updateCheckEnded(true); });
    }
}

void MainWindow::updateCheckEnded(bool found)
{
    if (!found || m_quitting || m_quitAfterRun)
        return;
    // The question would hold a run, and Yes would download during it: asked once the run is over.
    if (run.running) {
        m_offerUpdateAfterRun = true;
        return;
    }
    if (m_services.messages.confirm(QStringLiteral("Update available. Download it now?")))
        m_update->showModal();
}

void MainWindow::aboutButtonClicked()
{
    if (m_about)
        m_about->showModal();
}

void MainWindow::settingsButtonClicked()
{
    if (m_settingsWindow)
        m_settingsWindow->showModal();
}

void MainWindow::backupButtonClicked()
{
    if (run.running) {
        addtolog(QStringLiteral("Cannot start backup while backup is active."));
        return;
    }
    run.abort = false;
    backupAll();
}

void MainWindow::selectButtonClicked()
{
    if (!m_selectBackup)
        return;
    m_selectBackup->show();
    m_selectBackup->raise();
    m_selectBackup->activateWindow();
}

void MainWindow::clearVisibleLogClicked()
{
    LogView->Clear();
}

void MainWindow::pauseButtonClicked()
{
    run.paused = !run.paused;
    showPauseState();
    if (run.running)
        addtolog(run.paused ? QStringLiteral("..paused") : QStringLiteral("..resumed"));
}

void MainWindow::showPauseState()
{
    // The button says what a click does next.
    PauseButton->setCaption(run.paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void MainWindow::abortButtonClicked()
{
    // The archive step reads the same flag and stops the archive it is writing.
    if (run.abort)
        return;
    run.abort = true;
}

void MainWindow::backupNowClicked()
{
    // The tray's menu works while a modal window shows, where the Backup button cannot be pressed: the
    // settings window must not see a run change what it will put back, nor a question be left hanging.
    if (QApplication::activeModalWidget())
        return;
    backupButtonClicked();
}

void MainWindow::restoreWindowClicked()
{
    restoreAndRaise();
}

void MainWindow::restoreFilesClicked()
{
    if (!m_restoreWindow)
        return;
    restoreAndRaise();
    m_restoreWindow->show();
    m_restoreWindow->raise();
    m_restoreWindow->activateWindow();
}

void MainWindow::exitClicked()
{
    close();
}

void MainWindow::restoreAndRaise()
{
    Tray->Restore();
    if (isMinimized() || isHidden())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::minimizeApplication()
{
    if (Tray->trayAvailable())
        Tray->Minimize();
    else
        showMinimized();
}

bool MainWindow::mayClose()
{
    if (startup.shuttingdown) {
        abortButtonClicked();
        run.abort = true;
        return true;
    }
    if (!m_services.messages.confirm(QStringLiteral("Are you sure to close Quillstow?"))) {
        minimizeApplication();
        return false;
    }
    // With ignoreclosebackup on, a running backup goes on to its end and the program ends after it.
    if (!m_settings.options.ignoreclosebackup)
        abortButtonClicked();
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Once the program ends, the application's quit closes every window first and gives up when one
    // refuses: a quit asked for outside this handler (after a run, by a started installer) must pass.
    if (m_quitting) {
        event->accept();
        return;
    }
    // The window stays until the program ends: a run that goes on keeps showing its progress.
    event->ignore();
    if (m_quitAfterRun && !startup.shuttingdown)
        return;
    if (mayClose())
        requestQuit();
}

void MainWindow::requestQuit()
{
    if (run.running) {
        m_quitAfterRun = true;
        return;
    }
    m_quitting = true;
    Ticker->stop();
    m_quit();
}

void MainWindow::endProgram()
{
    if (!m_quitting)
        requestQuit();
}

void MainWindow::sessionEnding()
{
    startup.shuttingdown = true;
    // A box or window waiting for an answer would hold the run and the exit: the session does not wait.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        modal->close();
    }
    close();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The select-backup window went to the tray with this one: it comes back with it.
    if (std::exchange(m_selectBackupHiddenWithMe, false) && m_selectBackup)
        m_selectBackup->show();
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first paint, and whether or not the window manager ever activates the window.
    QTimer::singleShot(0, this, [this] { windowActivated(); });
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A window of its own, it would stay on screen when this one goes to the tray.
    if (!event->spontaneous() && m_selectBackup && m_selectBackup->isVisible()) {
        m_selectBackupHiddenWithMe = true;
        m_selectBackup->hide();
    }
}

void MainWindow::focusWindowChanged(QWindow *focus)
{
    if (!focus)
        return;
    const QWindow *previous = m_lastFocus;
    m_lastFocus = focus;
    // Coming back from the select-backup window is an activation; closing a box or switching back from
    // another program is not.
    if (m_shownOnce && !startup.firsttime && focus == windowHandle() && m_selectBackup && previous &&
        previous == m_selectBackup->windowHandle())
        windowActivated();
}

void MainWindow::windowActivated()
{
    if (m_activating)
        return;
    m_activating = true;
    if (startup.FirstStartup)
        m_services.messages.showMessage(MessageHost::Kind::Information, welcomeText());
    if (startup.firsttime) {
        startup.firsttime = false;
        addtolog(QStringLiteral("Quillstow Started."));
        if (!setPrivilege(QStringLiteral("SeSecurityPrivilege"), true))
            addtolog(QStringLiteral("- Failed to set security privileges."));
        if (!setPrivilege(QStringLiteral("SeBackupPrivilege"), true))
            addtolog(QStringLiteral("- Failed to set backup privileges."));
        // The check waits on the server in the background: the scheduler starts now, not after it.
        if (!m_settings.options.disableupdatecheck && m_update)
            m_update->startUpdateCheck([this](bool found) { updateCheckEnded(found); });
        if (!m_quitting)
            Ticker->start();
    }
    m_activating = false;
}

void MainWindow::timerTicked()
{
    TickInput input;
    input.items = &m_settings.items;
    input.run = &run;
    input.now = m_clock.nowDays();
    input.firstTimeInTimerEvent = startup.firstTimeInTimerEvent;
    input.startMinimized = m_settings.startWithSystem;
    input.settingsWindowShowing = m_settingsWindow && m_settingsWindow->isShowing();
    // The button's own state: isVisible() is false for every control while the window sits in the tray.
    input.pauseButtonVisible = !PauseButton->isHidden();
    input.overallProgress = RunProgress->Position();
    input.states = &m_states;
    input.retryAfter = retryAfterDays(m_settings.options.retryminutes);
    input.staleDays = m_settings.options.staledays;
    applyTick(schedulerTick(input));
}

void MainWindow::applyTick(const TickDecision &decision)
{
    if (decision.clearFirstTimeInTimerEvent) {
        startup.firstTimeInTimerEvent = false;
        if (decision.minimize)
            minimizeApplication();
    }
    if (decision.suspended)
        return;

    AbortButton->setVisible(decision.abortButtonVisible);
    for (QWidget *idleOnly : std::initializer_list<QWidget *>{SettingsButton, BackupButton, SelectButton, LogoPicture})
        idleOnly->setVisible(decision.mainButtonsVisible);
    BackupNowAction->setEnabled(decision.mainButtonsVisible);
    if (decision.caption)
        setCaption(*decision.caption);
    if (decision.pauseGradientEnd)
        PauseButton->setGradientEnd(ColorValue(*decision.pauseGradientEnd));
    if (decision.abortGradientEnd)
        AbortButton->setGradientEnd(ColorValue(*decision.abortGradientEnd));
    if (decision.showPauseButton)
        PauseButton->show();
    if (decision.hidePauseButtonAndClearPaused) {
        run.paused = false;
        showPauseState();
        PauseButton->hide();
    }
    if (decision.clearAbort)
        run.abort = false;

    if (decision.startRow >= 0) {
        queueScheduledStart(decision.startSource, decision.startTarget);
        return;
    }
    // The warning first: the tray's tip carries it ahead of the status.
    if (decision.warning)
        showWarning(*decision.warning);
    setStatus(decision.status, decision.statusColor);
}

void MainWindow::showWarning(const QString &warning)
{
    const bool on = !warning.isEmpty();
    if (on != !m_warning.isEmpty())
        Tray->setIcon(on ? m_warningIcon : m_plainIcon);
    m_warning = warning;
    if (!on || m_quitting || startup.shuttingdown)
        return;
    if (m_states.lastReminder() != 0 && m_clock.nowDays() - m_states.lastReminder() < ReminderEveryDays)
        return;
    m_notices->showNotice(warning);
    noticeGiven();
}

void MainWindow::noticeGiven()
{
    if (!m_states.setLastReminder(m_clock.nowDays()))
        addtolog(QStringLiteral("..error writing ") + m_states.path());
}

void MainWindow::queueScheduledStart(const QString &source, const QString &target)
{
    // Started from the event loop, not from inside the timer's slot: the timer then goes on ticking
    // during the run (Abort, Pause, the progress caption). One start waits at most.
    if (m_startPending)
        return;
    m_startPending = true;
    QTimer::singleShot(0, this, [this, source, target] {
        m_startPending = false;
        // The settings window may have opened since the tick: the next tick after it closes starts the item.
        if (run.running || m_quitting || m_quitAfterRun || (m_settingsWindow && m_settingsWindow->isShowing()))
            return;
        runScheduled(source, target);
    });
}

void MainWindow::runScheduled(const QString &source, const QString &target)
{
    const ItemState before = m_states.state(source, target);
    backUpItem(source, source, target);
    const std::optional<ItemRunRecord> &record = m_engine.lastRecord();
    // The user's own Cancel or No is no failure to tell of.
    const bool failed = record ? record->outcome == RunOutcome::Failed : m_engine.lastRunFailed();
    if (!failed || m_quitting || m_quitAfterRun || startup.shuttingdown)
        return;
    // A retry that fails the way the run before it did has nothing new to say.
    if (record && before.lastRun && before.lastRun->outcome == RunOutcome::Failed &&
        before.lastRun->firstFailure == record->firstFailure)
        return;
    m_notices->showNotice(QStringLiteral("The scheduled backup of ") + visibleText(source) +
                          QStringLiteral(" did not complete; see the log."));
    noticeGiven();
}
