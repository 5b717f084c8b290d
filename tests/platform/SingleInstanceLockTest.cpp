/*
 * Checks that SingleInstanceLock lets only one holder have an instance name in a lock folder. Each
 * guard comes from guard(), which points it at this test's temporary folder. A guard claims its
 * name when loaded() runs, and exists() is read only after that. The onExists signals of every
 * guard in a test go to one shared counter, so counts add up across guards. The last test starts
 * helper processes that use the same folder, to check that the hold works across processes and
 * that a killed holder leaves the name free.
 */
#include "platform/SingleInstanceLock.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProcessLimitTest : public ::testing::Test
{
protected:
    // Each guard uses the fixture's folder, so every guard in a test competes for the same
    // "<instance>.lock" unless it is given another name.
    std::unique_ptr<SingleInstanceLock> guard(const QString &instance = QStringLiteral("QuillstowInstance"))
    {
        auto g = std::make_unique<SingleInstanceLock>();
        g->setLockFolder(dir.path());
        g->setInstance(instance);
        // The guard itself is the connection context, so the lambda is disconnected when the guard
        // is destroyed. The check ties each signal to the guard that sent it, while the count
        // stays shared by all guards of the test.
        QObject::connect(g.get(), &SingleInstanceLock::onExists, g.get(), [this, raw = g.get()](QObject *sender) {
            EXPECT_EQ(sender, raw);
            ++onExistsCount;
        });
        return g;
    }

    // Starts the helper program with its lock folder in our temporary folder and returns what it said.
    QString startHelper(QProcess &process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both the helper and the in-process guards then look at one folder, so they contend for
        // the same QuillstowInstance.lock.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        process.setProcessEnvironment(env);
        // The program started is the one the SINGLE_INSTANCE_LOCK_HELPER macro names, run with no
        // arguments.
        process.start(QStringLiteral(SINGLE_INSTANCE_LOCK_HELPER), {});
        // If the helper fails to start or says nothing within 10 s, the empty result makes the
        // caller's comparison fail instead of blocking the test.
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000))
            return {};
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    // Guards are locals of each test body, so they are destroyed before this folder is.
    TempDir dir;
    int onExistsCount = 0;
};

// Calling loaded() twice on the second guard still gives one signal. setExists(false) cannot take
// back a name found taken.
TEST_F(ProcessLimitTest, FirstHolderDoesNotFireSecondOneFiresOnce)
{
    const auto first = guard();
    EXPECT_EQ(first->instance(), QStringLiteral("QuillstowInstance"));
    first->loaded();
    EXPECT_FALSE(first->exists());
    EXPECT_EQ(onExistsCount, 0);
    EXPECT_EQ(first->lockFilePath(), dir.filePath(QStringLiteral("QuillstowInstance.lock")));

    const auto second = guard();
    second->loaded();
    second->loaded();
    EXPECT_TRUE(second->exists());
    EXPECT_EQ(onExistsCount, 1);

    second->setExists(false);
    EXPECT_TRUE(second->exists());
}

// Destroying the holder frees the name for the next guard.
TEST_F(ProcessLimitTest, NameIsFreeAgainOnceTheHolderIsGone)
{
    auto first = guard();
    first->loaded();
    first.reset();
    const auto next = guard();
    next->loaded();
    EXPECT_FALSE(next->exists());
}

// The name is fixed when loaded() first runs. Renaming afterwards neither frees QuillstowInstance
// nor creates Other.lock.
TEST_F(ProcessLimitTest, InstanceChangedAfterLoadingHasNoEffect)
{
    const auto first = guard();
    first->loaded();
    first->setInstance(QStringLiteral("Other"));
    first->loaded();
    EXPECT_FALSE(first->exists());

    const auto second = guard();
    second->loaded();
    EXPECT_TRUE(second->exists());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Other.lock"))));
}

// Guards with different names do not see each other. A name that cannot be used is reported as
// taken, with a failure text, while a name held by another guard gives no failure text.
TEST_F(ProcessLimitTest, NamesAreIndependentAndUnusableNamesCountAsTaken)
{
    const auto a = guard(QStringLiteral("A"));
    const auto b = guard(QStringLiteral("B"));
    a->loaded();
    b->loaded();
    EXPECT_FALSE(a->exists());
    EXPECT_FALSE(b->exists());

    EXPECT_EQ(a->failure(), QString());
    // The lock file is created readable and writable by its owner only.
    EXPECT_EQ(permissionBits(a->lockFilePath()), 0600);

    // Taken by another holder: no failure to tell.
    const auto second = guard(QStringLiteral("A"));
    second->loaded();
    EXPECT_TRUE(second->exists());
    EXPECT_EQ(second->failure(), QString());

    // A name with a path part that would lead out of the lock folder is refused as if taken, and
    // failure() says why.
    const auto escaping = guard(QStringLiteral("../escape"));
    escaping->loaded();
    EXPECT_TRUE(escaping->exists());
    EXPECT_FALSE(escaping->failure().isEmpty());

    // A lock file that is a symbolic link is not followed, and the check says why it could not take the name.
    ASSERT_TRUE(QFile::link(dir.writeFile(QStringLiteral("target"), ""), dir.filePath(QStringLiteral("Link.lock"))));
    const auto linked = guard(QStringLiteral("Link"));
    linked->loaded();
    EXPECT_TRUE(linked->exists());
    EXPECT_EQ(linked->failure(), QStringLiteral("The lock file \"%1\" cannot be used: it is a symbolic link.")
                                     .arg(dir.filePath(QStringLiteral("Link.lock"))));
}

// The helper prints "holding" while it keeps the name. A second helper prints "exists" and ends
// with exit code 3.
TEST_F(ProcessLimitTest, SecondProcessSeesTheFirstAndAKilledHolderBlocksNothing)
{
    QProcess first;
    ASSERT_EQ(startHelper(first), QStringLiteral("holding"));

    QProcess second;
    EXPECT_EQ(startHelper(second), QStringLiteral("exists"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 3);

    const auto here = guard();
    // A guard in this process also sees the name held by the first helper. The single onExists
    // comes from this guard only, since the helpers run in their own processes.
    here->loaded();
    EXPECT_TRUE(here->exists());
    EXPECT_EQ(onExistsCount, 1);

    first.kill(); // SIGKILL: no destructor runs, the lock file stays behind
    ASSERT_TRUE(first.waitForFinished(10000));
    // The lock file is still there after the kill, yet the next helper gets the name. So the hold
    // depends on a living holder, not on the file being present.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("QuillstowInstance.lock"))));

    QProcess third;
    EXPECT_EQ(startHelper(third), QStringLiteral("holding"));
    // After its input is closed, the helper is expected to finish with exit code 0.
    third.closeWriteChannel();
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(third.exitCode(), 0);
}

} // namespace
