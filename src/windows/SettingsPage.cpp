#include "windows/SettingsPage.h"

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, Qt::white);
    setPalette(look);
}

void SettingsPage::setLayOut(std::function<void(QSize)> layOut)
{
    m_layOut = std::move(layOut);
    m_layOut(size());
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layOut)
        m_layOut(size());
}
