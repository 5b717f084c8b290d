#pragma once

// A tab's page of the settings window: white, and it places its controls whenever its size changes. It is
// never shorter than its controls need; the tab scrolls it where the window is shorter.

#include <QWidget>

#include <functional>

class SettingsPage : public QWidget
{
public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // Places the controls for a page of the given size; run now and at every resize.
    void setLayOut(std::function<void(QSize)> layOut);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void(QSize)> m_layOut;
};
