// The start-with-log-in box against the autostart entry in a temporary XDG_CONFIG_HOME: it acts at once,
// shows what is on disk after every click, and nothing else of the window touches the entry.

#include "SettingsWindowFixture.h"

#include "platform/LoginStartEntry.h"
#include "widgets/CheckBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

using Kind = MessageHost::Kind;
using Shown = RecordingMessageHost::Shown;

class StartWithLogin : public SettingsWindowFixture
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_CONFIG_HOME");
        m_wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override
    {
        if (m_wasSet)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString entry() const { return dir.filePath(QStringLiteral("config/autostart/Quillstow.desktop")); }
    bool boxChecked() const { return window->StartWithLoginBox->Checked(); }
    void clickBox() { drive::click(*window, QStringLiteral("Checkbox5")); }

private:
    QByteArray m_saved;
    bool m_wasSet = false;
};

TEST_F(StartWithLogin, CheckWritesTheEntryForThisProgramAndUncheckRemovesIt)
{
    openWindow();
    EXPECT_EQ(window->StartWithLoginBox->Caption(), QStringLiteral("Start backup tool on log-in (minimized)"));
    ASSERT_FALSE(boxChecked());

    clickBox();
    EXPECT_TRUE(boxChecked());
    EXPECT_TRUE(settings->startWithSystem);
    const QString text = QString::fromUtf8(readWholeFile(entry()));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") +
                              desktopEntryExecValue(QCoreApplication::applicationFilePath()) + u'\n'))
        << text.toStdString();
    // Not an option of the settings file: nothing was written there.
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));

    clickBox();
    EXPECT_FALSE(boxChecked());
    EXPECT_FALSE(settings->startWithSystem);
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
}

TEST_F(StartWithLogin, LoadApplyAndCancelNeverTouchTheEntry)
{
    // An entry of the user's own making: loading shows it, nothing rewrites it.
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=Quillstow\nExec=/opt/own/quillstow --mine\n";
    dir.writeFile(QStringLiteral("config/autostart/Quillstow.desktop"), own);
    openWindow();
    EXPECT_TRUE(boxChecked());

    drive::click(*window, QStringLiteral("button_apply"));
    EXPECT_EQ(readWholeFile(entry()), own);
    window->show();
    drive::click(*window, QStringLiteral("button_cancel"));
    EXPECT_EQ(readWholeFile(entry()), own);

    // Gone behind the window's back: Apply does not bring it back, the next showing says it is gone.
    ASSERT_TRUE(QFile::remove(entry()));
    window->show();
    EXPECT_FALSE(boxChecked());
    drive::click(*window, QStringLiteral("button_apply"));
    EXPECT_FALSE(QFileInfo::exists(entry()));
    restart();
    EXPECT_FALSE(boxChecked());
}

TEST_F(StartWithLogin, ARefusedWriteLeavesTheBoxUncheckedAndSaysWhy)
{
    // A file where the autostart folder should be: no entry can be written, not even by root.
    dir.writeFile(QStringLiteral("config/autostart"), "not a folder");
    openWindow();

    clickBox();
    EXPECT_FALSE(boxChecked());
    EXPECT_FALSE(settings->startWithSystem);
    EXPECT_EQ(desktop.messages.shown,
              (QList<Shown>{{Kind::Error, QStringLiteral("Failed to write the log-in start entry \"") + entry() +
                                              QStringLiteral("\".")}}));
}

} // namespace
