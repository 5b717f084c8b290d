#pragma once

// The select-backup window: a snapshot of the backup items, from which the user starts one at once,
// whatever its type and schedule.

#include "windows/WindowServices.h"

#include <QWidget>

class QHeaderView;
class SettingsModel;
class GradientButton;
class ListBox;
class MainWindow;

class SelectBackupWindow : public QWidget
{
    Q_OBJECT

public:
    // The main window is the popup parent: this window stays in front of it.
    SelectBackupWindow(SettingsModel &settings, MainWindow &main, WindowServices services);

    // Copies the settings' item lines into the window's own list (the Last Backup column is fresh).
    void updateContents();
    // Writes the window's geometry keys unless it is maximised (at exit).
    void writeKeysAtExit();

    QHeaderView *ItemListHeader = nullptr;
    ListBox *ItemList = nullptr;
    GradientButton *StartSelectedButton = nullptr; // "Start Selected"
    GradientButton *CancelButton = nullptr;        // "Cancel"

    void startSelectedClicked();
    void cancelClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    SettingsModel &m_settings;
    MainWindow &m_main;
    WindowServices m_services;
};
