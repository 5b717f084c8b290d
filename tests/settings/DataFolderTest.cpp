/*
 * Checks where the program keeps its data. chooseDataFolder prefers a plain Quillstow.ini beside
 * the program, and otherwise uses a per-user folder under XDG_DATA_HOME or HOME, which it creates
 * with mode 0700. dataFolderOfSettingsFile takes the folder straight from a given settings path.
 * lockDataFolder and openDataFolder then tell a lock held by someone else apart from a lock file
 * that cannot be used. Each test gets a fresh temporary tree, an environment holding only what the
 * test inserts, and a program file under opt/.
 */
#include "settings/DataFolder.h"
#include "platform/SingleInstanceLock.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

class DataFolderTest : public ::testing::Test
{
protected:
    // HOME points into the temporary tree so the per-user folder is created there and never in the
    // real home; the program file gives chooseDataFolder a folder, opt/, to look beside.
    DataFolderTest()
    {
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        program = dir.writeFile(QStringLiteral("opt/quillstow"), "program");
    }

    QString perUser() const { return dir.filePath(QStringLiteral("home/.local/share/quillstow/")); }

    TempDir dir;
    QProcessEnvironment env;
    QString program;
};

TEST_F(DataFolderTest, SettingsFileBesideTheProgramWinsAndNothingElseIsCreated)
{
    dir.writeFile(QStringLiteral("opt/Quillstow.ini"), "[settings]\r\n");
    const DataLocation location = chooseDataFolder(program, env);
    EXPECT_EQ(location.DataFolder, dir.filePath(QStringLiteral("opt/")));
    EXPECT_EQ(location.SettingsFile, dir.filePath(QStringLiteral("opt/Quillstow.ini")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("home"))));
}

TEST_F(DataFolderTest, OtherwiseThePerUserFolderIsUsedAndCreated)
{
    // A folder of that name beside the program is not a settings file.
    dir.makeDir(QStringLiteral("opt/Quillstow.ini"));
    const DataLocation location = chooseDataFolder(program, env);
    EXPECT_EQ(location.DataFolder, perUser());
    EXPECT_EQ(location.SettingsFile, perUser() + QStringLiteral("Quillstow.ini"));
    EXPECT_TRUE(QFileInfo(perUser()).isDir());
    EXPECT_FALSE(QFileInfo::exists(location.SettingsFile));
}

TEST_F(DataFolderTest, ACreatedPerUserFolderIsPrivateAnExistingOneKeepsItsMode)
{
    // With umask 022 a folder made with mode 0777 would come out 0755, so finding 0700 shows the
    // mode is chosen by the code rather than left to the umask.
    const mode_t umaskBefore = ::umask(022);
    const DataLocation location = chooseDataFolder(program, env);
    EXPECT_EQ(permissionBits(location.DataFolder.chopped(1)), 0700);
    // Widening the mode and choosing again shows that an existing folder keeps whatever mode it
    // has.
    ASSERT_EQ(::chmod(QFile::encodeName(location.DataFolder).constData(), 0750), 0);
    chooseDataFolder(program, env);
    EXPECT_EQ(permissionBits(location.DataFolder.chopped(1)), 0750);
    ::umask(umaskBefore);
}

TEST_F(DataFolderTest, PerUserFolderFollowsXdgDataHome)
{
    // Given with its own trailing slash, XDG_DATA_HOME still yields a single slash before
    // quillstow.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data/")));
    const DataLocation location = chooseDataFolder(program, env);
    EXPECT_EQ(location.DataFolder, dir.filePath(QStringLiteral("data/quillstow/")));
    EXPECT_TRUE(QFileInfo(location.DataFolder).isDir());
}

TEST_F(DataFolderTest, UncreatableFolderIsStillTheDataFolder)
{
    const QString blocker = dir.writeFile(QStringLiteral("blocker"), "x");
    env.insert(QStringLiteral("XDG_DATA_HOME"), blocker);
    // The path is returned anyway, without falling back to HOME, even though nothing could be
    // created there.
    const DataLocation location = chooseDataFolder(program, env);
    EXPECT_EQ(location.DataFolder, blocker + QStringLiteral("/quillstow/"));
    EXPECT_FALSE(QFileInfo::exists(location.DataFolder));
}

TEST_F(DataFolderTest, GivenSettingsFileNamesItsOwnFolder)
{
    const DataLocation location = dataFolderOfSettingsFile(dir.filePath(QStringLiteral("cfg/nightly.ini")));
    EXPECT_EQ(location.DataFolder, dir.filePath(QStringLiteral("cfg/")));
    EXPECT_EQ(location.SettingsFile, dir.filePath(QStringLiteral("cfg/nightly.ini")));
}

} // namespace

TEST_F(DataFolderTest, ALockFileThatCannotBeUsedIsAFailureNotAnotherProgram)
{
    const DataLocation location = dataFolderOfSettingsFile(dir.filePath(QStringLiteral("cfg/Quillstow.ini")));
    dir.makeDir(QStringLiteral("cfg"));
    QString failure;
    SingleInstanceLock first;
    ASSERT_EQ(lockDataFolder(first, location, failure), DataFolderLock::Taken);
    SingleInstanceLock second;
    // A second lock object in the same process meets the lock already taken and gets
    // HeldElsewhere, leaving failure empty: another holder is not an error.
    EXPECT_EQ(lockDataFolder(second, location, failure), DataFolderLock::HeldElsewhere);
    EXPECT_EQ(failure, QString());

    const DataLocation blocked = dataFolderOfSettingsFile(dir.filePath(QStringLiteral("blocked/Quillstow.ini")));
    // A directory in the lock file's place cannot be opened as a file, so the failure text carries
    // strerror(EISDIR) along with the lock path.
    const QString lock = dir.makeDir(QStringLiteral("blocked/.Quillstow.lock"));
    SingleInstanceLock third;
    EXPECT_EQ(lockDataFolder(third, blocked, failure), DataFolderLock::Failed);
    EXPECT_EQ(failure, QStringLiteral("The lock file \"%1\" cannot be used: %2.")
                           .arg(lock, QString::fromLocal8Bit(std::strerror(EISDIR))));
    // Checked first, the folder says the same in its own words.
    SingleInstanceLock fourth;
    EXPECT_EQ(openDataFolder(fourth, blocked, failure), DataFolderLock::Failed);
    EXPECT_EQ(failure, u'"' + lock + QStringLiteral("\" is not a plain file. Move it away."));
}
