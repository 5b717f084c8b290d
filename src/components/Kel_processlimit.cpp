#include "components/Kel_processlimit.h"

#include "components/XdgFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TKel_processlimit::TKel_processlimit(QObject *parent) : QObject(parent), m_lockFolder(xdgRuntimeDir()) {}

TKel_processlimit::~TKel_processlimit()
{
    // Closing the descriptor releases the lock. The file stays: removing it could race with a
    // starting program that has already opened it.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString TKel_processlimit::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

QString TKel_processlimit::lockFilePath() const
{
    return QDir(m_lockFolder).filePath(m_instance + QStringLiteral(".lock"));
}

void TKel_processlimit::loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_exists = !takeName();
    if (m_exists)
        emit OnExists(this);
}

bool TKel_processlimit::takeName()
{
    // A name that would point outside the lock folder cannot be held; that counts as taken.
    if (m_instance.isEmpty() || m_instance.contains(u'/'))
        return false;
    QDir().mkpath(m_lockFolder);
    const QByteArray path = QFile::encodeName(lockFilePath());
    // No symbolic links: in a shared temporary folder another user could plant one.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}
