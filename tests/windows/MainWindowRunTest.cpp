/*
 * Drives scheduled and tray-started runs through the real main window. It covers a paused run's
 * caption, status, buttons and log colours, abort and resume, and a pause left set while the
 * window sits in the tray. It also covers the tray menu's order and when Backup Now is allowed,
 * and the notice of a failed scheduled run. RecordingNotices stands in for the desktop's notice
 * channel, so a test reads the text the window sends and calls its click handler itself.
 * ScheduledRun seeds one prompted item that falls due only when the test moves the clock.
 */
#include "DesktopFixture.h"

#include "widgets/ScrollList.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ProgressBar.h"
#include "widgets/TrayIcon.h"
#include "windows/DesktopNotices.h"
#include "windows/MainWindow.h"
#include "windows/SettingsWindow.h"
#include "windows/WindowLooks.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace {

// Keeps each notice's text. The clicked handler it inherits is what the window sets up for
// restoring itself.
class RecordingNotices final : public DesktopNotices
{
public:
    void showNotice(const QString &text) override { shown.append(text); }
    QStringList shown;
};

class ScheduledRun : public DesktopFixture
{
protected:
    // The item was stamped half a day ago, so makeDue's 0.6 days bring it to 1.1 days, past the
    // 24-hour interval.
    void SetUp() override
    {
        // Due in twelve hours: the test decides when the run starts by moving the clock.
        addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5,
                {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("sub/c.txt")});
        seed.options.promptbefore = true;
        // The pause set at the question must hold in the copy step, where Abort is checked below; a filter
        // step would take it first.
        seed.options.enable_filter = false;
        saveSettings();
        startProgram();
    }
};

TEST_F(ScheduledRun, TicksGoOnDuringTheRunPauseHoldsItAbortEndsIt)
{
    const QString docs = source(QStringLiteral("docs"));
    QString caption;
    QString status;
    // clNone and the empty strings stay in place if whilePaused never runs, so the compares below
    // fail.
    ColorValue pauseEnd = clNone;
    QString pauseCaption;
    bool abortShown = false;
    bool copiedWhilePaused = false;
    runPaused([&] {
        MainWindow &w = main();
        caption = w.windowTitle();
        status = w.StatusLabel->text();
        pauseEnd = w.PauseButton->gradientEnd();
        pauseCaption = w.PauseButton->Caption();
        abortShown = w.AbortButton->isVisible();
        // A paused run copies nothing, however many ticks go by.
        const int ticks = 20;
        int seenTicks = 0;
        // This counts Ticker fires while the run waits at its pause. Twenty of them show that
        // ticking goes on during the run.
        QObject::connect(w.Ticker, &QTimer::timeout, w.Ticker, [&] { ++seenTicks; });
        waitFor([&] { return seenTicks >= ticks; });
        copiedWhilePaused = QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("a.txt")));
        // Abort while paused ends the run without copying.
        w.abortButtonClicked();
    });

    // The prompt shows once, and it names the item's source path.
    EXPECT_EQ(desktop.messages.questions, QStringList{QStringLiteral("Ready to start backup now?\n") + docs});
    EXPECT_TRUE(abortShown);
    EXPECT_TRUE(caption.endsWith(QStringLiteral("% ") + docs)) << caption.toStdString();
    EXPECT_EQ(status, QStringLiteral("Backing up ") + docs + QStringLiteral(" PAUSED"));
    EXPECT_EQ(pauseEnd, WindowLooks::LightRed);
    EXPECT_EQ(pauseCaption, QStringLiteral("Resume"));
    EXPECT_EQ(logTexts().filter(QStringLiteral("..paused")).size(), 1);
    EXPECT_TRUE(logTexts().filter(QStringLiteral("..resumed")).isEmpty());
    EXPECT_FALSE(copiedWhilePaused);
    EXPECT_TRUE(logTexts().contains(QStringLiteral("..copy interrupted by user.")))
        << logTexts().join(u'\n').toStdString();
    // The run's last line says it was aborted; the lines that report a failure stand out.
    EXPECT_TRUE(logTexts().last().startsWith(QStringLiteral("Backup aborted ("))) << logTexts().last().toStdString();
    EXPECT_TRUE(logTexts().filter(QStringLiteral("Backup ready")).isEmpty());
    QStringList warned;
    for (const QString &line : main().LogView->Lines()) {
        if (main().LogView->lineColor(line) == WindowLooks::WarningText)
            warned.append(line.mid(line.indexOf(QStringLiteral("> ")) + 2));
        else
            EXPECT_EQ(main().LogView->lineColor(line), clWindowText) << line.toStdString();
    }
    // Only these three lines carry the warning colour; every other line is checked against the
    // plain window text colour.
    EXPECT_EQ(warned, (QStringList{QStringLiteral("..copy interrupted by user."),
                                   QStringLiteral("..error(s) while copying, 0/4 files copied"), logTexts().last()}));
    // The caption the run found, with the version the update window added.
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Quillstow [" QUILLSTOW_VERSION_TEXT "]"));

    // The next idle tick clears what the run left: the abort request, the pause and its button.
    ASSERT_TRUE(main().run.abort);
    // The abort request stays set after the run, until an idle tick clears it.
    ASSERT_TRUE(waitFor([&] { return !main().run.abort; }));
    EXPECT_FALSE(main().run.paused);
    EXPECT_FALSE(main().PauseButton->isVisible());
    EXPECT_EQ(main().PauseButton->Caption(), QStringLiteral("Pause"));
    EXPECT_FALSE(main().AbortButton->isVisible());
    EXPECT_TRUE(main().BackupButton->isVisible());
    // The aborted run is no failure: the item counts as fine.
    EXPECT_EQ(main().StatusLabel->text().section(u' ', 1),
              QStringLiteral("to backup of ") + docs + QStringLiteral(". Backups: 1 fine, 0 failed, 0 stale."));
}

