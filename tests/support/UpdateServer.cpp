/*
 * A loopback TCP server on one background thread. The constructor binds a free port and starts
 * serve(), which accepts one client at a time and passes it to handle(). handle() reads three
 * lines, records the request under m_mutex, looks up the scripted reply and sends it, whole or
 * byte by byte, then closes or holds the connection. Every wait polls the client together with the
 * read end of m_wake, so the destructor's single byte ends any wait and the thread can be joined.
 */
#include "support/UpdateServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int RequestLineTimeoutMs = 10000;
// Lines of up to 4096 bytes are accepted; a 4097th byte before the newline drops the connection
// without recording the request.
constexpr qsizetype MaxRequestLine = 4096;

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of SIGPIPE, and EINTR retries.
bool sendAll(int socket, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

UpdateServer::Reply UpdateServer::Reply::lines(const std::vector<QByteArray> &lines)
{
    Reply reply;
    for (const QByteArray &line : lines)
        reply.head += line + "\r\n";
    return reply;
}

UpdateServer::Reply UpdateServer::Reply::file(const QByteArray &content)
{
    // For content "abc" the head is "YES\r\n3\r\n", and the three bytes follow it as the body.
    Reply reply = lines({"YES", QByteArray::number(content.size())});
    reply.body = content;
    return reply;
}

UpdateServer::Reply UpdateServer::Reply::silence()
{
    Reply reply;
    reply.holdOpen = true;
    return reply;
}

UpdateServer::Reply UpdateServer::Reply::trickle(const QByteArray &bytes, int intervalMs)
{
    Reply reply;
    reply.head = bytes;
    reply.trickleMs = intervalMs;
    reply.holdOpen = true;
    return reply;
}

UpdateServer::UpdateServer(Loopback loopback)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (loopback == Loopback::IPv4) {
        auto &ipv4 = reinterpret_cast<sockaddr_in &>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(ipv4);
    } else {
        auto &ipv6 = reinterpret_cast<sockaddr_in6 &>(address);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = in6addr_loopback;
        length = sizeof(ipv6);
    }
    m_listener = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname reads
    // back. IPV6_V6ONLY keeps the IPv6 server off IPv4.
    if (m_listener < 0 ||
        (loopback == Loopback::IPv6 && ::setsockopt(m_listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on)) != 0) ||
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        return; // port() stays 0 and every connect fails
    }
    m_port = ntohs(loopback == Loopback::IPv4 ? reinterpret_cast<sockaddr_in &>(address).sin_port
                                              : reinterpret_cast<sockaddr_in6 &>(address).sin6_port);
    // Started last, once the listener and the wake pipe that serve() polls exist.
    m_thread = std::thread([this] { serve(); });
}

UpdateServer::~UpdateServer()
{
    // The flag stops the loop between clients; the byte written to the pipe wakes any poll in
    // serve(), readLine() or pause().
    m_stopping = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void UpdateServer::setReply(const QByteArray &command, const QByteArray &argument, const Reply &reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[{command, argument}] = reply;
}

std::vector<UpdateServer::Request> UpdateServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

UpdateServer::Reply UpdateServer::replyFor(const Request &request) const
{
    std::lock_guard lock(m_mutex);
    // An exact (command, argument) entry wins over the command's empty-argument entry; with
    // neither, the reply is the single line UCM.
    auto found = m_replies.find({request.command, request.argument});
    if (found == m_replies.end())
        found = m_replies.find({request.command, QByteArray()});
    return found != m_replies.end() ? found->second : Reply::lines({"UCM"});
}

void UpdateServer::serve()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Any event on the wake pipe ends the thread, even while a client is waiting to be
        // accepted.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_connections;
        // Handled inline, so a second client waits in the listen backlog until this one is closed.
        handle(client);
        ::close(client);
    }
}

bool UpdateServer::readLine(int client, QByteArray &line)
{
    line.clear();
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, RequestLineTimeoutMs) <= 0 || fds[1].revents != 0)
            return false;
        char byte = 0;
        // Reads one byte at a time so nothing past the third line is consumed; a closed connection
        // (0) or an error fails the read.
        if (::recv(client, &byte, 1, 0) != 1)
            return false;
        if (byte == '\n') {
            if (line.endsWith('\r'))
                line.chop(1);
            return true;
        }
        if (line.size() >= MaxRequestLine)
            return false;
        line += byte;
    }
}

bool UpdateServer::pause(int client, int ms)
{
    pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, ms);
    if (ready < 0)
        return errno == EINTR;
    if (fds[1].revents != 0)
        return false;
    // recv returns 0 when the client closed, which ends the pause; a byte of extra data is dropped
    // and the wait counts as uneventful.
    if (fds[0].revents != 0) {
        // The client's request is read; anything more readable is its leaving.
        char byte = 0;
        return ::recv(client, &byte, 1, MSG_DONTWAIT) > 0;
    }
    return true;
}

bool UpdateServer::send(int client, const QByteArray &bytes, int trickleMs, qint64 &sent)
{
    if (trickleMs <= 0) {
        if (!sendAll(client, bytes.constData(), bytes.size()))
            return false;
        sent += bytes.size();
        return true;
    }
    // Each byte is preceded by a pause: with trickleMs 50, a 10-byte head takes about half a
    // second before the body starts.
    for (const char byte : bytes) {
        if (!pause(client, trickleMs) || !sendAll(client, &byte, 1))
            return false;
        ++sent;
    }
    return true;
}

void UpdateServer::handle(int client)
{
    Request request;
    if (!readLine(client, request.header) || !readLine(client, request.command) ||
        !readLine(client, request.argument)) {
        return;
    }
    std::size_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        index = m_requests.size();
        m_requests.push_back(request);
    }
    qint64 sent = 0;
    const auto ended = [&] {
        {
            std::lock_guard lock(m_mutex);
            m_requests[index].bytesSent = sent;
        }
        ++m_repliesEnded;
    };
    const Reply reply = replyFor(request);
    // bodyBytesToSend 3 on a 10-byte body sends 3 bytes; a value above the body's size is capped
    // at the whole body.
    const qint64 bodyBytes =
        reply.bodyBytesToSend >= 0 ? qMin<qint64>(reply.bodyBytesToSend, reply.body.size()) : reply.body.size();
    if (!send(client, reply.head, reply.trickleMs, sent) ||
        !send(client, reply.body.left(bodyBytes), reply.trickleMs, sent)) {
        ended();
        return;
    }
    if (!reply.holdOpen) {
        ended();
        // Closing while the client's own last bytes are unread would reset the connection and could
        // drop the reply; finish sending first and let the client close.
        ::shutdown(client, SHUT_WR);
        return;
    }
    // Say nothing more until the client leaves or the test ends.
    while (pause(client, -1)) {
    }
    // Reached when the client closes or the destructor wakes the pipe; only then does repliesEnded
    // count this reply.
    ended();
}
