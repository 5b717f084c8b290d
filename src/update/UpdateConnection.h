#pragma once

#include "update/HostLookup.h"
#include "update/UpdateDeadlines.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>

class QIODevice;

// One TCP connection to an update server, used blocking from whatever thread makes the request: look the
// host up and connect, write CR LF lines as ASCII, read lines, read an exact number of bytes into a
// device, disconnect. Every wait is bounded by the request's deadlines (see UpdateDeadlines), counted
// from the connect, and ends at once when the cancel flag is set.
class UpdateConnection
{
public:
    // A reply line longer than this is not a line of the protocol: reading it fails at once, saying so.
    static constexpr qsizetype MaxLineLength = 65536;
    // How long hasMoreInput() waits for bytes still on their way.
    static constexpr int TrailingInputWaitMs = 100;

    UpdateConnection() = default;
    ~UpdateConnection();
    UpdateConnection(const UpdateConnection &) = delete;
    UpdateConnection &operator=(const UpdateConnection &) = delete;

    void setDeadlines(const UpdateDeadlines &deadlines) { m_deadlines = deadlines; }
    const UpdateDeadlines &deadlines() const { return m_deadlines; }
    // The system's resolver unless a test gives another.
    void setResolver(HostResolver resolver) { m_resolver = std::move(resolver); }
    // While the flag is set every wait ends at once, as a time-out would; the flag must outlive its use.
    void setCancelFlag(const std::atomic<bool> *cancelled) { m_cancelled = cancelled; }

    // A host name, an IPv4 address or an IPv6 address (also in brackets, "[::1]"); starts the request's
    // deadline. False with the reason when the host is empty, unknown, refuses or does not answer in time:
    // the system's own words ("Connection refused", "Name or service not known") or ours.
    bool connectTo(const QString &host, quint16 port, QString &error);
    bool isConnected() const { return m_socket >= 0; }
    // Drops unread input and closes with notice to the peer.
    void disconnect();

    // Characters outside ASCII, and CR or LF inside the text, are sent as "?".
    bool writeLine(const QString &text);
    // The next line without its LF and one CR before it; bytes above 127 become U+FFFD. When the peer
    // closed the connection the text received after the last LF is the last line. An empty text when no
    // line arrived: before the request's deadline, before the peer closed, or within MaxLineLength
    // bytes; readError() then says which.
    QString readLine();
    // Why the last readLine() gave no line; empty when it gave one (an empty line too).
    const QString &readError() const { return m_readError; }
    // Writes exactly count bytes of the reply into target. False with a reason when the connection is
    // lost, the bytes arrive below the minimum rate, or target does not take them all.
    bool readBytes(QIODevice &target, qint64 count, QString &error);
    // True when the peer sent more than has been read: bytes already received, or arriving within a
    // short wait. A peer that closes or stays silent has nothing more.
    bool hasMoreInput();

    static QByteArray encodeLine(const QString &text);
    static QString decodeLine(const QByteArray &bytes);

private:
    enum class Wait
    {
        Ready,
        TimedOut,
        Cancelled,
        Failed,
    };

    bool cancelled() const { return m_cancelled && m_cancelled->load(); }
    // Waits until the socket is ready for events (poll's POLLIN or POLLOUT) or the deadline passes.
    Wait waitFor(short events, const QDeadlineTimer &deadline) const;
    bool connectToAddress(const QHostAddress &address, quint16 port, const QDeadlineTimer &deadline, QString &error);
    // Moves what has arrived, at most limit bytes, into m_pending; waits for it until the deadline.
    // False when nothing came: the reason is in m_lastWait and, for the peer's close, m_peerClosed.
    bool receive(const QDeadlineTimer &deadline, qint64 limit);
    // Why the last receive() brought nothing, in words.
    QString receiveFailure() const;
    static QString overlongLine();

    UpdateDeadlines m_deadlines;
    HostResolver m_resolver = resolveWithSystem;
    const std::atomic<bool> *m_cancelled = nullptr;

    int m_socket = -1;
    bool m_peerClosed = false;
    Wait m_lastWait = Wait::Ready;
    QDeadlineTimer m_requestDeadline;
    QByteArray m_pending; // received but not yet handed out
    QString m_readError;
};
