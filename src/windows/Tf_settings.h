#pragma once

// The settings window. Its controls come with a change of their own; until then it opens nothing. The
// program loads the settings right after creating it, as its creation would.

#include "windows/WindowServices.h"

#include <QDialog>

class SettingsModel;

class Tf_settings : public QDialog
{
    Q_OBJECT

public:
    Tf_settings(SettingsModel &settings, WindowServices services, QWidget *parent = nullptr);

    // Shows the window modally.
    void ShowModal();
    // While it shows, the scheduler starts nothing.
    bool Showing() const { return isVisible(); }
    // Writes the window's geometry keys unless it is maximised (at exit).
    void FormDestroy();

private:
    SettingsModel &m_settings;
    WindowServices m_services;
};
