#include "platform/ActivationSocket.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int KnockWaitMs = 500;

// A name left by a program that ended: only a socket of the user's own is ours to remove.
bool leftSocket(const QString &path, QString &failure)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        failure = QStringLiteral("\"%1\" is not a socket of this user's; the running program cannot be "
                                 "brought forward by a second start.")
                      .arg(path);
        return false;
    }
    return true;
}

bool sameUser(const QLocalSocket &peer)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

} // namespace

ActivationListener::ActivationListener(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath), m_server(new QLocalServer(this))
{
    if (leftSocket(m_path, m_failure))
        QFile::remove(m_path);
    if (!m_failure.isEmpty())
        return;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_failure = m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ActivationListener::acceptKnocks);
}

ActivationListener::~ActivationListener()
{
    // QLocalServer removes its socket file when it closes.
    m_server->close();
}

bool ActivationListener::listening() const
{
    return m_server->isListening();
}

void ActivationListener::acceptKnocks()
{
    bool knocked = false;
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        knocked = knocked || sameUser(*peer);
        peer->abort();
        peer->deleteLater();
    }
    if (knocked)
        emit activationRequested();
}

bool requestActivation(const QString &socketPath)
{
    // Plain POSIX: a second start has no event loop, and a knock is only a connection.
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address {};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A busy listener (its backlog full) gets a moment to accept; a hung one never holds the second start.
    const timeval wait {KnockWaitMs / 1000, (KnockWaitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}
