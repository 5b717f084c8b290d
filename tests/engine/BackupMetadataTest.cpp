// What the backup keeps besides content: the folders' modes and times, extended attributes, ACLs and,
// when the run is root's, owners.

#include "support/ChildProcess.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A fixed number of seconds since the epoch. The tests add small offsets to it, so every folder
// time can be compared exactly.
constexpr std::int64_t BaseTime = 1'700'000'000;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// lstat, so symlinks are not followed. A failure is ignored and leaves the zeroed struct.
struct stat statusOf(const QString &path)
{
    struct stat st = {};
    ::lstat(native(path).constData(), &st);
    return st;
}

// The value of an extended attribute; empty when it is not there.
QByteArray attribute(const QString &path, const char *name)
{
    // A 256-byte buffer. A value longer than that makes getxattr fail, and this helper then
    // returns an empty value.
    char value[256];
    const ssize_t n = ::getxattr(native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, static_cast<qsizetype>(n));
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    // Flags of 0 let setxattr create the attribute or replace it. The return value tells callers
    // whether the file system accepts it.
    return ::setxattr(native(path).constData(), name, value.constData(), static_cast<std::size_t>(value.size()), 0) ==
           0;
}

// An access ACL in the kernel's format: the owner rw, the user nobody r, the group r, nothing for others.
QByteArray aclGrantingNobody()
{
    QByteArray acl;
    auto add32 = [&acl](std::uint32_t v) { acl.append(reinterpret_cast<const char *>(&v), 4); };
    auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        acl.append(reinterpret_cast<const char *>(&tag), 2);
        acl.append(reinterpret_cast<const char *>(&perm), 2);
        add32(id);
    };
    // A 4-byte header followed by five 8-byte entries (a 2-byte tag, a 2-byte permission, a 4-byte
    // id, in host byte order), 44 bytes in all.
    add32(2);                   // version
    entry(0x01, 6, 0xFFFFFFFF); // owner
    entry(0x02, 4, 65534);      // user nobody
    entry(0x04, 4, 0xFFFFFFFF); // owning group
    entry(0x10, 4, 0xFFFFFFFF); // mask
    entry(0x20, 0, 0xFFFFFFFF); // others
    return acl;
}

} // namespace

class BackupMetadataTest : public EngineTest
{
};

TEST_F(BackupMetadataTest, FoldersTakeTheirSourceFoldersModeAndTime)
{
    temp.writeFile(QStringLiteral("source/private/key.txt"), "k");
    temp.writeFile(QStringLiteral("source/shared/deeper/note.txt"), "n");
    temp.writeFile(QStringLiteral("source/older/x.txt"), "x");
    // A backup made before folders kept their mode: readable by everyone.
    writeAt(targetFile(QStringLiteral("older/x.txt")), "x");
    ::chmod(native(targetFile(QStringLiteral("older"))).constData(), 0755);
    const struct
    {
        const char *folder;
        mode_t mode;
        std::int64_t seconds;
        long ns;
    } folders[] = {
        {"private", 0700, BaseTime + 5, 123'456'789},
        {"shared/deeper", 0750, BaseTime + 7, 0},
        {"shared", 02770, BaseTime + 6, 42},
        {"older", 0700, BaseTime + 8, 0},
    };
    for (const auto &f : folders) {
        ASSERT_EQ(::chmod(native(sourceFile(QString::fromLatin1(f.folder))).constData(), f.mode), 0);
        setMtime(sourceFile(QString::fromLatin1(f.folder)), f.seconds, f.ns);
    }
    // The source root gets its own mode and time as well, because the item folder is checked
    // against them below.
    ASSERT_EQ(::chmod(native(m_source).constData(), 0700), 0);
    setMtime(m_source, BaseTime, 9);

    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    for (const auto &f : folders) {
        const struct stat st = statusOf(targetFile(QString::fromLatin1(f.folder)));
        // Masking with 07777 drops the file-type bits and keeps the permission bits and the
        // special bits.
        EXPECT_EQ(st.st_mode & 07777, f.mode) << f.folder;
        EXPECT_EQ(st.st_mtim.tv_sec, f.seconds) << f.folder;
        EXPECT_EQ(st.st_mtim.tv_nsec, f.ns) << f.folder;
    }
    // The item folder is the source folder's copy too.
    const struct stat item = statusOf(itemFolder());
    EXPECT_EQ(item.st_mode & 07777, 0700u);
    EXPECT_EQ(item.st_mtim.tv_sec, BaseTime);
    EXPECT_EQ(item.st_mtim.tv_nsec, 9);
}

