// A slow update server cannot hold a request: one deadline per request, a minimum rate for a file's
// bytes, a bounded host-name lookup.

#include "update/MinimumRateDeadline.h"
#include "update/UpdateClient.h"

#include "QtPrinters.h"
#include "RecordingHost.h"
#include "support/TempDir.h"
#include "support/UpdateServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

constexpr qint64 KiB = 1024;
constexpr int TrickleMs = 20;
// Far longer than any deadline the tests set: a client still reading at its end was held by the trickle.
constexpr qsizetype TrickleBytes = 400;

// Lets the server's thread finish its reply to the client that left; a hang guard, not a measurement.
bool waitForReplies(const UpdateServer &server, int replies)
{
    QDeadlineTimer guard(20000);
    while (server.repliesEnded() < replies && !guard.hasExpired())
        QThread::msleep(5);
    return server.repliesEnded() >= replies;
}

} // namespace

TEST(MinimumRateDeadline, FailsOnceTheLastWindowHeldTooFewBytes)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<qint64, qint64>> arrivals; // time, bytes
        qint64 deadline;
    };
    const qint64 window = 30000;
    const qint64 minimum = 64 * KiB;
    const Case cases[] = {
        {"nothing arrives", {}, 30000},
        {"a byte every ten seconds never moves it", {{10000, 1}, {20000, 1}, {29000, 1}}, 30000},
        {"just under the minimum in the first window", {{1000, minimum - 1}}, 30000},
        {"the minimum at once lasts a window from its arrival", {{1000, minimum}}, 31000},
        {"64 KiB every ten seconds", {{10000, minimum}, {20000, minimum}, {30000, minimum}}, 60000},
        {"32 KiB every ten seconds: only the last two arrivals count",
         {{10000, 32 * KiB}, {20000, 32 * KiB}, {30000, 32 * KiB}},
         50000},
        {"a burst, then a trickle", {{1000, 10 * minimum}, {20000, 1}, {25000, 1}}, 31000},
    };
    for (const Case &c : cases) {
        MinimumRateDeadline rate(0, window, minimum);
        for (const auto &[time, bytes] : c.arrivals)
            rate.received(time, bytes);
        EXPECT_EQ(rate.deadlineMs(), c.deadline) << c.what;
    }
}

// The server answers with a byte now and then: each request ends by its own deadline, not when the
// dribble stops. The server sees the client leave long before its reply would have ended.
TEST(UpdateDeadlines, ATrickleNeverExtendsARequest)
{
    struct Case
    {
        const char *what;
        QByteArray command;
        QByteArray reply; // sent a byte at a time
        QStringList lines;
        QString exception;
    };
    const QByteArray notALine(TrickleBytes, 'Y');
    const Case cases[] = {
        {"the status line",
         "GETBUILD",
         notALine,
         {QStringLiteral("No response from server: Read timed out."), QStringLiteral("Failed")}},
        // Not "no update": the build was never said.
        {"the build line",
         "GETBUILD",
         "YES\r\n" + QByteArray(TrickleBytes, '7'),
         {QStringLiteral("No build number from server: Read timed out."), QStringLiteral("Failed")}},
        {"the size line",
         "GETFILE",
         "YES\r\n" + QByteArray(TrickleBytes, '1'),
         {QStringLiteral("Failed to read f.bin filesize")}},
        {"the file's bytes",
         "GETFILE",
         "YES\r\n400\r\n" + QByteArray(TrickleBytes, 'b'),
         {QStringLiteral("Downloading f.bin..")},
         QStringLiteral("Read timed out.")},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateServer server;
        server.setReply(c.command, {}, UpdateServer::Reply::trickle(c.reply, TrickleMs));
        RecordingHost host;
        FakeClock clock;
        UpdateClient client(host, clock, QLocale::c());
        client.setServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("QuillstowUpdate"));
        client.setDeadlines({5000, 600, 300, 64 * KiB});
        QStringList seen;
        QString exception;
        if (c.command == "GETBUILD") {
            int build = -1;
            const bool retrieved = client.retrieveBuild(QStringLiteral("setup.exe"), build, false);
            seen = host.texts() +
                   QStringList{retrieved ? QStringLiteral("Build %1").arg(build) : QStringLiteral("Failed")};
        } else {
            QString local;
            EXPECT_FALSE(client.downloadFile(QStringLiteral("f.bin"), dir.path(), local, false, false, 0, &exception));
            EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
            seen = host.texts();
        }
        EXPECT_EQ(seen, c.lines);
        EXPECT_EQ(exception, c.exception);
        ASSERT_TRUE(waitForReplies(server, 1));
        EXPECT_LT(server.requests().at(0).bytesSent, c.reply.size());
    }
}

// The system's resolver may wait on a name server that never answers; the connect gives it up in time.
TEST(UpdateDeadlines, AHostNameLookupThatHangsIsGivenUp)
{
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    UpdateConnection connection;
    connection.setDeadlines({300, 1000, 1000, 64 * KiB});
    connection.setResolver([gate](const QString &, QString &error) {
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        error = QStringLiteral("too late");
        return QList<QHostAddress>();
    });
    QString error;
    EXPECT_FALSE(connection.connectTo(QStringLiteral("updates.example.invalid"), 4995, error));
    // The resolver is still waiting at its gate: connectTo did not wait for it.
    EXPECT_EQ(error, QStringLiteral("Host name lookup timed out."));
    EXPECT_FALSE(connection.isConnected());
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
}
