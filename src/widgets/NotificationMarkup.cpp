#include "widgets/NotificationMarkup.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
// The bus may be slow to answer; the notice is not held up longer than this.
constexpr int WatcherQueryMs = 2000;

} // namespace

QString notificationBody(const QString &text)
{
    return text.toHtmlEscaped();
}

bool trayNoticesReachNotificationServer(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    // The question Qt's tray asks before it speaks StatusNotifierItem.
    QDBusMessage query = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    query << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(query, QDBus::Block, WatcherQueryMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}
