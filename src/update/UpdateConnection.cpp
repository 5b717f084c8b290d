/*
 * Carries out the blocking connection on non-blocking POSIX sockets, with every wait done by poll
 * in slices short enough to notice the cancel flag. connectTo resolves the host and tries its
 * addresses in turn under one connect deadline, and it starts the request deadline that bounds
 * writeLine and readLine. Received bytes collect in m_pending, which readLine splits at LF and
 * which readBytes empties before it reads the socket again. This shared buffer keeps file bytes
 * that arrived with the size line. disconnect clears that buffer, so a new request never sees
 * leftovers from the last one.
 */
#include "update/UpdateConnection.h"

#include "update/MinimumRateDeadline.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The most bytes one receive() asks for, also the step by which readLine's buffer grows.
constexpr qint64 ChunkSize = 64 * 1024;
// How often a wait looks whether it was cancelled.
constexpr qint64 CancelCheckMs = 50;
// Unread input turns the close into a reset; this much is read away first.
constexpr int DrainReadsBeforeClose = 16;

qint64 nowMs()
{
    // Milliseconds on the monotonic clock that QDeadlineTimer uses, so readBytes can feed its
    // values back through setDeadline.
    return QDeadlineTimer::current().deadline();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The socket address of an IPv4 or IPv6 address; a link-local IPv6 address keeps its interface.
socklen_t socketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage)
{
    // Zeroed so that the fields not set below (padding, IPv6 flow info, scope) are zero.
    storage = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto &ipv4 = reinterpret_cast<sockaddr_in &>(storage);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        ipv4.sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    auto &ipv6 = reinterpret_cast<sockaddr_in6 &>(storage);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&ipv6.sin6_addr, bytes.c, sizeof(bytes.c));
    const QString scope = address.scopeId();
    if (!scope.isEmpty()) {
        bool numeric = false;
        const uint index = scope.toUInt(&numeric);
        // The scope is either an index such as "2" or an interface name; if_nametoindex gives 0
        // for an unknown name, which leaves the address without a scope.
        ipv6.sin6_scope_id = numeric ? index : ::if_nametoindex(scope.toLocal8Bit().constData());
    }
    return sizeof(sockaddr_in6);
}

} // namespace

UpdateConnection::~UpdateConnection()
{
    disconnect();
}

UpdateConnection::Wait UpdateConnection::waitFor(short events, const QDeadlineTimer &deadline) const
{
    for (;;) {
        if (cancelled())
            return Wait::Cancelled;
        const qint64 left = deadline.remainingTime();
        // remainingTime() is 0 once the deadline has passed and -1 for a deadline that never
        // passes, which then waits in 50 ms slices until cancelled.
        if (left == 0)
            return Wait::TimedOut;
        pollfd descriptor{m_socket, events, 0};
        // With 120 ms left, the loop polls for 50, then 50, then 20 ms, looking at the cancel flag
        // before each slice.
        const int ready = ::poll(&descriptor, 1, int(left < 0 ? CancelCheckMs : qMin(left, CancelCheckMs)));
        // An error or hang-up counts as ready: the call that follows says which.
        if (ready > 0)
            return Wait::Ready;
        // A signal only interrupts the poll, so the loop waits again.
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

bool UpdateConnection::connectTo(const QString &host, quint16 port, QString &error)
{
    // Closes any earlier socket and drops its unread bytes before the new request starts.
    disconnect();
    if (host.isEmpty()) {
        error = QStringLiteral("No update server is set.");
        return false;
    }
    m_requestDeadline = QDeadlineTimer(m_deadlines.requestMs);
    // With the defaults this is min(15000, 30000) = 15000 ms, shared by the lookup and every
    // address tried.
    const QDeadlineTimer deadline(qMin(m_deadlines.connectMs, m_deadlines.requestMs));
    QList<QHostAddress> addresses;
    if (!lookUpHost(host, m_resolver, deadline, m_cancelled, addresses, error))
        return false;
    for (const QHostAddress &address : std::as_const(addresses)) {
        if (connectToAddress(address, port, deadline, error))
            return true;
        // error keeps the reason of the last address that was tried.
        if (cancelled() || deadline.hasExpired())
            break;
    }
    return false;
}

bool UpdateConnection::connectToAddress(const QHostAddress &address, quint16 port, const QDeadlineTimer &deadline,
                                        QString &error)
{
    sockaddr_storage storage;
    const socklen_t addressLength = socketAddress(address, port, storage);
    // Non-blocking, so connect returns EINPROGRESS and the wait below bounds it by the deadline.
    m_socket = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0) {
        error = systemError(errno);
        return false;
    }
    int result = ::connect(m_socket, reinterpret_cast<const sockaddr *>(&storage), addressLength);
    if (result != 0 && errno == EINPROGRESS) {
        switch (waitFor(POLLOUT, deadline)) {
        case Wait::Ready: {
            int pending = 0;
            socklen_t length = sizeof(pending);
            if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
                break;
            // SO_ERROR holds the outcome of the pending connect; copying it into errno makes it
            // the reason reported below.
            result = pending == 0 ? 0 : -1;
            errno = pending;
            break;
        }
        case Wait::TimedOut:
            errno = ETIMEDOUT;
            break;
        case Wait::Cancelled:
            errno = ECANCELED;
            break;
        case Wait::Failed:
            break;
        }
    }
    if (result != 0) {
        error = systemError(errno);
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    return true;
}

void UpdateConnection::disconnect()
{
    m_pending.clear();
    m_peerClosed = false;
    if (m_socket < 0)
        return;
    char buffer[4096];
    // At most 16 reads of 4096 bytes, none of which waits; the loop also stops at the first read
    // that gets nothing.
    for (int i = 0; i<DrainReadsBeforeClose && ::recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT)> 0; ++i) {
    }
    ::close(m_socket);
    m_socket = -1;
}

QByteArray UpdateConnection::encodeLine(const QString &text)
{
    QByteArray bytes;
    // Every character becomes exactly one byte, and CR LF adds two.
    bytes.reserve(text.size() + 2);
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // CR or LF inside the text would split it into two request lines.
        bytes += (unit < 128 && unit != u'\r' && unit != u'\n') ? static_cast<char>(unit) : '?';
    }
    bytes += "\r\n";
    return bytes;
}

