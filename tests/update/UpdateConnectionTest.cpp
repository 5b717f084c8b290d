#include "update/UpdateConnection.h"

#include "QtPrinters.h"
#include "support/UpdateServer.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

constexpr int ShortTimeoutMs = 300;

UpdateDeadlines shortDeadlines()
{
    return {ShortTimeoutMs, ShortTimeoutMs, ShortTimeoutMs, 64 * 1024};
}

// Connects and sends a request the way the client does, so the server sends its scripted reply.
void request(UpdateConnection &connection, const UpdateServer &server, const QString &command)
{
    QString error;
    ASSERT_TRUE(connection.connectTo(QStringLiteral("127.0.0.1"), server.port(), error)) << qPrintable(error);
    ASSERT_TRUE(connection.writeLine(QStringLiteral("QuillstowUpdate")));
    ASSERT_TRUE(connection.writeLine(command));
    ASSERT_TRUE(connection.writeLine(QStringLiteral("arg")));
}

} // namespace

TEST(UpdateConnection, LinesAreAsciiWithCrLf)
{
    struct Case
    {
        QString text;
        QByteArray wire;
    };
    const Case cases[] = {
        {QStringLiteral("GETFILE"), "GETFILE\r\n"},
        {QString(), "\r\n"},
        {QStringLiteral("B\u00fccher\u20ac.exe"), "B?cher?.exe\r\n"},
        {QStringLiteral("a\r\nGETFILE"), "a??GETFILE\r\n"}, // cannot smuggle a second request line
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateConnection::encodeLine(c.text), c.wire) << qPrintable(c.text);
    EXPECT_EQ(UpdateConnection::decodeLine("caf\xe9 ok"), QStringLiteral("caf\ufffd ok"));
}

TEST(UpdateConnection, ReadsLinesUpToTheCloseOfThePeer)
{
    UpdateServer server;
    server.setReply("LINES", {}, {"YES\r\nbare lf\nhigh \xff byte\r\n\r\ndouble cr\r\r\nno line end", {}, -1, false});
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    request(connection, server, QStringLiteral("LINES"));
    const QStringList expected = {QStringLiteral("YES"),
                                  QStringLiteral("bare lf"),
                                  QStringLiteral("high \ufffd byte"),
                                  QString(),
                                  QStringLiteral("double cr\r"),
                                  QStringLiteral("no line end"),
                                  QString()};
    for (const QString &line : expected)
        EXPECT_EQ(connection.readLine(), line);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header, QByteArray("QuillstowUpdate"));
    EXPECT_EQ(server.requests()[0].argument, QByteArray("arg"));
}

TEST(UpdateConnection, SilenceGivesAnEmptyLineAfterTheDeadline)
{
    UpdateServer server;
    UpdateServer::Reply partial = UpdateServer::Reply::silence();
    partial.head = "YE"; // half a line, then nothing
    server.setReply("SILENT", {}, partial);
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    request(connection, server, QStringLiteral("SILENT"));
    EXPECT_EQ(connection.readLine(), QString());

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString error;
    EXPECT_FALSE(connection.readBytes(sink, 10, error));
    EXPECT_EQ(error, QStringLiteral("Read timed out."));
}

TEST(UpdateConnection, AnEndlessLineIsRefusedWithoutWaiting)
{
    UpdateServer server;
    UpdateServer::Reply flood = UpdateServer::Reply::silence();
    flood.head = QByteArray(UpdateConnection::MaxLineLength + 10, 'a');
    server.setReply("FLOOD", {}, flood);
    UpdateConnection connection;
    connection.setDeadlines({20000, 20000, 20000, 64 * 1024});
    request(connection, server, QStringLiteral("FLOOD"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(connection.readLine(), QString());
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(UpdateConnection, ConnectFailuresAreReported)
{
    UpdateConnection connection;
    connection.setDeadlines(shortDeadlines());
    QString error;
    EXPECT_FALSE(connection.connectTo(QString(), 4995, error));
    EXPECT_FALSE(error.isEmpty());

    quint16 closedPort = 0;
    {
        UpdateServer gone; // a port that was just free and is closed again
        closedPort = gone.port();
    }
    error.clear();
    EXPECT_FALSE(connection.connectTo(QStringLiteral("127.0.0.1"), closedPort, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(connection.isConnected());
}