TEST_F(BackupMetadataTest, AFolderWithoutWriteAccessStaysUpdatableForItsOwner)
{
    temp.writeFile(QStringLiteral("source/ro/f.txt"), "1");
    runUnprivileged(temp.path(), [&] {
        ASSERT_EQ(::chmod(native(sourceFile(QStringLiteral("ro"))).constData(), 0555), 0);
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        // The others' bits are the source's; the owner keeps write access, or the next change could not land.
        EXPECT_EQ(fileMode(targetFile(QStringLiteral("ro"))), 0755u);
        ::chmod(native(sourceFile(QStringLiteral("ro"))).constData(), 0755);
        // Both versions are one byte long. Setting the time to BaseTime makes the new version's
        // time differ from the first copy's, and the folder is made read-only again before the
        // second run.
        setMtime(temp.writeFile(QStringLiteral("source/ro/f.txt"), "2"), BaseTime);
        ::chmod(native(sourceFile(QStringLiteral("ro"))).constData(), 0555);
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("ro/f.txt"))), QByteArray("2"));
        ::chmod(native(sourceFile(QStringLiteral("ro"))).constData(), 0755);
    });
}

TEST_F(BackupMetadataTest, ExtendedAttributesAndAclsAreKept)
{
    const QString file = temp.writeFile(QStringLiteral("source/folder/file.txt"), "f");
    // Without user attributes on this file system there is nothing to check, so the test is
    // skipped.
    if (!setAttribute(file, "user.origin", "scanner") ||
        !setAttribute(sourceFile(QStringLiteral("folder")), "user.colour", "blue"))
        GTEST_SKIP() << "this file system keeps no user attributes";
    // ACL support is optional. Its result only decides whether the ACL checks further down run.
    const bool acl = setAttribute(file, "system.posix_acl_access", aclGrantingNobody());

    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(attribute(targetFile(QStringLiteral("folder/file.txt")), "user.origin"), QByteArray("scanner"));
    EXPECT_EQ(attribute(targetFile(QStringLiteral("folder")), "user.colour"), QByteArray("blue"));
    if (acl) {
        EXPECT_EQ(attribute(targetFile(QStringLiteral("folder/file.txt")), "system.posix_acl_access"),
                  attribute(file, "system.posix_acl_access"));
        // The mode is compared as well, since the access ACL and the group and mask bits of the
        // mode are kept in step.
        EXPECT_EQ(fileMode(targetFile(QStringLiteral("folder/file.txt"))), fileMode(file));
    }
    // When the attributes could be set, no warning line about them is logged.
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..extended attributes")).isEmpty());
}

TEST_F(BackupMetadataTest, ATargetWithoutExtendedAttributesGetsOneLinePerRunAndTheCopies)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        if (!setAttribute(temp.writeFile(QStringLiteral("source/") + QString::fromLatin1(name), "x"), "user.tag", "t"))
            GTEST_SKIP() << "this file system keeps no user attributes";
    }
    // All three setxattr variants fail, so the target seems to lack attribute support, while the
    // copies themselves still succeed.
    runWithFailingSystemCalls({SYS_fsetxattr, SYS_setxattr, SYS_lsetxattr}, EOPNOTSUPP, [&] {
        EXPECT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        // Three files lose their attributes, but the warning is logged exactly once per run.
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..extended attributes")),
                  QStringList{QStringLiteral(
                      "..extended attributes or ACLs left out: the backup's file system does not support them")});
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..3/3 files copied")));
    });
}

TEST_F(BackupMetadataTest, OwnersAreKeptWhenTheRunIsRoots)
{
    // Only root can change a file's owner. Without it, the chown calls below would fail.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files away";
    const QString file = temp.writeFile(QStringLiteral("source/theirs/file.txt"), "f");
    // The same id 65534 as the ACL's "nobody" entry. File and folder are both handed to that user
    // and group, so that both kinds of entry are checked.
    ASSERT_EQ(::chown(native(file).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(native(sourceFile(QStringLiteral("theirs"))).constData(), 65534, 65534), 0);
    ASSERT_TRUE(backup());
    for (const QString &path : {targetFile(QStringLiteral("theirs")), targetFile(QStringLiteral("theirs/file.txt"))}) {
        const struct stat st = statusOf(path);
        EXPECT_EQ(st.st_uid, 65534u) << path.toStdString();
        EXPECT_EQ(st.st_gid, 65534u) << path.toStdString();
    }
}
