/*
 * Shows a notice through the tray icon when a notification area is present, otherwise sends a
 * Notify call on the session bus. Clicks return either through the tray's message-click signal or
 * through the server's ActionInvoked signal for an id recorded from Notify's reply; both run
 * clicked when it is set.
 */
#include "windows/DesktopNotices.h"

#include "widgets/NotificationMarkup.h"
#include "widgets/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Title = QStringLiteral("Quillstow");
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");

} // namespace

TrayOrBusNotices::TrayOrBusNotices(TrayIcon &tray) : m_tray(tray)
{
    connect(&m_tray, &TrayIcon::onMessageClick, this, [this] {
        if (clicked)
            clicked();
    });
}

void TrayOrBusNotices::showNotice(const QString &text)
{
    if (m_tray.trayAvailable())
        m_tray.showNotice(Title, text);
    else
        notifyOverBus(text);
}

void TrayOrBusNotices::notifyOverBus(const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, the notice is dropped silently.
    if (!bus.isConnected())
        return;
    // Subscribes once; a failed connect is retried with the next notice.
    if (!m_listening) {
        m_listening = bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                                  SLOT(actionInvoked(uint, QString)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The text holds item names from outside, and the server may read the body as markup.
    call << Title << uint(0) << QStringLiteral("quillstow") << Title << notificationBody(text)
         << QStringList{DefaultAction, QStringLiteral("Show Quillstow")} << QVariantMap() << int(-1);
    // Asynchronous, so the caller does not wait; the id is kept only when the reply is valid.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isValid())
            m_sent.insert(reply.value());
        done->deleteLater();
    });
}

void TrayOrBusNotices::actionInvoked(uint id, const QString &action)
{
    // Only the default action on a notice sent from here counts, and removing its id lets each
    // notice trigger clicked at most once.
    if (action != DefaultAction || !m_sent.remove(id))
        return;
    if (clicked)
        clicked();
}
