#include "windows/SettingsPage.h"

#include "windows/WindowLooks.h"

namespace {

constexpr int BottomMargin = 8;

} // namespace

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    WindowLooks::whiteBackground(this);
}

void SettingsPage::setLayOut(std::function<void(QSize)> layOut)
{
    m_layOut = std::move(layOut);
    // Laid out with no height to spare, the controls show how tall the page must be to hold them all.
    m_layOut(QSize(width(), 0));
    setMinimumHeight(childrenRect().bottom() + 1 + BottomMargin);
    m_layOut(size());
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layOut)
        m_layOut(size());
}
