#pragma once

// One-line notices from the program to the desktop (a scheduled backup that failed): from the tray icon
// where the desktop has a notification area, otherwise as a desktop notification over D-Bus. Clicking a
// notice runs clicked.

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class TrayIcon;

class DesktopNotices
{
public:
    virtual ~DesktopNotices() = default;
    virtual void showNotice(const QString &text) = 0;

    std::function<void()> clicked;
};

class TrayOrBusNotices final : public QObject, public DesktopNotices
{
    Q_OBJECT

public:
    explicit TrayOrBusNotices(TrayIcon &tray);

    void showNotice(const QString &text) override;

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    void notifyOverBus(const QString &text);

    TrayIcon &m_tray;
    QSet<uint> m_sent; // notices of this program that the notification server holds
    bool m_listening = false;
};
