#pragma once

// What the desktop's notification server (org.freedesktop.Notifications) makes of a notice's text, for
// the two ways a notice reaches it: our own Notify call, and the tray icon's showMessage.

#include <QString>

class QDBusConnection;

// The body of a notice given as plain text: a notification server may read the body as markup (the
// specification allows <b>, <i>, <u>, <a href> and <img>), so &, <, > and " are sent as entities and a
// name from outside is never taken for a link, an image or a style.
QString notificationBody(const QString &text);

// Whether QSystemTrayIcon::showMessage hands its text to the notification server as the body: Qt's tray
// speaks StatusNotifierItem over D-Bus when a StatusNotifierHost is registered with the watcher on the
// session bus, and then calls Notify with the text as given. Without one the icon is an XEmbed icon,
// whose balloon shows plain text.
bool trayNoticesReachNotificationServer(const QDBusConnection &bus);
