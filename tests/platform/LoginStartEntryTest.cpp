/*
 * Tests writing, finding and removing the login autostart entry for a display name in an autostart
 * folder, given explicitly or taken from XDG_CONFIG_HOME. It also checks how a program path is
 * quoted and escaped for the Exec line, and how the XDG base folders are derived from an
 * environment with fallbacks below HOME.
 */
#include "platform/LoginStartEntry.h"
#include "platform/XdgFolders.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class StartupEntryTest : public ::testing::Test
{
protected:
    // Lies inside the temporary folder and is not created beforehand, so the tests can check
    // whether a call made it.
    QString autostart() const { return dir.filePath(QStringLiteral("config/autostart")); }
    // The entry's file name is the display name followed by .desktop.
    QString entry() const { return autostart() + QStringLiteral("/Quillstow.desktop"); }

    TempDir dir;
};

TEST_F(StartupEntryTest, MissingProgramOrFolderGivesFalseAndWritesNothing)
{
    EXPECT_FALSE(hasLoginStartEntry(QStringLiteral("Quillstow"), autostart()));
    EXPECT_FALSE(removeLoginStartEntry(QStringLiteral("Quillstow"), autostart()));
    EXPECT_FALSE(setLoginStartEntry(QStringLiteral("Quillstow"), dir.filePath(QStringLiteral("nothing")), autostart()));
    // Passing a folder instead of a program file is refused like a missing program.
    EXPECT_FALSE(setLoginStartEntry(QStringLiteral("Quillstow"), dir.path(), autostart())); // a folder
    EXPECT_FALSE(QFileInfo::exists(autostart()));
}

TEST_F(StartupEntryTest, SetExistsDeleteRoundTrip)
{
    const QString program = dir.writeFile(QStringLiteral("bin/quillstow"), "program");

    ASSERT_TRUE(setLoginStartEntry(QStringLiteral("Quillstow"), program, autostart()));
    EXPECT_TRUE(hasLoginStartEntry(QStringLiteral("Quillstow"), autostart()));
    EXPECT_FALSE(hasLoginStartEntry(QStringLiteral("Other"), autostart()));
    // The whole file is compared: the program path is the single quoted Exec argument, and the
    // entry is marked as enabled for autostart.
    EXPECT_EQ(readWholeFile(entry()), QStringLiteral("[Desktop Entry]\n"
                                                     "Type=Application\n"
                                                     "Name=Quillstow\n"
                                                     "Exec=\"%1\"\n"
                                                     "X-GNOME-Autostart-enabled=true\n")
                                          .arg(program)
                                          .toUtf8());

    // Setting again replaces the entry (a moved program).
    const QString moved = dir.writeFile(QStringLiteral("other/quillstow"), "program");
    ASSERT_TRUE(setLoginStartEntry(QStringLiteral("Quillstow"), moved, autostart()));
    EXPECT_TRUE(readWholeFile(entry()).contains(moved.toUtf8()));

    EXPECT_TRUE(removeLoginStartEntry(QStringLiteral("Quillstow"), autostart()));
    EXPECT_FALSE(hasLoginStartEntry(QStringLiteral("Quillstow"), autostart()));
    // Removing an entry that is already gone reports false.
    EXPECT_FALSE(removeLoginStartEntry(QStringLiteral("Quillstow"), autostart()));
}

TEST_F(StartupEntryTest, DisplayNameCannotLeaveTheAutostartFolder)
{
    const QString program = dir.writeFile(QStringLiteral("quillstow"), "program");
    // A name containing a parent step, or an empty name, is refused, so no entry can be written
    // outside the autostart folder.
    EXPECT_FALSE(setLoginStartEntry(QStringLiteral("../Quillstow"), program, autostart()));
    EXPECT_FALSE(setLoginStartEntry(QString(), program, autostart()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("config/Quillstow.desktop"))));
}

TEST_F(StartupEntryTest, DefaultFolderFollowsXdgConfigHome)
{
    const QString program = dir.writeFile(QStringLiteral("quillstow"), "program");
    // isNull tells an unset variable from one that is set but empty, so the environment is
    // restored exactly as it was.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    // With no folder argument, the entry goes to autostart below XDG_CONFIG_HOME, which is the
    // same path as entry().
    EXPECT_TRUE(setLoginStartEntry(QStringLiteral("Quillstow"), program));
    EXPECT_TRUE(hasLoginStartEntry(QStringLiteral("Quillstow")));
    EXPECT_TRUE(QFileInfo::exists(entry()));
    EXPECT_TRUE(removeLoginStartEntry(QStringLiteral("Quillstow")));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST(DesktopEntryExec, PathIsOneQuotedArgumentWithEscapes)
{
    // Each path is wrapped in double quotes; shell characters such as ; and & stay literal inside
    // them. A quote, backtick, dollar sign or backslash first gets a backslash, and every
    // backslash is then doubled again for the file's string escaping, so one backslash becomes
    // four. A percent sign is doubled, and a newline becomes the two characters backslash n.
    const struct
    {
        const char16_t *path;
        const char16_t *exec;
    } cases[] = {
        {u"/opt/quillstow/quillstow", u"\"/opt/quillstow/quillstow\""},
        {u"/home/a b/quill;stow&", u"\"/home/a b/quill;stow&\""},
        {u"/x/say \"hi\"", u"\"/x/say \\\\\"hi\\\\\"\""},
        {u"/x/back\\slash", u"\"/x/back\\\\\\\\slash\""},
        {u"/x/$HOME`id`", u"\"/x/\\\\$HOME\\\\`id\\\\`\""},
        {u"/x/100%u", u"\"/x/100%%u\""},
        {u"/x/new\nline", u"\"/x/new\\nline\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopEntryExecValue(QString::fromUtf16(c.path)), QString::fromUtf16(c.exec));
}

TEST(XdgFolders, VariablesWithFallbacksBelowHome)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    // With only HOME set, data and config fall back to .local/share and .config below it.
    EXPECT_EQ(xdgDataHome(env), QStringLiteral("/home/u/.local/share"));
    EXPECT_EQ(xdgConfigHome(env), QStringLiteral("/home/u/.config"));

    // Relative values are ignored, as the base folder rules say.
    env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relative/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg/"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/1000"));
    // A relative XDG_DATA_HOME is ignored in favour of the fallback, while an absolute
    // XDG_CONFIG_HOME is kept with its trailing slash removed.
    EXPECT_EQ(xdgDataHome(env), QStringLiteral("/home/u/.local/share"));
    EXPECT_EQ(xdgConfigHome(env), QStringLiteral("/cfg"));
    EXPECT_EQ(xdgRuntimeDir(env), QStringLiteral("/run/user/1000"));

    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Without XDG_RUNTIME_DIR a non-empty fallback is still returned.
    EXPECT_FALSE(xdgRuntimeDir(env).isEmpty());
}

} // namespace