QString UpdateConnection::decodeLine(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // Each byte counts on its own: "é" sent as the two bytes C3 A9 reads as two U+FFFD.
        text += value < 128 ? QChar(value) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

bool UpdateConnection::writeLine(const QString &text)
{
    if (!isConnected())
        return false;
    const QByteArray bytes = encodeLine(text);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // The wait is bounded by the request deadline; a time-out, a cancel or a poll failure ends
        // the write as failed.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(POLLOUT, m_requestDeadline) == Wait::Ready)
            continue;
        return false;
    }
    return true;
}

bool UpdateConnection::receive(const QDeadlineTimer &deadline, qint64 limit)
{
    // After the peer has closed, no further recv is tried; the reason stays Failed.
    if (m_socket < 0 || m_peerClosed) {
        m_lastWait = Wait::Failed;
        return false;
    }
    const qsizetype before = m_pending.size();
    // The limit keeps readBytes from taking bytes past the file: with 10 bytes remaining, only 10
    // are asked for.
    m_pending.resize(before + qsizetype(qMin(limit, ChunkSize)));
    for (;;) {
        const ssize_t got = ::recv(m_socket, m_pending.data() + before, size_t(m_pending.size() - before), 0);
        if (got > 0) {
            m_pending.resize(before + got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_lastWait = waitFor(POLLIN, deadline);
            if (m_lastWait == Wait::Ready)
                continue;
        } else {
            // The peer closed (or reset) the connection: what it sent before still counts.
            m_peerClosed = true;
            m_lastWait = Wait::Failed;
        }
        // The buffer returns to its earlier size, so m_pending holds only bytes that were really
        // received.
        m_pending.resize(before);
        return false;
    }
}

QString UpdateConnection::receiveFailure() const
{
    switch (m_lastWait) {
    case Wait::TimedOut:
        return QStringLiteral("Read timed out.");
    case Wait::Cancelled:
        return QStringLiteral("Cancelled.");
    case Wait::Ready:
    case Wait::Failed:
        break;
    }
    return QStringLiteral("Connection closed by the update server.");
}

QString UpdateConnection::readLine()
{
    m_readError.clear();
    const auto lineOf = [this](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The length is checked after the CR is dropped, so 65536 bytes followed by CR LF still
        // count as a line.
        if (line.size() <= MaxLineLength)
            return decodeLine(line);
        m_readError = overlongLine();
        return QString();
    };
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            return lineOf(line);
        }
        // Too long already, whatever its end: the rest is not waited for.
        if (m_pending.size() > MaxLineLength + 1) {
            m_readError = overlongLine();
            return QString();
        }
        if (!receive(m_requestDeadline, ChunkSize)) {
            // Without a close, or when the peer closed with nothing left, no line came.
            if (!m_peerClosed || m_pending.isEmpty()) {
                m_readError = receiveFailure();
                return QString();
            }
            QByteArray last;
            // The swap empties m_pending, so the next readLine finds nothing, and its receive
            // fails at once as closed.
            last.swap(m_pending);
            return lineOf(last);
        }
    }
}

QString UpdateConnection::overlongLine()
{
    return QStringLiteral("Reply line longer than %1 bytes.").arg(MaxLineLength);
}

bool UpdateConnection::readBytes(QIODevice &target, qint64 count, QString &error)
{
    // The rate counts from the start of each file; each chunk received moves its deadline forward.
    MinimumRateDeadline rate(nowMs(), m_deadlines.rateWindowMs, m_deadlines.minimumBytes);
    qint64 remaining = count;
    while (remaining > 0) {
        // Bytes that arrived together with the reply lines come first.
        if (m_pending.isEmpty()) {
            QDeadlineTimer deadline;
            deadline.setDeadline(rate.deadlineMs());
            // Passing remaining as the limit leaves any bytes after the file unread, for
            // hasMoreInput to find.
            if (!receive(deadline, remaining)) {
                error = receiveFailure();
                return false;
            }
        }
        const qint64 take = qMin<qint64>(remaining, m_pending.size());
        if (target.write(m_pending.constData(), take) != take) {
            error = target.errorString();
            return false;
        }
        m_pending.remove(0, take);
        remaining -= take;
        rate.received(nowMs(), take);
    }
    return true;
}

bool UpdateConnection::hasMoreInput()
{
    if (!m_pending.isEmpty())
        return true;
    // One byte is enough to answer. It stays in m_pending, so another call answers true without
    // waiting.
    return receive(QDeadlineTimer(TrailingInputWaitMs), 1);
}
