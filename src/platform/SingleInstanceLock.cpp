#include "platform/SingleInstanceLock.h"

#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(QObject *parent) : QObject(parent), m_lockFolder(xdgRuntimeDir()) {}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing the descriptor releases the lock. The file stays: removing it could race with a
    // starting program that has already opened it.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstanceLock::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

QString SingleInstanceLock::lockFilePath() const
{
    return QDir(m_lockFolder).filePath(lockFileName(m_instance));
}

QString SingleInstanceLock::lockFileName(const QString &instance)
{
    return instance + QStringLiteral(".lock");
}

void SingleInstanceLock::loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_exists = !takeName();
    if (m_exists)
        emit onExists(this);
}

void SingleInstanceLock::setFailure(int error)
{
    // O_NOFOLLOW reports a link as a loop; say what it is.
    const QString reason =
        error == ELOOP ? QStringLiteral("it is a symbolic link") : QString::fromLocal8Bit(std::strerror(error));
    m_failure = QStringLiteral("The lock file \"%1\" cannot be used: %2.").arg(lockFilePath(), reason);
}

bool SingleInstanceLock::takeName()
{
    // A name that would point outside the lock folder cannot be held; that counts as taken.
    if (m_instance.isEmpty() || m_instance.contains(u'/')) {
        m_failure = QStringLiteral("The instance name \"%1\" cannot name a lock file.").arg(m_instance);
        return false;
    }
    QDir().mkpath(m_lockFolder);
    const QByteArray path = QFile::encodeName(lockFilePath());
    // No symbolic links: in a shared temporary folder another user could plant one.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setFailure(errno);
        return false;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno != EWOULDBLOCK)
            setFailure(errno);
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}
