#pragma once

// The update window "Internet Update": the update log, the download's progress bar and Close, over the
// update flow. Showing the window runs the flow once, after the window has painted; coming back to the
// program from another one while this window is the active one runs it again. A box of the flow closing
// hands the focus back to the window without a new check.

#include "update/UpdateFlow.h"
#include "update/UpdateHost.h"
#include "windows/WindowServices.h"

#include <QDialog>

#include <functional>

class TKel_grbutton;
class TKel_memo;
class TKel_progressbar;

class TF_Update : public QDialog, private UpdateHost
{
    Q_OBJECT

public:
    // Reads InternetUpdate.ini in dataFolder and adds the program's version to the caption of parent (the
    // main window).
    TF_Update(const QString &dataFolder, WindowServices services, QWidget *parent = nullptr);

    // How the program ends once an installer has started (the application's quit by default).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    // Check only, without showing the window: true when the update server offers a newer build.
    bool UpdateAvailable();
    // Shows the window modally; the showing runs the full flow: check, notes, download, install.
    void ShowModal();
    bool CheckingUpdates() const { return m_flow.CheckingUpdates(); }
    bool Downloading() const { return m_flow.Downloading(); }
    bool UpdateIndividualFile(const QString &AIndividualFile, const QString &ATargetFolder, bool AShowMessages);
    // The window keeps no settings keys.
    void FormDestroy() {}

    // The caption with the version text added, unless it holds it already.
    static QString captionWithVersion(const QString &caption, const QString &versionText);

    UpdateFlow &flow() { return m_flow; }

    TKel_progressbar *Kel_progressbar1 = nullptr;
    TKel_memo *Kel_memo1 = nullptr;
    TKel_grbutton *Kel_grbutton1 = nullptr; // "Close"

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Runs the full flow unless one is running already.
    void FormActivate();
    void Kel_grbutton1Click();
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
    UpdateFlow m_flow;
    std::function<void()> m_quit;
    Qt::ApplicationState m_programState;
};
