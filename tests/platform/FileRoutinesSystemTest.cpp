/*
 * Checks routines that depend on the system: deleting files and folders for good or into the
 * user's trash, finding the per-user data folder, reading version numbers and file information of
 * the running program, and telling local drives apart. The fixture points XDG_DATA_HOME into the
 * test's temporary folder before each test and restores the old value after. That way the trash
 * and the data folder land where the test can look. Deletion tests build small trees with links
 * pointing outside them and check that only what was named disappears.
 */
#include "platform/FileRoutines.h"
#include "platform/FileComponent.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace {

// Points $XDG_DATA_HOME (the per-user data folder and the home trash) into a test folder.
class DataHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value and whether the variable was set at all are kept separately, so TearDown can
        // restore an unset variable as unset rather than as empty.
        m_saved = qgetenv("XDG_DATA_HOME");
        m_hadValue = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        setDataHome(tmp.filePath(QStringLiteral("xdg")));
    }
    void TearDown() override
    {
        if (m_hadValue)
            qputenv("XDG_DATA_HOME", m_saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // encodeName turns the path into the local 8-bit form that the environment holds.
    void setDataHome(const QString &path) { qputenv("XDG_DATA_HOME", QFile::encodeName(path)); }

    // The home trash is used when the file lies on the home folder's volume, as the temporary folder does here.
    bool homeTrashApplies() const { return QStorageInfo(tmp.path()) == QStorageInfo(QDir::home()); }

    TempDir tmp;

private:
    QByteArray m_saved;
    bool m_hadValue = false;
};

using ShellDelete = DataHomeTest;
using DataFolder = DataHomeTest;

} // namespace

TEST_F(ShellDelete, ForGoodRemovesTheTreeButNothingBehindItsLinks)
{
    tmp.writeFile(QStringLiteral("victim/a.txt"), "a");
    tmp.writeFile(QStringLiteral("victim/sub/deep/b.txt"), "b");
    tmp.makeDir(QStringLiteral("victim/empty"));
    const QString outside = tmp.writeFile(QStringLiteral("outside/keep.txt"), "keep");
    const QString outsideFolder = QFileInfo(outside).absolutePath();
    ASSERT_TRUE(QFile::link(outsideFolder, tmp.filePath(QStringLiteral("victim/sub/linkToOutside"))));
    ASSERT_TRUE(QFile::link(outside, tmp.filePath(QStringLiteral("victim/linkToFile"))));
    QFile::setPermissions(tmp.filePath(QStringLiteral("victim/a.txt")), QFile::ReadOwner);

    // The last argument, called undo in the tests below, is false here, so the tree goes for good.
    // The trailing slash is accepted, and the read-only a.txt does not stop the deletion.
    EXPECT_TRUE(shellDeleteFolder(tmp.filePath(QStringLiteral("victim/")), false, false, false));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("victim"))));
    // The file and folder reached through the two links inside the tree are still there, so the
    // links were removed as entries and not followed.
    EXPECT_EQ(readWholeFile(outside), QByteArray("keep"));
    EXPECT_TRUE(folderExists(outsideFolder));

    // A folder named by a link: the link goes, its target stays.
    const QString link = tmp.filePath(QStringLiteral("folderLink"));
    ASSERT_TRUE(QFile::link(outsideFolder, link));
    EXPECT_TRUE(shellDeleteFolder(link, false, false, false));
    // isSymLink is checked because exists() would follow the link to its target, which is still
    // present.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readWholeFile(outside), QByteArray("keep"));
}

TEST_F(ShellDelete, RefusesWhatIsNotThere)
{
    const QString file = tmp.writeFile(QStringLiteral("f.txt"), "x");
    const QString folder = tmp.makeDir(QStringLiteral("d"));
    // Each refusal is checked both with and without the trash. A folder call never deletes a file,
    // and a file call never deletes a folder.
    for (bool undo : {false, true}) {
        EXPECT_FALSE(shellDeleteFolder(tmp.filePath(QStringLiteral("missing")), false, false, undo));
        EXPECT_FALSE(shellDeleteFolder(file, false, false, undo));
        EXPECT_FALSE(shellDeleteFile(tmp.filePath(QStringLiteral("missing")), false, false, undo));
        EXPECT_FALSE(shellDeleteFile(folder, false, false, undo));
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(folderExists(folder));

    // The same file does go once the matching call is used.
    EXPECT_TRUE(shellDeleteFile(file, false, false, false));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(ShellDelete, UndoMovesToTheTrash)
{
    const QString file = tmp.writeFile(QStringLiteral("work/old.log"), "log");
    tmp.writeFile(QStringLiteral("work/folder/inside.txt"), "in");
    // The data home does not exist yet, so moving to the trash has to create its folders.
    ASSERT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("xdg"))));

    EXPECT_TRUE(shellDeleteFile(file, false, false, true));
    EXPECT_TRUE(shellDeleteFolder(tmp.filePath(QStringLiteral("work/folder")), false, false, true));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("work/folder"))));
    if (homeTrashApplies()) {
        // The expected paths follow the freedesktop trash layout: content under Trash/files, and a
        // .trashinfo record of the same name under Trash/info.
        EXPECT_EQ(readWholeFile(tmp.filePath(QStringLiteral("xdg/Trash/files/old.log"))), QByteArray("log"));
        EXPECT_EQ(readWholeFile(tmp.filePath(QStringLiteral("xdg/Trash/files/folder/inside.txt"))), QByteArray("in"));
        EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("xdg/Trash/info/old.log.trashinfo"))));
    }
}

