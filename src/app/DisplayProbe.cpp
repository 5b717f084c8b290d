#include "app/DisplayProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Whether a server listens on the Unix socket, without connecting to it: a bare X server resets itself
// when its last client goes, so even a brief connection here could make Qt's own one fail.
bool listening(const QString &path)
{
    if (QFileInfo(path).exists())
        return true;
    // Servers may listen in the abstract namespace only (a container with its own /tmp).
    QFile sockets(QStringLiteral("/proc/net/unix"));
    if (!sockets.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray abstractName = " @" + QFile::encodeName(path);
    while (!sockets.atEnd()) {
        if (sockets.readLine().trimmed().endsWith(abstractName))
            return true;
    }
    return false;
}

bool waylandReachable(const QProcessEnvironment &env)
{
    const QString display = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        return false;
    const QString path =
        display.startsWith(u'/') ? display : env.value(QStringLiteral("XDG_RUNTIME_DIR")) + u'/' + display;
    return listening(path);
}

bool x11Reachable(const QProcessEnvironment &env)
{
    const QString display = env.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty())
        return false;
    // A local display ":N" (or "unix:N") listens on a socket named after N; any other form is a host
    // over the network, which only a connection attempt by Qt can tell.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(display);
    if (!match.hasMatch())
        return true;
    return listening(QStringLiteral("/tmp/.X11-unix/X") + match.captured(1));
}

} // namespace

QString missingDisplayReason(const QProcessEnvironment &env)
{
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    // A platform chosen by hand (offscreen, vnc, ...) is the user's to judge.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
        !platform.startsWith(QLatin1String("wayland")))
        return {};
    if (waylandReachable(env) || x11Reachable(env))
        return {};
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return QStringLiteral("no graphical display (DISPLAY and WAYLAND_DISPLAY are not set)");
    return QStringLiteral("cannot reach the graphical display");
}
