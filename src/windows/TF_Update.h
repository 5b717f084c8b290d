#pragma once

// The update window. Its controls and the update check come with a change of their own; until then no
// update is offered and it opens nothing.

#include "windows/WindowServices.h"

#include <QDialog>

class SettingsModel;

class TF_Update : public QDialog
{
    Q_OBJECT

public:
    TF_Update(SettingsModel &settings, const QString &dataFolder, WindowServices services, QWidget *parent = nullptr);

    // True when the update server offers a newer build.
    bool UpdateAvailable();
    // Shows the window modally to download and install the offered build.
    void ShowModal();
    void FormDestroy() {}

private:
    SettingsModel &m_settings;
    QString m_dataFolder;
    WindowServices m_services;
};