TEST_F(ScheduledRun, APauseLeftSetWhileTheWindowIsInTheTrayDoesNotHoldTheNextRun)
{
    // The user pauses, aborts and sends the window to the tray: the run ends with the pause still set.
    bool asked = false;
    desktop.messages.whileShowing = [&] {
        // std::exchange returns the old value and sets asked, so only the first box pauses, aborts
        // and hides.
        if (std::exchange(asked, true))
            return;
        ASSERT_TRUE(waitFor([this] { return !main().PauseButton->isHidden(); }));
        main().pauseButtonClicked();
        main().abortButtonClicked();
        main().hide();
    };
    makeDue();
    // Once abort is clear, an idle tick has passed after the run ended.
    ASSERT_TRUE(waitFor([&] { return asked && !main().run.running && !main().run.abort; }));
    ASSERT_TRUE(main().isHidden());
    // The idle tick that cleared the abort request cleared the pause with it.
    EXPECT_FALSE(main().run.paused);
    EXPECT_TRUE(main().PauseButton->isHidden());

    // The next scheduled run, still in the tray, goes through instead of waiting at its first file.
    clock.advanceDays(1.1);
    ASSERT_TRUE(waitFor([&] {
        return logTexts().filter(QStringLiteral("BACKUP STARTED")).size() == 2 && !main().run.running;
    })) << logTexts().join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("sub/c.txt"))));
}

TEST_F(ScheduledRun, ResumeGoesOnWithTheRunAndTheLogSaysBoth)
{
    QString resumedCaption;
    runPaused([&] {
        // Pause clicked during a pause resumes the run, and the caption goes back to "Pause".
        main().pauseButtonClicked();
        resumedCaption = main().PauseButton->Caption();
    });
    EXPECT_EQ(resumedCaption, QStringLiteral("Pause"));
    const QStringList log = logTexts();
    const qsizetype paused = log.indexOf(QStringLiteral("..paused"));
    const qsizetype resumed = log.indexOf(QStringLiteral("..resumed"));
    ASSERT_GE(paused, 0) << log.join(u'\n').toStdString();
    EXPECT_GT(resumed, paused);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Backup ready ("))) << log.last().toStdString();
    EXPECT_TRUE(QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("sub/c.txt"))));
}

TEST_F(ScheduledRun, ARunThatGoesThroughCopiesTheTreeAndStampsTheItem)
{
    // Column 4 of an item line holds the last backup time, in the order addItem writes it.
    const QString before = program->settings().items.getColValue(0, 4);
    makeDue();
    ASSERT_TRUE(waitFor([&] { return logTexts().filter(QStringLiteral("Backup ready (")).size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("sub/c.txt"))));
    EXPECT_NE(program->settings().items.getColValue(0, 4), before);
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Quillstow Started.")));
}

class TrayMenu : public DesktopFixture
{
protected:
    // One "BACKUP STARTED" line is logged for each item a run starts.
    int started() const { return int(logTexts().filter(QStringLiteral("BACKUP STARTED")).size()); }
};

