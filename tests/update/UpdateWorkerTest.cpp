// The update flow on a worker thread: its reports reach the host in the host's thread, the host's thread
// stays free while the flow waits on the server, and a cancel ends the flow at once.

#include "update/UpdateWorker.h"
#include "update/UpdateHostRelay.h"

#include "QtPrinters.h"
#include "RecordingHost.h"
#include "ScopedEnvironment.h"
#include "TestSigning.h"
#include "platform/FileRoutines.h"
#include "support/TempDir.h"
#include "support/UpdateServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Served as the installer and signed with the test key; its byte count appears in the completion
// line the first test expects, and running it would leave a file named installer-ran.
const QByteArray InstallerScript = "#!/bin/sh\necho ran > installer-ran\n";
// At 20 ms a byte, eight seconds of reply: far more than any test waits for.
const QByteArray Trickle(400, 'Y');

// Lets the events of this thread run until the condition holds; a hang guard, not a measurement.
bool runEventsUntil(const std::function<bool()> &condition)
{
    // Twenty seconds before giving up; the condition is checked before each round, so one that
    // already holds returns true without processing any event.
    QDeadlineTimer guard(20000);
    while (!condition()) {
        if (guard.hasExpired())
            return false;
        // Reports for the host reach it as events of this thread, so the wait must process them
        // rather than only sleep; each call handles events for at most 5 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Keeps the loop from spinning when no event is pending.
        QThread::msleep(1);
    }
    return true;
}

// Each test gets a fresh temporary data directory holding the update settings, a local update
// server with canned replies, and a signing key whose public half the settings trust.
class UpdateWorkerTest : public ::testing::Test
{
protected:
    // The settings point the client at the local server's port, with CRLF line ends, and the
    // installer's signature is made over its name, build 5 and its bytes, matching the build the
    // GETBUILD reply announces.
    UpdateWorkerTest()
    {
        data.writeFile(QStringLiteral("InternetUpdate.ini"),
                       QStringLiteral("[UpdateSettings]\r\nHost=127.0.0.1\r\nPort=%1\r\nTrustedKeys=%2\r\n")
                           .arg(server.port())
                           .arg(key.publicKeyBase64())
                           .toUtf8());
        server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", "5"}));
        server.setReply("GETFILE", "QuillstowInstall.exe", UpdateServer::Reply::file(InstallerScript));
        server.setReply(
            "GETFILE", "QuillstowInstall.exe.sig",
            UpdateServer::Reply::file(key.signRelease(QStringLiteral("QuillstowInstall.exe"), 5, InstallerScript)));
        server.setReply("GETFILE", "QuillstowInstall.txt", UpdateServer::Reply::file("What is new\r\nand fixed\r\n"));
    }

    // Starts the window's flow; ended receives whether it was cancelled.
    void startFlow(UpdateWorker &worker)
    {
        // The end callback stores the cancelled flag, so a test waits for ended to hold a value
        // and then reads it.
        ASSERT_TRUE(worker.start([](UpdateFlow &flow) { flow.checkAndInstall(); },
                                 [this](bool cancelled) { ended = cancelled; }));
    }

    // Waits with plain sleeps, not events, for the server to finish its first reply, which happens
    // once the client has gone, then reports how many bytes that reply had sent; false after
    // twenty seconds.
    bool bytesSentBeforeTheClientLeft(qint64 &sent) const
    {
        QDeadlineTimer guard(20000);
        while (server.repliesEnded() < 1 && !guard.hasExpired())
            QThread::msleep(5);
        if (server.repliesEnded() < 1)
            return false;
        sent = server.requests().at(0).bytesSent;
        return true;
    }

    TempDir home;
    // Needs home to exist already, which the declaration order guarantees, and points
    // XDG_DATA_HOME at it.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", home.path().toLocal8Bit()};
    TempDir data;
    UpdateServer server;
    SigningKey key;
    RecordingHost host;
    // Empty until the end callback runs, then holds whether the flow was cancelled.
    std::optional<bool> ended;
};

} // namespace

