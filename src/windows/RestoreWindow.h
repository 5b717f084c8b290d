#pragma once

// The restore window: the user picks an item, browses its backup (as it is, or as it was on a chosen date),
// checks files and folders, and restores them to their original place or another folder. Before anything is
// written it says which files there differ and asks whether to keep both, overwrite or skip them; the
// restore shows its progress, can be cancelled, and reports into the main window's log. The work is the
// restore core's (BackupTreeModel, RestorePlan, RestoreRun); the window only wires it to controls.

#include "windows/WindowServices.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class BackupTreeModel;
class Clock;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QTreeView;
class SettingsModel;
class CheckBox;
class GradientButton;
class Label;
class ProgressBar;
struct RunState;

class RestoreWindow : public QWidget
{
    Q_OBJECT

public:
    // run is the program's run state: no restore while a backup runs, and no backup starts during one. The
    // clock dates the copies placed beside differing files.
    RestoreWindow(SettingsModel &settings, RunState &run, Clock &clock, WindowServices services,
                  QWidget *owner = nullptr);
    ~RestoreWindow() override;

    // Where the restore's lines go (the main window's log).
    std::function<void(const QString &line)> log;

    BackupTreeModel &model() { return *m_model; }
    // Shows item row's backup (the items as the settings hold them now).
    void chooseItem(int row);
    // Shows the backup as it was at the moment, or (none) as it is.
    void showAsOf(const std::optional<QDateTime> &moment);
    // Restores to this folder; empty: to the item's source folder.
    void setDestination(const QString &folder);
    // Restores what is checked; false when nothing was restored (nothing checked, cancelled, failed).
    bool restoreChecked();

    // Handlers.
    void itemChosen(int row);
    void asOfToggled(bool checked);
    void otherFolderToggled(bool checked);
    void browseClicked();
    void restoreClicked();
    void cancelClicked();

    QComboBox *ItemBox = nullptr;
    CheckBox *AsOfBox = nullptr;
    QDateTimeEdit *AsOfEdit = nullptr;
    QTreeView *BackupTree = nullptr;
    CheckBox *OtherFolderBox = nullptr;
    QLineEdit *FolderEdit = nullptr;
    GradientButton *BrowseButton = nullptr;
    ProgressBar *RestoreBar = nullptr;
    GradientButton *RestoreButton = nullptr;
    GradientButton *CancelButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void layOut();
    void refreshTree();
    void say(const QString &line);

    SettingsModel &m_settings;
    RunState &m_run;
    Clock &m_clock;
    WindowServices m_services;
    BackupTreeModel *m_model = nullptr;
    Label *m_itemLabel = nullptr;
    int m_row = -1;
    bool m_restoring = false;
    bool m_cancelRequested = false;
};
