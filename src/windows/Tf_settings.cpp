#include "windows/Tf_settings.h"

Tf_settings::Tf_settings(SettingsModel &settings, WindowServices services, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_services(services)
{
    setWindowTitle(QStringLiteral("Settings"));
}

void Tf_settings::ShowModal()
{
    // Nothing to show until the window's controls exist.
}

void Tf_settings::FormDestroy()
{
    // A window that was never laid out has no geometry of its own to keep: the keys stay as they are.
}
