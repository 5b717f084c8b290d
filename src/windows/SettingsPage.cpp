#include "windows/SettingsPage.h"

#include "windows/WindowLooks.h"

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    WindowLooks::whiteBackground(this);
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
