// The data folder is trusted only as the user's own, checked as a second local user would meet it.

#include "settings/DataFolderTrust.h"
#include "support/ChildProcess.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Group id that the group-write test gives the settings file to, as a group other than root's own.
constexpr gid_t NoGroup = 65534;

class DataFolderTrustTest : public ::testing::Test
{
protected:
    // Every test starts from a data folder holding a settings file, both created by and belonging
    // to the running user.
    DataFolderTrustTest() : location(dataFolderOfSettingsFile(dir.filePath(QStringLiteral("data/Quillstow.ini"))))
    {
        dir.makeDir(QStringLiteral("data"));
        dir.writeFile(QStringLiteral("data/Quillstow.ini"), "[settings]\r\n");
    }

    QString data(const QString &name) const { return dir.filePath(QStringLiteral("data/") + name); }
    // Static and void so ASSERT_EQ can be used; a failed chmod ends only this helper, and the
    // calling test carries on.
    static void setMode(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }

    TempDir dir;
    DataLocation location;
};

TEST_F(DataFolderTrustTest, OwnFolderAndFilesAreTrustedAndMissingFilesDoNotMatter)
{
    EXPECT_EQ(untrustedDataFolderReason(location), QString());
    // 0755 lets others read the folder but not write it, which is still trusted.
    setMode(dir.filePath(QStringLiteral("data")), 0755);
    dir.writeFile(QStringLiteral("data/Quillstow.log"), "line\r\n");
    EXPECT_EQ(untrustedDataFolderReason(location), QString());
    // Nothing there yet: nothing to distrust.
    EXPECT_EQ(untrustedDataFolderReason(dataFolderOfSettingsFile(dir.filePath(QStringLiteral("none/Quillstow.ini")))),
              QString());
}

TEST_F(DataFolderTrustTest, WhatOthersCanWriteOrRedirectIsRefusedNamingThePathAndTheFix)
{
    // 01777 shows the sticky bit does not make a world-writable folder acceptable; the file cases
    // mix other-write alone (0602) with group-and-other write (0666).
    const struct
    {
        const char *name; // in data/; empty: the folder itself
        mode_t mode;
        const char *says;
    } cases[] = {
        {"", 0777, "can be changed by other users"},
        {"", 01777, "can be changed by other users"},
        {"Quillstow.ini", 0646, "can be changed by other users"},
        {"InternetUpdate.ini", 0602, "can be changed by other users"},
        {"Quillstow.log", 0666, "can be changed by other users"},
        {"Quillstow.log.old", 0666, "can be changed by other users"},
        {".Quillstow.lock", 0606, "can be changed by other users"},
    };
    for (const auto &c : cases) {
        // Each case gets its own temporary tree so a mode set for one case is not seen by the
        // next.
        TempDir other;
        const DataLocation place = dataFolderOfSettingsFile(other.filePath(QStringLiteral("data/Quillstow.ini")));
        const QString folder = other.makeDir(QStringLiteral("data"));
        const QString path = *c.name ? other.writeFile(QStringLiteral("data/") + QLatin1String(c.name), "x") : folder;
        setMode(path, c.mode);
        const QString reason = untrustedDataFolderReason(place);
        EXPECT_TRUE(reason.startsWith(u'"' + path + QStringLiteral("\" ") + QLatin1String(c.says)))
            << qPrintable(reason);
        // The reason ends with a ready chmod command quoting the path in single quotes, so it
        // names the remedy as well as the path.
        EXPECT_TRUE(reason.endsWith(QStringLiteral("chmod go-w '") + path + u'\'')) << qPrintable(reason);
    }
}

TEST_F(DataFolderTrustTest, LinksAndOtherThanPlainFilesAreRefused)
{
    const QString elsewhere = dir.writeFile(QStringLiteral("elsewhere"), "x");
    for (const char *name : {"Quillstow.ini", "Quillstow.log", ".Quillstow.lock", "InternetUpdate.ini"}) {
        const QString path = data(QLatin1String(name));
        // The fixture's settings file is removed first because QFile::link fails when the new name
        // already exists.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(elsewhere, path));
        const QString reason = untrustedDataFolderReason(location);
        EXPECT_TRUE(reason.startsWith(u'"' + path + QStringLiteral("\" is a symbolic link;"))) << qPrintable(reason);
        // Removing the link again keeps each pass to a single link; the settings file stays absent
        // afterwards, which the trust check accepts.
        QFile::remove(path);
    }
    // A FIFO is neither a link nor a plain file and gets the full message exactly.
    ASSERT_EQ(::mkfifo(QFile::encodeName(data(QStringLiteral("Quillstow.log"))).constData(), 0600), 0);
    EXPECT_EQ(untrustedDataFolderReason(location),
              u'"' + data(QStringLiteral("Quillstow.log")) + QStringLiteral("\" is not a plain file. Move it away."));
}

