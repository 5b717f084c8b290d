#pragma once

#include <QByteArray>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A scripted update server on 127.0.0.1 (or ::1) for tests: it accepts one connection at a time, reads the three
// request lines, records them and sends the reply scripted for the command and argument. Replies can
// be hostile: wrong statuses, short files, a connection closed mid-file, or no answer at all.
class UpdateServer
{
public:
    struct Reply
    {
        QByteArray head;             // sent first, exactly as given (status and payload lines)
        QByteArray body;             // raw bytes after the head
        qint64 bodyBytesToSend = -1; // fewer than the whole body: send that many, then close mid-file
        bool holdOpen = false;       // after sending, keep the connection open until the client leaves
        int trickleMs = 0;           // above 0: the head and body go out one byte at a time, this far apart

        // Lines joined with CR LF, each one ended.
        static Reply lines(const std::vector<QByteArray> &lines);
        // "YES", the size line and the content.
        static Reply file(const QByteArray &content);
        // Accepts the request and then says nothing.
        static Reply silence();
        // Sends bytes one at a time, intervalMs apart, then keeps the connection open.
        static Reply trickle(const QByteArray &bytes, int intervalMs);
    };

    struct Request
    {
        QByteArray header;
        QByteArray command;
        QByteArray argument;
        qint64 bytesSent = -1; // of the reply, once it has ended (the client may have left before its end)
    };

    enum class Loopback
    {
        IPv4, // 127.0.0.1
        IPv6, // ::1, and only there
    };

    explicit UpdateServer(Loopback loopback = Loopback::IPv4);
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    // 0 when the server could not listen (a machine without IPv6 loopback); every connect then fails.
    quint16 port() const { return m_port; }

    // The reply to a command with this exact argument; an empty argument scripts every argument.
    void setReply(const QByteArray &command, const QByteArray &argument, const Reply &reply);
    // Requests without a scripted reply get "UCM".
    std::vector<Request> requests() const;
    int connections() const { return m_connections; }
    // How many requests have been answered to their end or until their client left.
    int repliesEnded() const { return m_repliesEnded; }

private:
    void serve();
    void handle(int client);
    bool readLine(int client, QByteArray &line);
    // Sends the bytes as the reply says, counting them into sent; false when the client left or the test ends.
    bool send(int client, const QByteArray &bytes, int trickleMs, qint64 &sent);
    // Waits up to ms for the client or the test to end; false when one did.
    bool pause(int client, int ms);
    Reply replyFor(const Request &request) const;

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_repliesEnded{0};
    mutable std::mutex m_mutex;
    std::map<std::pair<QByteArray, QByteArray>, Reply> m_replies;
    std::vector<Request> m_requests;
    std::thread m_thread;
};
