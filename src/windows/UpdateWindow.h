#pragma once

// The update window "Internet Update": the update log, the download's progress bar and Close, over the
// update flow. Showing the window runs the flow once, after the window has painted; coming back to the
// program from another one while this window is the active one runs it again, unless the flow handed a
// package to the package installer. A box of the flow closing hands the focus back to the window without
// a new check. The flow talks to the server on a worker thread; the window shows what it reports and asks
// its questions. Closing the window ends the flow.

#include "update/UpdateFlow.h"
#include "update/UpdateHost.h"
#include "update/UpdateWorker.h"
#include "windows/WindowServices.h"

#include <QDialog>

#include <functional>

class GradientButton;
class Memo;
class ProgressBar;

class UpdateWindow : public QDialog, private UpdateHost
{
    Q_OBJECT

public:
    // Reads InternetUpdate.ini in dataFolder and adds the program's version to the caption of parent (the
    // main window).
    UpdateWindow(const QString &dataFolder, WindowServices services, QWidget *parent = nullptr);

    // How the program ends once an installer has started (the application's quit by default).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    // Check only, in the background and without showing the window: found runs in this thread with true
    // when the update server offers a newer build. Nothing starts while a flow runs, and found is not
    // called when the check is cancelled (the window's own flow took over, or the program ends).
    void startUpdateCheck(std::function<void(bool found)> found);
    // Shows the window modally; the showing runs the full flow: check, notes, download, install.
    void showModal();
    bool checkingUpdates() const { return m_worker.isRunning(); }
    bool downloading() const { return m_worker.flow().downloading(); }
    // Waits for its result in a local event loop while the worker talks to the server.
    bool updateIndividualFile(const QString &AIndividualFile, const QString &ATargetFolder, bool AShowMessages);
    // The window keeps no settings keys.
    void writeKeysAtExit() {}

    // The caption with the version text added, unless it holds it already.
    static QString captionWithVersion(const QString &caption, const QString &versionText);

    // Not while a flow runs (checkingUpdates).
    UpdateFlow &flow() { return m_worker.flow(); }

    ProgressBar *Progress = nullptr;
    Memo *UpdateLog = nullptr;
    GradientButton *CloseButton = nullptr; // "Close"

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing the window (Close, Escape, the title bar) ends the flow.
    void done(int result) override;

private:
    enum class Job
    {
        None,
        Check,      // the background check, window hidden
        Full,       // the window's own flow
        Individual, // updateIndividualFile
    };

    // Runs the full flow unless one is running already; a background check gives way to it.
    void windowActivated();
    void flowEnded(bool cancelled);
    void closeButtonClicked();
    void programStateChanged(Qt::ApplicationState state);

    // UpdateHost
    void addUpdateLogLine(const QString &line, bool scrollToBottom) override;
    void clearUpdateLog() override;
    void setUpdateProgressMaximum(qint64 maximum) override;
    void setUpdateProgressPosition(qint64 position) override;
    void setUpdateProgressCaption(const QString &caption) override;
    void processEvents() override;
    void exploreFolder(const QString &folder) override;
    void quitApplication() override;
    bool openPackage(const QString &packageFile) override;
    void showMessage(Kind kind, const QString &text) override;
    bool confirm(const QString &question) override;

    WindowServices m_services;
    UpdateWorker m_worker;
    std::function<void()> m_quit;
    Qt::ApplicationState m_programState;
    Job m_job = Job::None;
    bool m_checkFound = false; // written by the check on the worker thread, read once it has ended
    std::function<void(bool)> m_onCheckEnded;
    bool m_fullFlowWaiting = false;
    // The last flow of this showing handed a package over: it is done, a return starts no other.
    bool m_handedOver = false;
};
