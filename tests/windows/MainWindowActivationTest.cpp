#include "DesktopFixture.h"

#include "settings/WelcomeText.h"
#include "windows/TfQuillstow.h"
#include "windows/Tf_select_backup.h"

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
    main().button_selectClick();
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
    main().button_selectClick();
    ASSERT_TRUE(focus(program->selectBackupWindow()));
    ASSERT_TRUE(focus(main()));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(welcomes(), 0);
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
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
    main().Timer1->setInterval(10);
    program->start();
    ASSERT_TRUE(waitFor([&] { return main().Timer1->isActive(); }));
    EXPECT_TRUE(waitFor([&] { return logTexts().filter(QStringLiteral("Backup ready (")).size() == 1; }));
}

} // namespace
