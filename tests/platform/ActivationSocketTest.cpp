/*
 * Tests the single-instance knock over a Unix socket in a temporary folder. An ActivationListener
 * binds the path and emits activationRequested when requestActivation connects. The cases check
 * the socket's mode, its removal when the listener goes away, the replacement of a stale socket,
 * that a regular file at the path is left alone, and that another user cannot knock. Knocks counts
 * emissions by running the event loop.
 */
#include "platform/ActivationSocket.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Counts the knocks a listener hears.
struct Knocks
{
    explicit Knocks(ActivationListener &listener)
    {
        QObject::connect(&listener, &ActivationListener::activationRequested, [this] { ++heard; });
    }
    bool arrive()
    {
        // The signal is only delivered from the event loop, so this pumps events in 20 ms slices
        // for up to five seconds.
        QDeadlineTimer deadline(5000);
        while (heard == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return heard > 0;
    }
    int heard = 0;
};

// A socket file as a program that was killed leaves it: bound, never removed.
void leaveSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // No terminator is copied. The address was zero-initialised, so the path stays terminated as
    // long as it is shorter than sun_path.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

} // namespace

TEST(ActivationSocket, AKnockReachesTheListenerAndNobodyAfterIt)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral(".Quillstow.socket"));
    {
        ActivationListener listener(path);
        ASSERT_TRUE(listener.listening()) << listener.failure().toStdString();
        // The group and others bits for read and write must all be clear.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                    QFile::WriteOther),
                  QFile::Permissions());
        Knocks knocks(listener);
        EXPECT_TRUE(requestActivation(path));
        EXPECT_TRUE(knocks.arrive());
    }
    // Destroying the listener removes the file, so a later knock finds nothing.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(requestActivation(path));
}

TEST(ActivationSocket, ASocketLeftByAKilledProgramIsReplacedAnythingElseIsLeftAlone)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral(".Quillstow.socket"));
    leaveSocket(path);
    EXPECT_FALSE(requestActivation(path));
    {
        ActivationListener listener(path);
        EXPECT_TRUE(listener.listening()) << listener.failure().toStdString();
        Knocks knocks(listener);
        EXPECT_TRUE(requestActivation(path));
        EXPECT_TRUE(knocks.arrive());
    }

    const QString file = dir.writeFile(QStringLiteral("notes.txt"), "keep");
    // A regular file at the path makes listening fail. The failure text names the file and the
    // file's contents are untouched.
    ActivationListener listener(file);
    EXPECT_FALSE(listener.listening());
    EXPECT_TRUE(listener.failure().contains(file)) << listener.failure().toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

// Another local user cannot make the program come forward (nor learn that it runs).
TEST(ActivationSocket, AnotherUserCannotKnock)
{
    // Knocking as another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to knock as another user";
    TempDir dir;
    // Folders others may pass through, as a data folder may be: the socket's own mode keeps them out.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString path = dir.filePath(QStringLiteral(".Quillstow.socket"));
    // Even where the user's umask would let everyone write to a new socket.
    const mode_t umaskBefore = ::umask(0);
    ActivationListener listener(path);
    ::umask(umaskBefore);
    ASSERT_TRUE(listener.listening());
    Knocks knocks(listener);
    const QString theirs = dir.makeDir(QStringLiteral("theirs"));
    runUnprivileged(theirs, [&path] { EXPECT_FALSE(requestActivation(path)); });
    // Gives any knock that did get through 200 ms to be delivered before the count is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(knocks.heard, 0);
}
