// Where one mount ends inside a tree: a disk or a bind mount in a backup folder is never opened through,
// emptied or taken for part of it, on real mounts in a mount namespace of the test's own.

#include "platform/MountBoundaries.h"
#include "platform/FileRoutines.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr int LinkError = -1;

int openFolder(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A tree with a disk and a bind mount of an outside folder somewhere inside it, both holding a file.
class MountedTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temp.writeFile(QStringLiteral("outside/precious.txt"), "precious");
        temp.writeFile(QStringLiteral("tree/a.txt"), "a");
        temp.writeFile(QStringLiteral("tree/sub/b.txt"), "b");
        temp.makeDir(QStringLiteral("tree/sub/disk"));
        temp.makeDir(QStringLiteral("tree/sub/bound here")); // a blank: the mount table escapes it
        ::symlink(QFile::encodeName(temp.filePath(QStringLiteral("outside"))).constData(),
                  QFile::encodeName(temp.filePath(QStringLiteral("tree/link"))).constData());
    }

    void runMounted(const std::function<void()> &part, const std::vector<TestMount> &more = {})
    {
        std::vector<TestMount> mounts{TestMount::smallFileSystem(temp.filePath(QStringLiteral("tree/sub/disk")), MiB),
                                      TestMount::bind(temp.filePath(QStringLiteral("outside")),
                                                      temp.filePath(QStringLiteral("tree/sub/bound here")))};
        mounts.insert(mounts.end(), more.begin(), more.end());
        runWithMounts(mounts, part);
    }

    TempDir temp;
};

} // namespace

TEST_F(MountedTree, RemovalLeavesWhatIsMountedAndTheFoldersThatHoldIt)
{
    runMounted([&] {
        temp.writeFile(QStringLiteral("tree/sub/disk/on-disk.txt"), "disk");
        const int fd = openFolder(temp.path());
        ASSERT_GE(fd, 0);
        std::vector<std::string> left;
        EXPECT_EQ(removeEntryAt(fd, "tree", &left), EXDEV);
        ::close(fd);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"tree/sub/bound here", "tree/sub/disk"}));
        // Everything of the tree's own file system went; nothing behind a mount did, nor the link's target.
        EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("tree/a.txt"))));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("tree/sub/b.txt"))));
        EXPECT_FALSE(QFileInfo(temp.filePath(QStringLiteral("tree/link"))).isSymLink());
        EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("tree/sub/disk/on-disk.txt"))), "disk");
        EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("outside/precious.txt"))), "precious");
        EXPECT_TRUE(QFileInfo(temp.filePath(QStringLiteral("tree/sub"))).isDir());
    });
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("outside/precious.txt"))), "precious");
}

TEST_F(MountedTree, FoldersAreOpenedOnTheirOwnMountOnly)
{
    runMounted([&] {
        const int tree = openFolder(temp.filePath(QStringLiteral("tree")));
        const int sub = openFolder(temp.filePath(QStringLiteral("tree/sub")));
        ASSERT_GE(tree, 0);
        ASSERT_GE(sub, 0);
        const struct
        {
            const char *relative;
            int error; // 0: opened; LinkError: ELOOP or ENOTDIR, as the kernel's path tells a link
        } beneath[] = {
            {"", 0},
            {"sub", 0},
            {"sub/disk", EXDEV},
            {"sub/bound here", EXDEV}, // the same disk, yet another mount
            {"sub/bound here/precious.txt", EXDEV},
            {"link", LinkError},
            {"a.txt", ENOTDIR},
            {"../tree", EXDEV},
        };
        for (const auto &c : beneath) {
            SCOPED_TRACE(c.relative);
            errno = 0;
            const int fd = openFolderBeneath(tree, c.relative);
            const int error = fd >= 0 ? 0 : errno;
            EXPECT_EQ(c.error == LinkError && (error == ELOOP || error == ENOTDIR) ? LinkError : error, c.error);
            if (fd >= 0)
                ::close(fd);
        }
        errno = 0;
        EXPECT_LT(openFolderOnSameMount(sub, "disk"), 0);
        EXPECT_EQ(errno, EXDEV);
        const int b = openFolderOnSameMount(tree, "sub");
        EXPECT_GE(b, 0);
        ::close(b);

        EXPECT_TRUE(isMountPoint(sub, "disk"));
        EXPECT_TRUE(isMountPoint(sub, "bound here"));
        EXPECT_FALSE(isMountPoint(tree, "sub"));
        EXPECT_FALSE(isMountPoint(tree, "link"));
        EXPECT_FALSE(isMountPoint(tree, "a.txt"));
        EXPECT_FALSE(isMountPoint(tree, "missing"));

        const std::optional<std::string> inside = mountPointInside(tree);
        ASSERT_TRUE(inside.has_value());
        EXPECT_TRUE(*inside == "sub/disk" || *inside == "sub/bound here") << *inside;
        EXPECT_EQ(mountPointInside(sub).value_or("none").substr(0, 4), "disk");
        const int disk = openFolder(temp.filePath(QStringLiteral("tree/sub/disk")));
        EXPECT_EQ(mountPointInside(disk), std::nullopt); // the folder that is a mount point holds none
        ::close(disk);
        ::close(sub);
        ::close(tree);
    });
}

TEST_F(MountedTree, WithoutTheMountTableAWalkFindsTheMountPoints)
{
    // /proc hidden behind an empty file system: neither the mount table nor the folder's path can be read.
    runMounted(
        [&] {
            ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/proc/self/mountinfo")));
            const int sub = openFolder(temp.filePath(QStringLiteral("tree/sub")));
            ASSERT_GE(sub, 0);
            const std::optional<std::string> inside = mountPointInside(sub);
            ASSERT_TRUE(inside.has_value());
            EXPECT_TRUE(*inside == "disk" || *inside == "bound here") << *inside;
            const int outside = openFolder(temp.filePath(QStringLiteral("outside")));
            EXPECT_EQ(mountPointInside(outside), std::nullopt);
            ::close(outside);
            ::close(sub);
        },
        {TestMount::smallFileSystem(QStringLiteral("/proc"), MiB)});
}
