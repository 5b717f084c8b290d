#pragma once

// The select-backup window: a snapshot of the backup items, from which the user starts one at once,
// whatever its type and schedule.

#include "windows/WindowServices.h"

#include <QWidget>

class QHeaderView;
class SettingsModel;
class TKel_grbutton;
class TKel_listbox;
class TfQuillstow;

class Tf_select_backup : public QWidget
{
    Q_OBJECT

public:
    // The main window is the popup parent: this window stays in front of it.
    Tf_select_backup(SettingsModel &settings, TfQuillstow &main, WindowServices services);

    // Copies the settings' item lines into the window's own list (the Last Backup column is fresh).
    void UpdateContents();
    // Writes the window's geometry keys unless it is maximised (at exit).
    void FormDestroy();

    QHeaderView *HeaderControl1 = nullptr;
    TKel_listbox *Kel_listbox1 = nullptr;
    TKel_grbutton *Kel_grbutton4 = nullptr; // "Start Selected"
    TKel_grbutton *Kel_grbutton3 = nullptr; // "Cancel"

    void Kel_grbutton4Click();
    void Kel_grbutton3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    SettingsModel &m_settings;
    TfQuillstow &m_main;
    WindowServices m_services;
};
