// A user's session in the desktop program: a new item made in the settings window and applied, started
// from the select-backup window, and started again by the scheduler once due, but never while the
// settings window is open.

#include "DesktopFixture.h"
#include "WidgetDriver.h"

#include "platform/Conventions.h"
#include "widgets/GradientButton.h"
#include "widgets/ListBox.h"
#include "widgets/TrayIcon.h"
#include "windows/MainWindow.h"
#include "windows/SelectBackupWindow.h"
#include "windows/SettingsWindow.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

class SettingsSession : public DesktopFixture
{
protected:
    int started() const { return logTexts().filter(QStringLiteral("BACKUP STARTED")).size(); }
    int ready() const { return logTexts().filter(QStringLiteral("Backup ready (")).size(); }
    // Opens the settings window from the main window and runs the steps while it shows.
    bool whileSettingsOpen(const std::function<void(SettingsWindow &)> &steps)
    {
        SettingsWindow &window = program->settingsWindow();
        Poller poller([&] {
            if (!window.isVisible())
                return false;
            steps(window);
            return true;
        });
        main().settingsButtonClicked();
        return poller.done();
    }
};

TEST_F(SettingsSession, AnItemAddedAndAppliedRunsFromSelectAndThenOnScheduleButNotWhileSettingsAreOpen)
{
    dir.writeFile(QStringLiteral("source/docs/a.txt"), "a");
    dir.writeFile(QStringLiteral("source/docs/sub/b.txt"), "b");
    saveSettings();
    startProgram();
    const QString docs = source(QStringLiteral("docs"));

    ASSERT_TRUE(whileSettingsOpen([&](SettingsWindow &w) {
        desktop.folders.folder = docs;
        drive::click(w, QStringLiteral("browse_source_folder"));
        desktop.folders.folder = targetRoot();
        drive::click(w, QStringLiteral("browse_target_folder"));
        drive::choose(w, QStringLiteral("ComboBox_backup_type"), QStringLiteral("Defined Interval"));
        drive::type(w, QStringLiteral("Edit_time"), QStringLiteral("24:00:00"));
        drive::click(w, QStringLiteral("Kel_grbutton20"));
        drive::click(w, QStringLiteral("button_apply"));
    }));
    EXPECT_FALSE(program->settingsWindow().isVisible());
    const QString line = docs + QStringLiteral("||") + targetRoot() + QStringLiteral("||Defined Interval||24:00:00||") +
                         dateTimeToText(clock.nowDays()) + QStringLiteral("||");
    const QString ini = QString::fromUtf8(readWholeFile(location().SettingsFile));
    EXPECT_TRUE(ini.contains(QStringLiteral("\r\nsource_count=1\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("\r\nsource0=") + line + QStringLiteral("\r\n"))) << ini.toStdString();
    EXPECT_TRUE(desktop.messages.shown.isEmpty());

    // Start Selected runs it at once.
    main().selectButtonClicked();
    SelectBackupWindow &select = program->selectBackupWindow();
    drive::clickRow(select.ItemList, 0);
    select.StartSelectedButton->click();
    EXPECT_EQ(started(), 1);
    EXPECT_EQ(ready(), 1);
    EXPECT_EQ(readWholeFile(backupOf(QStringLiteral("docs"), QStringLiteral("sub/b.txt"))), QByteArray("b"));
    select.close();

    // Due a day later: nothing starts while the settings window is open, however many ticks go by.
    int startedWhileOpen = -1;
    ASSERT_TRUE(whileSettingsOpen([&](SettingsWindow &w) {
        clock.advanceDays(1.1);
        int ticks = 0;
        QObject::connect(main().Ticker, &QTimer::timeout, &w, [&] { ++ticks; });
        waitFor([&] { return ticks >= 20; });
        startedWhileOpen = started();
        drive::click(w, QStringLiteral("button_cancel"));
    }));
    EXPECT_EQ(startedWhileOpen, 1);
    ASSERT_TRUE(waitFor([&] { return ready() == 2; }));
    EXPECT_EQ(started(), 2);
}

TEST_F(SettingsSession, ADueItemWaitsForTheSettingsWindowOpenedBetweenTheTickAndTheStart)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5);
    saveSettings();
    startProgram();

    // Right after the tick that found the item due, before its queued start: the user opens the settings.
    bool armed = false;
    int startedWhileOpen = -1;
    SettingsWindow &settings = program->settingsWindow();
    QObject::connect(main().Ticker, &QTimer::timeout, &settings, [&] {
        if (!std::exchange(armed, false))
            return;
        Poller look([&] {
            if (!settings.isVisible())
                return false;
            // The start queued by the tick has had its turn by now.
            startedWhileOpen = started();
            drive::click(settings, QStringLiteral("button_cancel"));
            return true;
        });
        main().settingsButtonClicked();
    });
    makeDue();
    armed = true;
    ASSERT_TRUE(waitFor([&] { return startedWhileOpen >= 0; }));
    EXPECT_EQ(startedWhileOpen, 0);
    // The first tick after the window closed starts it.
    ASSERT_TRUE(waitFor([&] { return ready() == 1; }));
    EXPECT_EQ(started(), 1);
}

TEST_F(SettingsSession, TheTrayTipIsSentOnlyWhenItChanges)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5);
    saveSettings();
    startProgram();
    int ticks = 0;
    QObject::connect(main().Ticker, &QTimer::timeout, main().Ticker, [&] { ++ticks; });
    ASSERT_TRUE(waitFor([&] { return ticks >= 2; }));
    const QString tip = main().Tray->Hint();
    const int sent = main().Tray->updateCount();
    // The clock stands still: every tick has the same status.
    ticks = 0;
    ASSERT_TRUE(waitFor([&] { return ticks >= 20; }));
    EXPECT_EQ(main().Tray->Hint(), tip);
    EXPECT_EQ(main().Tray->updateCount(), sent);

    // A new status is sent at once.
    clock.advanceDays(0.1);
    ticks = 0;
    ASSERT_TRUE(waitFor([&] { return ticks >= 2; }));
    EXPECT_NE(main().Tray->Hint(), tip);
    EXPECT_GT(main().Tray->updateCount(), sent);
}

} // namespace
