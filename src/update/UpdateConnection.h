#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

class QIODevice;

// One TCP connection to an update server, used blocking: connect with a time-out, write CR LF lines as
// ASCII, read lines with a time-out, read an exact number of bytes into a device, disconnect.
class UpdateConnection
{
public:
    static constexpr int DefaultConnectTimeoutMs = 15000;
    static constexpr int DefaultReadTimeoutMs = 30000;
    // A reply line longer than this is not a line of the protocol; reading it fails like a time-out.
    static constexpr qsizetype MaxLineLength = 65536;
    // How long hasMoreInput() waits for bytes still on their way.
    static constexpr int TrailingInputWaitMs = 100;

    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    int connectTimeoutMs() const { return m_connectTimeoutMs; }
    int readTimeoutMs() const { return m_readTimeoutMs; }

    // IPv4 only. False with a reason when the host is empty, unknown, refuses or does not answer in time.
    bool connectTo(const QString &host, quint16 port, QString &error);
    bool isConnected() const;
    // Drops unread input and closes with notice to the peer.
    void disconnect();

    // Characters outside ASCII, and CR or LF inside the text, are sent as "?".
    bool writeLine(const QString &text);
    // The next line without its LF and one CR before it; bytes above 127 become U+FFFD. An empty
    // text when no whole line arrives within the read time-out. When the peer closed the connection
    // the text received after the last LF is the last line.
    QString readLine();
    // Writes exactly count bytes of the reply into target. False with a reason when the connection is
    // lost, no byte arrives within the read time-out, or target does not take them all.
    bool readBytes(QIODevice &target, qint64 count, QString &error);
    // True when the peer sent more than has been read: bytes already received, or arriving within a
    // short wait. A peer that closes or stays silent has nothing more.
    bool hasMoreInput();

    static QByteArray encodeLine(const QString &text);
    static QString decodeLine(const QByteArray &bytes);

private:
    // Waits for more input; false when none arrived in time or the peer closed.
    bool waitForInput();

    QTcpSocket m_socket;
    QByteArray m_pending; // received but not yet handed out
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    int m_readTimeoutMs = DefaultReadTimeoutMs;
};
