#include "windows/Tfabout.h"

Tfabout::Tfabout(SettingsModel &settings, WindowServices services, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_services(services)
{
    setWindowTitle(QStringLiteral("About"));
}

void Tfabout::ShowModal()
{
    // Nothing to show until the window's controls exist.
}
