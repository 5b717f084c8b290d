/*
 * Turns a host name or address literal into addresses while bounding how long the caller waits.
 * lookUpHost takes literals directly and otherwise hands the name to a HostResolver, such as
 * resolveWithSystem, on a detached thread. Both sides hold the Lookup record through a shared_ptr,
 * so it lives until the later of them lets go. The caller waits on its condition variable in short
 * slices and checks the cancel flag and the deadline between them.
 */
#include "update/HostLookup.h"

#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// How often a wait looks whether it was cancelled.
constexpr qint64 CancelCheckMs = 50;

// Shared by the caller and the lookup's thread, which may outlive the caller's wait.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    QList<QHostAddress> addresses;
    QString error;
};

} // namespace

QList<QHostAddress> resolveWithSystem(const QString &host, QString &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // toAce turns an internationalized name into its ASCII form; when that yields nothing, the
    // name goes to getaddrinfo as UTF-8.
    const QByteArray name = QUrl::toAce(host);
    const int result =
        ::getaddrinfo(name.isEmpty() ? host.toUtf8().constData() : name.constData(), nullptr, &hints, &found);
    QList<QHostAddress> addresses;
    if (result != 0) {
        error = QString::fromLocal8Bit(::gai_strerror(result));
        return addresses;
    }
    QList<QHostAddress> ipv6;
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        const QHostAddress address(entry->ai_addr);
        // Each family is collected in its own list without duplicates, so the IPv6 list can be
        // appended after the IPv4 one.
        QList<QHostAddress> &list = entry->ai_family == AF_INET ? addresses : ipv6;
        if (!list.contains(address))
            list.append(address);
    }
    ::freeaddrinfo(found);
    addresses += ipv6;
    if (addresses.isEmpty())
        error = QStringLiteral("The host has no IPv4 or IPv6 address.");
    return addresses;
}

bool lookUpHost(const QString &host, const HostResolver &resolver, const QDeadlineTimer &deadline,
                const std::atomic<bool> *cancelled, QList<QHostAddress> &addresses, QString &error)
{
    addresses.clear();
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    // A QHostAddress built from text that is not an address is null, and that decides below
    // whether a resolver is needed.
    const QHostAddress literal(bracketed ? host.mid(1, host.size() - 2) : host);
    if (bracketed && literal.protocol() != QAbstractSocket::IPv6Protocol) {
        error = QStringLiteral("%1 is not an IPv6 address.").arg(host);
        return false;
    }
    if (!literal.isNull()) {
        addresses.append(literal);
        return true;
    }

    auto lookup = std::make_shared<Lookup>();
    // The thread holds its own copies of the resolver, the host and the shared record, so it may
    // finish after this call has returned.
    std::thread([lookup, resolver, host] {
        QString reason;
        QList<QHostAddress> found = resolver(host, reason);
        const std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(found);
        lookup->error = reason;
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    while (!lookup->done) {
        if (cancelled && cancelled->load()) {
            error = QStringLiteral("Cancelled.");
            return false;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            error = QStringLiteral("Host name lookup timed out.");
            return false;
        }
        // A deadline that never expires reports -1 and gets the full 50 ms slice; with 120 ms
        // left, the waits are 50, 50 and 20 ms.
        const qint64 slice = left < 0 ? CancelCheckMs : qMin(left, CancelCheckMs);
        lookup->finished.wait_for(lock, std::chrono::milliseconds(slice));
    }
    addresses = lookup->addresses;
    error = lookup->error;
    return !addresses.isEmpty();
}
