#pragma once

// The update server's host name turned into IPv4 addresses within a time limit. The system's resolver
// cannot be interrupted, so a lookup runs on a thread of its own; one that takes too long is left to end
// there while the caller goes on.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// Blocks until it knows the host's IPv4 addresses; empty with a reason when there are none.
using HostResolver = std::function<QList<QHostAddress>(const QString &host, QString &error)>;

// The system's resolver (getaddrinfo), IPv4 only.
QList<QHostAddress> resolveWithSystem(const QString &host, QString &error);

// An address written as one is taken as it is. Otherwise the resolver runs until the deadline passes or
// cancelled is set; false with a reason then, and when it finds nothing.
bool lookUpHost(const QString &host, const HostResolver &resolver, const QDeadlineTimer &deadline,
                const std::atomic<bool> *cancelled, QList<QHostAddress> &addresses, QString &error);
