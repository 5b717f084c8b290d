/*
 * Tests UpdateConnection against a scripted local UpdateServer. They cover line encoding and
 * decoding, reading lines until the peer closes, read deadlines, the cap on line length, connect
 * failures and IPv6 hosts. Most tests set a reply for a command, give the connection short
 * deadlines and send the request through request(). They then compare each readLine() with
 * readError(), since an empty text alone cannot tell an empty line from a failure. FullListener
 * gives a port whose connect hangs, so the connect deadline can be timed.
 */
#include "update/UpdateConnection.h"

#include "QtPrinters.h"
#include "support/UpdateServer.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Kept short so the timeout tests finish quickly; the connect-timeout test expects at least this
// minus 50 ms to pass.
constexpr int ShortTimeoutMs = 300;

UpdateDeadlines shortDeadlines()
{
    // The first three fields all get ShortTimeoutMs; the fourth is 64 * 1024 = 65536.
    return {ShortTimeoutMs, ShortTimeoutMs, ShortTimeoutMs, 64 * 1024};
}

// Connects and sends a request the way the client does, so the server sends its scripted reply.
void request(UpdateConnection &connection, const UpdateServer &server, const QString &command)
{
    QString error;
    ASSERT_TRUE(connection.connectTo(QStringLiteral("127.0.0.1"), server.port(), error)) << qPrintable(error);
    // Header, command and argument, one line each; the server records the header and the argument,
    // which ReadsLinesUpToTheCloseOfThePeer checks.
    ASSERT_TRUE(connection.writeLine(QStringLiteral("QuillstowUpdate")));
    ASSERT_TRUE(connection.writeLine(command));
    ASSERT_TRUE(connection.writeLine(QStringLiteral("arg")));
}

