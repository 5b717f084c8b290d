#pragma once

// The about window. Its controls come with a change of their own; until then it opens nothing.

#include "windows/WindowServices.h"

#include <QDialog>

class SettingsModel;

class Tfabout : public QDialog
{
    Q_OBJECT

public:
    Tfabout(SettingsModel &settings, WindowServices services, QWidget *parent = nullptr);

    // Shows the window modally.
    void ShowModal();
    // Writes the window's geometry keys (at exit); the about window keeps none.
    void FormDestroy() {}

private:
    SettingsModel &m_settings;
    WindowServices m_services;
};