TEST_F(TrayMenu, BackupNowComesFirstAndRunsEveryItemAsBackupDoes)
{
    // Manual items never fall due by the clock, so only Backup Now starts them.
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    addItem(QStringLiteral("mail"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    saveSettings();
    startProgram();
    QStringList entries;
    for (const QAction *action : main().TrayMenu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Backup Now"), QStringLiteral("-"), QStringLiteral("Quillstow"),
                                    QStringLiteral("-"), QStringLiteral("Restore"), QStringLiteral("Restore Files..."),
                                    QStringLiteral("Cancel"), QStringLiteral("-"), QStringLiteral("Exit")}));
    ASSERT_TRUE(main().BackupNowAction->isEnabled());

    // Not while a window of the program waits for an answer: the settings window, here.
    SettingsWindow &settings = program->settingsWindow();
    // This step runs inside the settings window's own loop. It triggers Backup Now while the
    // window is showing, then closes the window so settingsButtonClicked returns.
    Poller duringSettings([&] {
        if (!settings.isVisible())
            return false;
        main().BackupNowAction->trigger();
        settings.close();
        return true;
    });
    main().settingsButtonClicked();
    ASSERT_TRUE(duringSettings.done());
    // Backup Now pressed while the settings window showed started nothing.
    EXPECT_EQ(started(), 0);

    main().BackupNowAction->trigger();
    // Both items run within the trigger call, because the count is read with no wait.
    EXPECT_EQ(started(), 2);
    EXPECT_EQ(logTexts().filter(QStringLiteral("Backup ready (")).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(backupOf(QStringLiteral("mail"), QStringLiteral("a.txt"))));
}

TEST_F(TrayMenu, TheTipCarriesTheStatusLineAndBackupNowWaitsForTheRun)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5);
    seed.options.promptbefore = true;
    saveSettings();
    startProgram();
    // The tray tip is "Quillstow", a carriage return, then the status line.
    EXPECT_EQ(main().Tray->Hint(), QStringLiteral("Quillstow\r") + main().StatusLabel->text());
    EXPECT_TRUE(
        main().StatusLabel->text().endsWith(QStringLiteral(" to backup of ") + source(QStringLiteral("docs")) + u'.'));

    QString tipWhilePaused;
    QString statusWhilePaused;
    bool enabledDuringTheRun = true;
    runPaused([&] {
        tipWhilePaused = main().Tray->Hint();
        statusWhilePaused = main().StatusLabel->text();
        // Backup Now is off while a run is going on.
        enabledDuringTheRun = main().BackupNowAction->isEnabled();
        main().abortButtonClicked();
    });
    EXPECT_EQ(statusWhilePaused,
              QStringLiteral("Backing up ") + source(QStringLiteral("docs")) + QStringLiteral(" PAUSED"));
    EXPECT_EQ(tipWhilePaused, QStringLiteral("Quillstow\r") + statusWhilePaused);
    EXPECT_FALSE(enabledDuringTheRun);
}

class FailedScheduledRun : public DesktopFixture
{
};

TEST_F(FailedScheduledRun, SaysSoInOneNoticeThatBringsTheWindowBack)
{
    // A folder name from outside: the notice shows its escape sequence, and its right-to-left override,
    // which would show the notice's own words after it backwards.
    const QString gone = QStringLiteral("gone\u202Efdp.exe\x1b]0;owned\x07");
    // The source folder is removed after the settings are saved, so the item's scheduled run
    // fails.
    addItem(gone, QStringLiteral("Defined Interval"), QStringLiteral("1:00:00"), 1);
    saveSettings();
    QDir(source(gone)).removeRecursively();
    // The program is built by hand, so the notices and the tick interval are in place before
    // start().
    program = std::make_unique<DesktopProgram>(location(), clock, desktop.services(), [this] { ++quits; });
    RecordingNotices notices;
    main().setNotices(&notices);
    main().Ticker->setInterval(10);
    program->start();

    ASSERT_TRUE(waitFor([&] { return !notices.shown.isEmpty(); }));
    EXPECT_EQ(notices.shown,
              QStringList{QStringLiteral("The scheduled backup of ") + source(QStringLiteral("gone")) +
                          QStringLiteral("\\u202efdp.exe\\x1b]0;owned\\a did not complete; see the log.")});
    main().showMinimized();
    ASSERT_TRUE(notices.clicked);
    // The click handler brings the minimised window back and shows it.
    notices.clicked();
    EXPECT_FALSE(main().isMinimized());
    EXPECT_TRUE(main().isVisible());
}

} // namespace