// A listener on 127.0.0.1 whose queue of connections is full: the kernel drops every further request to
// connect, so a connect to it waits until its deadline, as one to a host that does not answer would.
class FullListener
{
public:
    FullListener()
    {
        // On any failure below, m_port stays 0, which the test rejects with ASSERT_NE.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port is zero from value-initialisation, so the kernel picks a free port and
        // getsockname reads it back into address.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // A queue of length 0 holds one connection that is never accepted.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Stored before connecting so the destructor closes it whether or not the connect
        // succeeds.
        m_fillers.push_back(filler);
        // The port is published only once the filler has taken the one queue slot; otherwise a
        // later connect might not hang.
        if (::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~FullListener()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    // Closed in the destructor after the fillers.
    int m_listener = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace

TEST(UpdateConnection, LinesAreAsciiWithCrLf)
{
    struct Case
    {
        QString text;
        QByteArray wire;
    };
    // Each non-ASCII character becomes one '?', and so do CR and LF inside the text. The empty
    // text gives just CRLF.
    const Case cases[] = {
        {QStringLiteral("GETFILE"), "GETFILE\r\n"},
        {QString(), "\r\n"},
        {QStringLiteral("B\u00fccher\u20ac.exe"), "B?cher?.exe\r\n"},
        {QStringLiteral("a\r\nGETFILE"), "a??GETFILE\r\n"}, // cannot smuggle a second request line
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateConnection::encodeLine(c.text), c.wire) << qPrintable(c.text);
    // A lone 0xE9 is not valid text, so it decodes to U+FFFD.
    EXPECT_EQ(UpdateConnection::decodeLine("caf\xe9 ok"), QStringLiteral("caf\ufffd ok"));
}

TEST(UpdateConnection, ReadsLinesUpToTheCloseOfThePeer)
{
    UpdateServer server;
    // CRLF, bare LF, a 0xFF byte, an empty line, CR CR LF and an unterminated tail; then the
    // server closes.
    server.setReply("LINES", {}, {"YES\r\nbare lf\nhigh \xff byte\r\n\r\ndouble cr\r\r\nno line end", {}, -1, false});
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    request(connection, server, QStringLiteral("LINES"));
    // A bare LF also ends a line, and only the CR right before LF is dropped, so "double cr\r\r\n"
    // keeps one CR. The tail comes back once the peer closes.
    const QStringList expected = {
        QStringLiteral("YES"),         QStringLiteral("bare lf"),    QStringLiteral("high \ufffd byte"), QString(),
        QStringLiteral("double cr\r"), QStringLiteral("no line end")};
    for (const QString &line : expected) {
        EXPECT_EQ(connection.readLine(), line);
        EXPECT_EQ(connection.readError(), QString()) << qPrintable(line);
    }
    // Nothing more: an empty text, and the reason why.
    EXPECT_EQ(connection.readLine(), QString());
    EXPECT_EQ(connection.readError(), QStringLiteral("Connection closed by the update server."));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header, QByteArray("QuillstowUpdate"));
    EXPECT_EQ(server.requests()[0].argument, QByteArray("arg"));
}

TEST(UpdateConnection, SilenceGivesAnEmptyLineAfterTheDeadline)
{
    UpdateServer server;
    UpdateServer::Reply partial = UpdateServer::Reply::silence();
    // "YE" has no line end, so readLine waits out the read deadline and returns nothing of it.
    partial.head = "YE"; // half a line, then nothing
    server.setReply("SILENT", {}, partial);
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    request(connection, server, QStringLiteral("SILENT"));
    EXPECT_EQ(connection.readLine(), QString());
    EXPECT_EQ(connection.readError(), QStringLiteral("Read timed out."));

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString error;
    // readBytes reports the same timeout through its error argument.
    EXPECT_FALSE(connection.readBytes(sink, 10, error));
    EXPECT_EQ(error, QStringLiteral("Read timed out."));
}

TEST(UpdateConnection, AnEndlessLineIsRefusedWithoutWaiting)
{
    UpdateServer server;
    UpdateServer::Reply flood = UpdateServer::Reply::silence();
    // Ten bytes past the cap and no line end, then silence.
    flood.head = QByteArray(UpdateConnection::MaxLineLength + 10, 'a');
    server.setReply("FLOOD", {}, flood);
    UpdateConnection connection;
    // Deadlines of 20 s make the 10 s bound below prove the refusal came from the length cap, not
    // a timeout.
    connection.setDeadlines({20000, 20000, 20000, 64 * 1024});
    request(connection, server, QStringLiteral("FLOOD"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(connection.readLine(), QString());
    EXPECT_EQ(connection.readError(), QStringLiteral("Reply line longer than 65536 bytes."));
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(UpdateConnection, ALineEndsAtMaxLineLengthWhateverArrivesWithIt)
{
    constexpr qsizetype Max = UpdateConnection::MaxLineLength;
    const struct
    {
        QByteArray reply; // then the server closes
        bool whole;
    } cases[] = {
        {QByteArray(Max, 'a') + "\r\nnext\r\n", true},
        {QByteArray(Max, 'a') + "\nnext\r\n", true},
        {QByteArray(Max, 'a'), true}, // the last line, ended by the close
        {QByteArray(Max + 1, 'a') + "\r\nnext\r\n", false},
        {QByteArray(Max + 1, 'a'), false},
        {QByteArray(Max + 200, 'a') + "\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.size());
        UpdateServer server;
        server.setReply("LONG", {}, {c.reply, {}, -1, false});
        UpdateConnection connection;
        connection.setDeadlines(shortDeadlines());
        request(connection, server, QStringLiteral("LONG"));
        const QString line = connection.readLine();
        if (c.whole) {
            EXPECT_EQ(line, QString(Max, u'a'));
            EXPECT_EQ(connection.readError(), QString());
        } else {
            EXPECT_EQ(line, QString());
            EXPECT_EQ(connection.readError(), QStringLiteral("Reply line longer than 65536 bytes."));
        }
    }
}

TEST(UpdateConnection, ConnectFailuresAreReported)
{
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    QString error;
    // An empty host fails; only a nonempty reason is required.
    EXPECT_FALSE(connection.connectTo(QString(), 4995, error));
    EXPECT_FALSE(error.isEmpty());

    quint16 closedPort = 0;
    {
        // The server closes at the end of this block, so a connect to its port should be refused.
        UpdateServer gone; // a port that was just free and is closed again
        closedPort = gone.port();
    }
    error.clear();
    EXPECT_FALSE(connection.connectTo(QStringLiteral("127.0.0.1"), closedPort, error));
    EXPECT_EQ(error, QStringLiteral("Connection refused"));
    EXPECT_FALSE(connection.isConnected());

    FullListener unanswered;
    ASSERT_NE(unanswered.port(), 0);
    error.clear();
    QElapsedTimer timer;
    timer.start();
    // The full queue makes this connect wait until the deadline, so it must take at least 300 - 50
    // = 250 ms.
    EXPECT_FALSE(connection.connectTo(QStringLiteral("127.0.0.1"), unanswered.port(), error));
    EXPECT_EQ(error, QStringLiteral("Connection timed out"));
    EXPECT_GE(timer.elapsed(), ShortTimeoutMs - 50);
    EXPECT_FALSE(connection.isConnected());

    // The resolver's own reason for a name it does not know.
    connection.setResolver([](const QString &, QString &reason) {
        reason = QStringLiteral("Name or service not known");
        return QList<QHostAddress>();
    });
    error.clear();
    EXPECT_FALSE(connection.connectTo(QStringLiteral("updates.example.invalid"), 4995, error));
    EXPECT_EQ(error, QStringLiteral("Name or service not known"));

    // Brackets hold an IPv6 address, nothing else.
    error.clear();
    // Brackets around an IPv4 address are refused with this message.
    EXPECT_FALSE(connection.connectTo(QStringLiteral("[127.0.0.1]"), closedPort, error));
    EXPECT_EQ(error, QStringLiteral("[127.0.0.1] is not an IPv6 address."));
}

// An IPv6 server: its address as it is, in brackets, or the address a name resolves to.
TEST(UpdateConnection, ConnectsOverIPv6)
{
    UpdateServer server(UpdateServer::Loopback::IPv6);
    // Port 0 means the server could not listen on ::1.
    if (server.port() == 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to serve on";
    server.setReply("PING", {}, UpdateServer::Reply::lines({"YES"}));
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    connection.setResolver(
        [](const QString &, QString &) { return QList<QHostAddress>{QHostAddress(QStringLiteral("::1"))}; });
    // Literal, bracketed and full forms of ::1, and a name that the stub resolver maps to ::1. The
    // same connection is reused after each disconnect, so the server should record four requests.
    for (const QString &host : {QStringLiteral("::1"), QStringLiteral("[::1]"), QStringLiteral("0:0:0:0:0:0:0:1"),
                                QStringLiteral("updates.example")}) {
        SCOPED_TRACE(host.toStdString());
        QString error;
        ASSERT_TRUE(connection.connectTo(host, server.port(), error)) << qPrintable(error);
        ASSERT_TRUE(connection.writeLine(QStringLiteral("QuillstowUpdate")));
        ASSERT_TRUE(connection.writeLine(QStringLiteral("PING")));
        ASSERT_TRUE(connection.writeLine(QStringLiteral("arg")));
        EXPECT_EQ(connection.readLine(), QStringLiteral("YES"));
        connection.disconnect();
    }
    EXPECT_EQ(server.requests().size(), 4u);
}