TEST_F(ShellDelete, UndoWithoutAUsableTrashFailsAndKeepsTheFile)
{
    const QString blocker = tmp.writeFile(QStringLiteral("blocker"), "a file where a folder should be");
    // The data home lies below a plain file, so no trash folder can be created there.
    setDataHome(blocker + QStringLiteral("/data"));
    const QString file = tmp.writeFile(QStringLiteral("keep.txt"), "keep");
    const QString previous = QDir::currentPath();
    // Running from the temporary folder means any trash folder made relative to the current folder
    // would show up in the last check.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    const bool deleted = shellDeleteFile(file, false, false, true);
    QDir::setCurrent(previous);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(readWholeFile(file), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("files"))));
}

TEST_F(DataFolder, PerUserFolderIsBuiltAndCreatedOnRequest)
{
    const QString dataHome = tmp.filePath(QStringLiteral("xdg"));
    // The AppData folder is taken straight from XDG_DATA_HOME.
    EXPECT_EQ(specialFolderPath(SpecialFolder::AppData), dataHome);

    // Without a vendor, the last name in the program path is used. A false last argument leaves
    // the folder uncreated.
    const QString plain = dataFolderPath(QStringLiteral("/opt/quillstow/bin/quillstow"), QString(), true, false);
    EXPECT_EQ(plain, dataHome + QStringLiteral("/quillstow"));
    EXPECT_FALSE(QFileInfo::exists(plain));

    // The vendor becomes an extra level, and the program name loses ".exe" but keeps its case. A
    // true last argument creates the folder.
    const QString nested =
        dataFolderPath(QStringLiteral("C:/Tools/Quillstow.exe"), QStringLiteral("Vendor"), true, true);
    EXPECT_EQ(nested, dataHome + QStringLiteral("/Vendor/Quillstow"));
    EXPECT_TRUE(folderExists(nested));

    // With no program path, only the vendor name is appended.
    EXPECT_EQ(dataFolderPath(QString(), QStringLiteral("Only"), true, false), dataHome + QStringLiteral("/Only"));
    // A value outside the enum gives an empty path.
    EXPECT_TRUE(specialFolderPath(static_cast<SpecialFolder>(99)).isEmpty());

    // With the third argument false, the result is either empty or outside the per-user data
    // folder.
    const QString common = dataFolderPath(QStringLiteral("quillstow"), QString(), false, false);
    EXPECT_TRUE(common.isEmpty() || !common.startsWith(dataHome)) << common.toStdString();
}

TEST(FileRoutinesSystem, VersionNumbersOnlyForTheProgramItself)
{
    int major = -1;
    int minor = -1;
    int release = -1;
    int build = -1;
    // Only the test program itself yields numbers, and they must equal the version macros it was
    // built with.
    ASSERT_TRUE(fileVersionNumbers(QCoreApplication::applicationFilePath(), major, minor, release, build));
    EXPECT_EQ(major, QUILLSTOW_VERSION_MAJOR);
    EXPECT_EQ(minor, QUILLSTOW_VERSION_MINOR);
    EXPECT_EQ(release, QUILLSTOW_VERSION_RELEASE);
    EXPECT_EQ(build, QUILLSTOW_VERSION_BUILD);

    TempDir tmp;
    // A file holding only the bytes "MZ" offers no version data.
    const QString other = tmp.writeFile(QStringLiteral("other.exe"), "MZ");
    int untouched[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(fileVersionNumbers(other, untouched[0], untouched[1], untouched[2], untouched[3]));
    EXPECT_FALSE(fileVersionNumbers(QString(), untouched[0], untouched[1], untouched[2], untouched[3]));
    // Failing calls leave all four outputs untouched.
    for (int value : untouched)
        EXPECT_EQ(value, -1);

    FileComponent component;
    QStringList info{QStringLiteral("old")};
    // For the program, the filled list holds a "File version=" line with the version text.
    component.getFileInfo(QCoreApplication::applicationFilePath(), info);
    EXPECT_TRUE(info.contains(QStringLiteral("File version=") + QStringLiteral(QUILLSTOW_VERSION_TEXT)))
        << info.join(u'|').toStdString();
    component.getFileInfo(other, info);
    // For a file without version data, the list is emptied rather than left holding the old
    // entries.
    EXPECT_TRUE(info.isEmpty());
    EXPECT_TRUE(component.diskSerial().isEmpty());
}

TEST(FileRoutinesSystem, LocalDrives)
{
    TempDir tmp;
    EXPECT_TRUE(isLocalDrive(tmp.path()));
    EXPECT_TRUE(isLocalDrive(tmp.filePath(QStringLiteral("not/yet/there")))); // judged by its parent
    FileComponent component;
    // onlocalDrive must agree with isLocalDrive applied to the program's own path.
    EXPECT_EQ(component.onlocalDrive(), isLocalDrive(QCoreApplication::applicationFilePath()));
}
