// The notices of failed scheduled runs where the desktop has no tray: desktop notifications over D-Bus,
// sent to a notification server of the test's own on a private session bus.

#include "windows/DesktopNotices.h"
#include "support/QStringPrinter.h"
#include "widgets/TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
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

} // namespace

#include "DesktopNoticesTest.moc"