TEST_F(DataFolderTrustTest, GroupWriteCountsOnlyThroughTheUsersPrivateGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another group";
    // root's own group has no other member here; nogroup is nobody's.
    const GroupFacts rootGroup = groupFacts(0, 0);
    // Group write is only tested where the group with gid 0 passes isPrivateGroup for root.
    if (!isPrivateGroup(rootGroup))
        GTEST_SKIP() << "the group root is not root's private group on this machine";
    const QString settings = data(QStringLiteral("Quillstow.ini"));
    setMode(settings, 0664);
    ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), 0, 0), 0);
    // Owned by root with group 0, the 0664 file is trusted because the only extra writers come
    // through root's private group.
    EXPECT_EQ(untrustedDataFolderReason(location), QString());
    // The same mode under NoGroup lets that group's members write the file, which is refused.
    ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), 0, NoGroup), 0);
    EXPECT_TRUE(untrustedDataFolderReason(location).contains(QStringLiteral("can be changed by other users")));
}

TEST(PrivateGroup, IsTheUsersPrimaryGroupOfTheSameNameWithNoOneElse)
{
    // The user is always ann; only the group name, gid, listed members and whether the group is
    // another user's primary group vary.
    const auto facts = [](const char *group, gid_t gid, QStringList members, bool primaryOfOther) {
        return GroupFacts{QStringLiteral("ann"), 1000, gid, QLatin1String(group), members, primaryOfOther};
    };
    EXPECT_TRUE(isPrivateGroup(facts("ann", 1000, {}, false)));
    // Listing ann herself as a member is allowed; any other member is not.
    EXPECT_TRUE(isPrivateGroup(facts("ann", 1000, {QStringLiteral("ann")}, false)));
    EXPECT_FALSE(isPrivateGroup(facts("ann", 1000, {QStringLiteral("bob")}, false)));
    EXPECT_FALSE(isPrivateGroup(facts("ann", 1000, {}, true)));
    EXPECT_FALSE(isPrivateGroup(facts("users", 1000, {}, false)));
    EXPECT_FALSE(isPrivateGroup(facts("ann", 1001, {}, false))); // named so, but not ann's primary group
    // Equal gids with no names at all do not count as a private group.
    EXPECT_FALSE(isPrivateGroup(GroupFacts{{}, 1000, 1000, {}, {}, false}));
}

// The data folder belongs to a second user and anyone may write it: that user planted the update server
// settings. The victim, running as nobody, refuses to read them.
TEST_F(DataFolderTrustTest, ASecondUsersFolderOrFileIsRefusedAsTheirs)
{
    const QString folder = dir.filePath(QStringLiteral("data"));
    dir.writeFile(QStringLiteral("data/InternetUpdate.ini"), "[UpdateSettings]\r\nHost=127.0.0.1\r\n");
    // Though the folder is 0777, the reason given for it is its owner, not its mode.
    setMode(folder, 0777);
    runUnprivilegedAmongOthers(dir.path(), {folder}, [&] {
        const QString reason = untrustedDataFolderReason(location);
        EXPECT_EQ(reason.toStdString(),
                  (u'"' + folder +
                   QStringLiteral("\" belongs to another user, so Quillstow does not trust it. Keep "
                                  "Quillstow's data in a folder of your own."))
                      .toStdString());
    });

    // The folder is the victim's own; one file in it is the other user's.
    TempDir second;
    const DataLocation own = dataFolderOfSettingsFile(second.filePath(QStringLiteral("data/Quillstow.ini")));
    second.writeFile(QStringLiteral("data/Quillstow.ini"), "[settings]\r\n");
    const QString planted = second.writeFile(QStringLiteral("data/InternetUpdate.ini"), "[UpdateSettings]\r\n");
    // Only the listed path goes to the other user; the folder and settings file stay the checking
    // user's, so the reason names the planted file alone.
    runUnprivilegedAmongOthers(second.path(), {planted}, [&] {
        EXPECT_TRUE(
            untrustedDataFolderReason(own).startsWith(u'"' + planted + QStringLiteral("\" belongs to another user")));
    });

    // The same tree as the user's own is trusted.
    TempDir third;
    const DataLocation mine = dataFolderOfSettingsFile(third.filePath(QStringLiteral("data/Quillstow.ini")));
    third.writeFile(QStringLiteral("data/Quillstow.ini"), "[settings]\r\n");
    // runUnprivileged hands nothing to another user, so the same layout is trusted.
    runUnprivileged(third.path(), [&] { EXPECT_EQ(untrustedDataFolderReason(mine), QString()); });
}

} // namespace
