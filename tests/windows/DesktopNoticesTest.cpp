// The notices of failed scheduled runs, sent to a notification server of the test's own on a private
// session bus: where the desktop has no tray, as desktop notifications over D-Bus; where its tray speaks
// StatusNotifierItem, through the tray icon's own call, in a program on a real X display.

#include "windows/DesktopNotices.h"
#include "support/QStringPrinter.h"
#include "widgets/TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()> &condition, int ms = 10'000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return condition();
}

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// What a desktop's notification server offers: Notify, and ActionInvoked when the user clicks.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList summaries;
    QStringList bodies;
    QList<QStringList> actions;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actionList, const QVariantMap &, int)
    {
        summaries.append(summary);
        bodies.append(body);
        actions.append(actionList);
        return uint(40 + bodies.size());
    }
};

// What a desktop's tray offers on the bus: a StatusNotifierHost is there, and items register with it.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items; }

    QStringList items;

public slots:
    void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString &) {}
};

namespace {

class BusNotices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(bus.waitForReadyRead(10'000));
        const QByteArray address = bus.readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The program's session bus is this one: set before its first use in this process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        server = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("notification-server"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerObject(Path, &notifications, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(Service));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        bus.terminate();
        bus.waitForFinished();
    }

    void click(uint id, const QString &action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(Path, Service, QStringLiteral("ActionInvoked"));
        signal << id << action;
        ASSERT_TRUE(server.send(signal));
    }

    QProcess bus;
    QDBusConnection server{QString()};
    NotificationServer notifications;
};

TEST_F(BusNotices, WithoutATrayANoticeGoesToTheDesktopAndItsClickRestores)
{
    QWidget window;
    TrayIcon tray(&window);
    ASSERT_FALSE(tray.trayAvailable());
    TrayOrBusNotices notices(tray);
    int clicks = 0;
    notices.clicked = [&clicks] { ++clicks; };

    notices.showNotice(QStringLiteral("The scheduled backup of /data/<b>Mine</b> & co did not complete; see the log."));
    ASSERT_TRUE(waitFor([&] { return notifications.bodies.size() == 1; }));
    EXPECT_EQ(notifications.summaries.first(), QStringLiteral("Quillstow"));
    // The server may read markup: a name from outside is never markup.
    EXPECT_EQ(notifications.bodies.first(),
              QStringLiteral(
                  "The scheduled backup of /data/&lt;b&gt;Mine&lt;/b&gt; &amp; co did not complete; see the log."));
    EXPECT_TRUE(notifications.actions.first().contains(QStringLiteral("default")));

    // Another program's notice, or another action, is not this program's click.
    waitFor([] { return false; }, 200); // the reply with the notice's id arrives
    click(7, QStringLiteral("default"));
    click(41, QStringLiteral("dismiss"));
    click(41, QStringLiteral("default"));
    EXPECT_TRUE(waitFor([&] { return clicks == 1; }));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(clicks, 1);
}

// Where the desktop's tray speaks StatusNotifierItem, Qt's tray icon hands its notice to the notification
// server itself: the text is escaped there as on the notices this program sends.
TEST_F(BusNotices, ThroughTheTraysOwnCallANoticeIsNeverMarkup)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs xvfb)";
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real X platform of the server xvfb-run starts
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int firstDisplay = 200 + int(QRandomGenerator::global()->bounded(3000));
    probe.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-n"), QString::number(firstDisplay), QStringLiteral("-s"),
                 QStringLiteral("-screen 0 640x480x24 -nolisten tcp"), QStringLiteral(TRAY_NOTICE_PROBE),
                 QStringLiteral("The scheduled backup of /data/<a href=\"http://x\">Mine</a> & co did not complete.")});
    ASSERT_TRUE(probe.waitForStarted());
    const bool noticed = waitFor([&] { return !notifications.bodies.isEmpty(); }, 60'000);
    ASSERT_TRUE(waitFor([&] { return probe.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("tray\n"));
    ASSERT_TRUE(noticed);
    // The tray's own notice: its icon registered as a StatusNotifierItem, and the notice is Qt's.
    EXPECT_EQ(watcher.items.size(), 1);
    EXPECT_EQ(notifications.summaries, QStringList{QStringLiteral("Quillstow")});
    EXPECT_EQ(notifications.bodies, QStringList{QStringLiteral("The scheduled backup of /data/&lt;a "
                                                               "href=&quot;http://x&quot;&gt;Mine&lt;/a&gt; &amp; co "
                                                               "did not complete.")});
}

} // namespace

#include "DesktopNoticesTest.moc"