TEST_F(UpdateWorkerTest, TheFlowRunsElsewhereAndReportsInTheHostsThreadInOrder)
{
    // The answer to the run question is no, so the flow keeps the installer and ends with
    // InstallerSaved.
    host.answer = false; // keep the installer
    UpdateWorker worker(host, data.path(), 1);
    // Set by the job on its own thread, and read only after the end callback has run.
    QThread *jobThread = nullptr;
    ASSERT_TRUE(worker.start(
        [&](UpdateFlow &flow) {
            jobThread = QThread::currentThread();
            flow.checkAndInstall();
        },
        [this](bool cancelled) { ended = cancelled; }));
    EXPECT_FALSE(worker.start([](UpdateFlow &) {}, [](bool) {})); // one job at a time
    // The flow runs while this thread processes events, and the host's reports come in during this
    // wait.
    ASSERT_TRUE(runEventsUntil([&] { return ended.has_value(); }));

    EXPECT_FALSE(*ended);
    EXPECT_FALSE(worker.isRunning());
    EXPECT_NE(jobThread, QThread::currentThread());
    // Every host call, reports and the question alike, happened on this thread.
    EXPECT_EQ(host.threads, std::set<QThread *>{QThread::currentThread()});
    // The log runs in order: the check, the available build, the notes, the download, its size,
    // done, and the saved path.
    EXPECT_EQ(
        host.texts(),
        (QStringList{QStringLiteral("Checking updates on 127.0.0.1:%1..").arg(server.port()),
                     QStringLiteral("Update available (b5)."), QStringLiteral("Change notes downloaded."),
                     QStringLiteral("Downloading QuillstowInstall.exe.."),
                     QStringLiteral("QuillstowInstall.exe completed (") + sizeToText(InstallerScript.size()) + u')',
                     QStringLiteral("Update Downloaded."), QStringLiteral("Update saved to ") + data.path()}));
    EXPECT_EQ(host.questions, QStringList{QStringLiteral("Run QuillstowInstall.exe now?")});
    ASSERT_EQ(host.messages.size(), 2u);
    // The change notes arrive with CRLF turned into LF and the trailing line break gone.
    EXPECT_EQ(host.messages[0].second, QStringLiteral("What is new\nand fixed"));
    EXPECT_EQ(host.messages[1].second, QStringLiteral("Update saved to\n") + data.path());
    // Progress ends full, with maximum and position both at 100.
    EXPECT_EQ(host.maximum, 100);
    EXPECT_EQ(host.position, 100);
    EXPECT_EQ(worker.flow().outcome(), UpdateFlow::Outcome::InstallerSaved);

    // The next job runs as the first did.
    host = RecordingHost();
    ended.reset();
    startFlow(worker);
    ASSERT_TRUE(runEventsUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(host.texts().last(), QStringLiteral("Update saved to ") + data.path());
}

TEST_F(UpdateWorkerTest, WhileTheFlowWaitsTheHostsThreadIsFreeAndACancelEndsIt)
{
    // The build reply now dribbles out slowly, so the flow is still waiting on it whenever the
    // test looks.
    server.setReply("GETBUILD", {}, UpdateServer::Reply::trickle(Trickle, 20));
    UpdateWorker worker(host, data.path(), 1);
    startFlow(worker);
    // Ticks of a 5 ms timer in this thread; three or more while the request is outstanding show
    // that this thread's events keep running during the wait.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    timer.start(5);
    // Waits until the server has the request, the timer has ticked and the first log line has
    // reached the host.
    ASSERT_TRUE(runEventsUntil([&] { return server.requests().size() == 1 && ticks >= 3 && !host.lines.isEmpty(); }));
    EXPECT_TRUE(worker.isRunning());

    worker.cancel();
    ASSERT_TRUE(runEventsUntil([&] { return ended.has_value(); }));
    EXPECT_TRUE(*ended);
    EXPECT_EQ(worker.flow().outcome(), UpdateFlow::Outcome::Cancelled);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.questions.isEmpty());
    qint64 sent = 0;
    // Less than the whole reply sent means the client left mid-reply, so the cancel cut the wait
    // short instead of waiting it out.
    ASSERT_TRUE(bytesSentBeforeTheClientLeft(sent));
    EXPECT_LT(sent, Trickle.size());
}

TEST_F(UpdateWorkerTest, AWorkerThatGoesAwayEndsItsFlowFirst)
{
    server.setReply("GETBUILD", {}, UpdateServer::Reply::trickle(Trickle, 20));
    {
        // Destroyed at the end of this block while the flow is still waiting on the trickle.
        UpdateWorker worker(host, data.path(), 1);
        startFlow(worker);
        ASSERT_TRUE(runEventsUntil([&] { return server.requests().size() == 1; }));
    }
    EXPECT_FALSE(ended.has_value()); // its end is not told to anyone any more
    qint64 sent = 0;
    ASSERT_TRUE(bytesSentBeforeTheClientLeft(sent));
    // As in the cancel test, the client left before the reply was complete.
    EXPECT_LT(sent, Trickle.size());
}

// What a flow on another thread asks is asked in the host's thread; once cancelled, nothing more is.
TEST(UpdateHostRelay, QuestionsAreAskedInTheHostsThreadUntilCancelled)
{
    // Runs once with the flag clear and once with it set before the flow starts.
    for (const bool cancelled : {false, true}) {
        RecordingHost host;
        host.answer = true;
        std::atomic<bool> flag = cancelled;
        UpdateHostRelay relay(host, flag);
        std::optional<bool> answer;
        // A plain std::thread plays the flow's side.
        std::thread flow([&] {
            relay.addUpdateLogLine(QStringLiteral("first"), true);
            relay.showMessage(MessageHost::Kind::Information, QStringLiteral("notes"));
            answer = relay.confirm(QStringLiteral("Run it?"));
            relay.addUpdateLogLine(QStringLiteral("last"), true);
        });
        // Only the uncancelled relay needs this thread's events: the question is asked here, and
        // confirm returns the answer before the flow thread logs its last line.
        if (!cancelled) {
            EXPECT_TRUE(runEventsUntil([&] { return host.lines.size() == 2; }));
        }
        flow.join();
        // Hands over reports still pending; in the cancelled round no events ran, yet both lines
        // still reach the host.
        relay.deliverPending();
        // When cancelled, confirm returns false without asking; otherwise it returns the host's
        // true.
        EXPECT_EQ(answer, std::optional<bool>(!cancelled)) << cancelled;
        EXPECT_EQ(host.lines, (QStringList{QStringLiteral("first"), QStringLiteral("last")})) << cancelled;
        EXPECT_EQ(host.questions, cancelled ? QStringList() : QStringList{QStringLiteral("Run it?")});
        EXPECT_EQ(host.messages.size(), cancelled ? 0u : 1u);
        EXPECT_EQ(host.threads, std::set<QThread *>{QThread::currentThread()});
    }
}
