#pragma once

// The update server's host turned into addresses within a time limit. The system's resolver cannot be
// interrupted, so a lookup runs on a thread of its own; one that takes too long is left to end there while
// the caller goes on.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// Blocks until it knows the host's addresses; empty with a reason when there are none.
using HostResolver = std::function<QList<QHostAddress>(const QString &host, QString &error)>;

// The system's resolver (getaddrinfo): the IPv4 addresses first, as a client that knew no other tried
// them, then the IPv6 ones.
QList<QHostAddress> resolveWithSystem(const QString &host, QString &error);

// An IPv4 or IPv6 address written as one is taken as it is; an IPv6 address may stand in brackets, as
// in a URL ("[::1]"). Otherwise the resolver runs until the deadline passes or cancelled is set; false
// with a reason then, and when it finds nothing.
bool lookUpHost(const QString &host, const HostResolver &resolver, const QDeadlineTimer &deadline,
                const std::atomic<bool> *cancelled, QList<QHostAddress> &addresses, QString &error);
