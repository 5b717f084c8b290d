#include "windows/TF_Update.h"

TF_Update::TF_Update(SettingsModel &settings, const QString &dataFolder, WindowServices services, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_dataFolder(dataFolder), m_services(services)
{
    setWindowTitle(QStringLiteral("Update"));
}

bool TF_Update::UpdateAvailable()
{
    return false;
}

void TF_Update::ShowModal()
{
    // Nothing to show until the window's controls exist.
}
