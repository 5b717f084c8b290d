#include "DesktopFixture.h"

#include "platform/ActivationSocket.h"
#include "settings/WelcomeText.h"
#include "windows/MainWindow.h"
#include "windows/SelectBackupWindow.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {

using Kind = MessageHost::Kind;

class Activation : public DesktopFixture
{
protected:
    int welcomes() const
    {
        return int(desktop.messages.shown.count(RecordingMessageHost::Shown{Kind::Information, welcomeText()}));
    }
    // Makes w the focused window and lets the desktop's focus change arrive.
    static bool focus(QWidget &w)
    {
        w.activateWindow();
        return waitFor([&w] { return QGuiApplication::focusWindow() == w.windowHandle(); }, 2000);
    }
};

TEST_F(Activation, AFirstStartWelcomesOnceAndNotAfterABoxCloses)
{
    ASSERT_FALSE(QFile::exists(location().SettingsFile));
    startProgram();
    EXPECT_EQ(welcomes(), 1);
    EXPECT_EQ(logTexts().count(QStringLiteral("Quillstow Started.")), 1);

    // A modal box of the program takes the focus and hands it back.
    ASSERT_TRUE(focus(main()));
    QDialog box(&main());
    box.setModal(true);
    box.show();
    ASSERT_TRUE(focus(box));
    box.close();
    ASSERT_TRUE(focus(main()));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(welcomes(), 1);
}

TEST_F(Activation, ComingBackFromTheSelectWindowDuringAFirstRunWelcomesAgain)
{
    startProgram();
    ASSERT_EQ(welcomes(), 1);
    main().selectButtonClicked();
    ASSERT_TRUE(focus(program->selectBackupWindow()));
    ASSERT_TRUE(focus(main()));
    EXPECT_TRUE(waitFor([&] { return welcomes() == 2; }));
    // The one-time start-up work stays done.
    EXPECT_EQ(logTexts().count(QStringLiteral("Quillstow Started.")), 1);
}

TEST_F(Activation, WithASettingsFileThereIsNoWelcome)
{
    saveSettings();
    startProgram();
    main().selectButtonClicked();
    ASSERT_TRUE(focus(program->selectBackupWindow()));
    ASSERT_TRUE(focus(main()));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(welcomes(), 0);
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
}

// The item list cannot be read as it is: said once, the readable items are kept, and nothing the program
// writes (a run's Last Backup, the windows' geometry at exit) reaches the file until it is fixed.
TEST_F(Activation, ASettingsFileThatCannotBeReadAsItIsIsReportedOnceAndNeverWrittenOver)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 2);
    const QByteArray original = "[settings]\r\nprioritydrop=0\r\ndisableupdatecheck=1\r\nsource_count=2\r\nsource0=" +
                                seed.items.line(0).toUtf8() + "\r\n";
    dir.writeFile(QStringLiteral("data/Quillstow.ini"), original);
    ASSERT_EQ(location().SettingsFile, dir.filePath(QStringLiteral("data/Quillstow.ini")));

    startProgram();
    const QString report =
        QStringLiteral("The settings file \"%1\" cannot be used as it is, so nothing is written to it "
                       "until it is fixed:\nsource1 is missing (source_count is 2).")
            .arg(location().SettingsFile);
    EXPECT_EQ(desktop.messages.shown, (QList<RecordingMessageHost::Shown>{{Kind::Warning, report}}));
    EXPECT_EQ(program->settings().items.count(), 1);
    // The due item still runs.
    EXPECT_TRUE(waitFor([this] { return QFile::exists(backupOf(QStringLiteral("docs"), QStringLiteral("a.txt"))); }));
    program.reset();
    EXPECT_EQ(readWholeFile(dir.filePath(QStringLiteral("data/Quillstow.ini"))), original);
    EXPECT_EQ(desktop.messages.shown.size(), 1);
}

// Swallows every activation and focus event, as with no window manager or focus-stealing prevention.
class NoActivation : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::ActivationChange:
        case QEvent::FocusIn:
            return true;
        default:
            return false;
        }
    }
};

TEST_F(Activation, TheSchedulerStartsWithoutAnyActivation)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("1:00:00"), 1);
    saveSettings();
    program = std::make_unique<DesktopProgram>(location(), clock, desktop.services(), [this] { ++quits; });
    NoActivation filter;
    main().installEventFilter(&filter);
    main().Ticker->setInterval(10);
    program->start();
    ASSERT_TRUE(waitFor([&] { return main().Ticker->isActive(); }));
    EXPECT_TRUE(waitFor([&] { return logTexts().filter(QStringLiteral("Backup ready (")).size() == 1; }));
}

} // namespace

// A second start used to end without a sign while the program sat in the tray: it knocks at the data
// folder's socket and the main window comes forward.
TEST_F(Activation, ASecondStartBringsTheWindowBackFromTheTray)
{
    saveSettings();
    startProgram();
    main().hide();
    ASSERT_TRUE(waitFor([this] { return main().isHidden(); }));

    EXPECT_TRUE(requestActivation(activationSocketPath(location())));
    EXPECT_TRUE(waitFor([this] { return main().isVisible(); }));
}
