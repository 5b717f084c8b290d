// What the desktop program makes of the items' recorded runs: retries of failed scheduled runs, the
// notices it gives and keeps back, the tray icon's warning form and tip, the status line's counts, and the
// item lists' "Last success" column.

#include "DesktopFixture.h"

#include "platform/Conventions.h"
#include "settings/ItemStateFile.h"
#include "widgets/Label.h"
#include "widgets/ListBox.h"
#include "widgets/TrayIcon.h"
#include "widgets/WarningBadge.h"
#include "windows/DesktopNotices.h"
#include "windows/MainWindow.h"
#include "windows/SelectBackupWindow.h"
#include "windows/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

constexpr qint64 MinuteMs = 60'000;

class RecordingNotices final : public DesktopNotices
{
public:
    void showNotice(const QString &text) override { shown.append(text); }
    QStringList shown;
};

class BackupHealth : public DesktopFixture
{
protected:
    // The program's icon, which the tray shows and the warning form draws over.
    void SetUp() override
    {
        QPixmap plain(64, 64);
        plain.fill(Qt::gray);
        QApplication::setWindowIcon(QIcon(plain));
    }
    void TearDown() override
    {
        program.reset();
        QApplication::setWindowIcon(QIcon());
    }

    // Starts the program with the notices recorded from its first tick on.
    void start()
    {
        program = std::make_unique<DesktopProgram>(location(), clock, desktop.services(), [this] { ++quits; });
        main().setNotices(&notices);
        program->start();
        ASSERT_TRUE(waitFor([this] { return main().Ticker->isActive(); }));
        main().Ticker->setInterval(10);
    }
    // Lets that many ticks of the scheduler go by.
    void ticks(int count)
    {
        int seen = 0;
        const QMetaObject::Connection counting =
            QObject::connect(main().Ticker, &QTimer::timeout, main().Ticker, [&seen] { ++seen; });
        waitFor([&] { return seen >= count && !main().run.running; });
        QObject::disconnect(counting);
    }
    int startedRuns(const QString &failure) const { return logTexts().filter(failure).size(); }
    ItemState state(const QString &name) const { return main().itemStates().state(source(name), targetRoot()); }
    // The colour in the middle of the tray icon's badge.
    QColor badgeColour() const
    {
        const QImage image = main().Tray->Icon().pixmap(32, 32).toImage();
        const QRect disc = warningBadgeRect(image.rect());
        return image.pixelColor(disc.center().x() - disc.width() / 4, disc.center().y());
    }

    RecordingNotices notices;
};

TEST_F(BackupHealth, AFailedScheduledRunIsRetriedAndToldOfOnceUntilItSucceeds)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 2);
    saveSettings();
    QDir(source(QStringLiteral("docs"))).removeRecursively();
    const QString failure = QStringLiteral("Source folder [") + source(QStringLiteral("docs")) +
                            QStringLiteral("] not available.. Skipping.");
    start();

    ASSERT_TRUE(waitFor([&] { return !notices.shown.isEmpty() && main().warningShown(); }));
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("The scheduled backup of ") + source(QStringLiteral("docs")) +
                                         QStringLiteral(" did not complete; see the log.")});
    EXPECT_EQ(state(QStringLiteral("docs")).lastRun->outcome, RunOutcome::Failed);
    EXPECT_EQ(state(QStringLiteral("docs")).lastRun->firstFailure, failure);
    EXPECT_EQ(badgeColour(), WarningBadge::Disc);
    EXPECT_TRUE(main().Tray->Hint().startsWith(QStringLiteral("Quillstow\r") + source(QStringLiteral("docs")) +
                                               QStringLiteral(": the last backup failed; no successful backup yet\r")))
        << main().Tray->Hint().toStdString();
    EXPECT_TRUE(main().StatusLabel->text().endsWith(QStringLiteral(" Backups: 0 fine, 1 failed, 0 stale.")))
        << main().StatusLabel->text().toStdString();
    EXPECT_EQ(startedRuns(failure), 1);

    // Not again before retryminutes (60) have passed since the run ended; then again, without a second notice
    // for the same failure.
    clock.advanceMs(59 * MinuteMs);
    ticks(20);
    EXPECT_EQ(startedRuns(failure), 1);
    clock.advanceMs(2 * MinuteMs);
    ASSERT_TRUE(waitFor([&] { return startedRuns(failure) == 2; }));
    ticks(20);
    EXPECT_EQ(notices.shown.size(), 1);

    // The source is back: the next retry succeeds, and the warning goes.
    dir.writeFile(QStringLiteral("source/docs/a.txt"), "a");
    clock.advanceMs(61 * MinuteMs);
    ASSERT_TRUE(waitFor([&] { return !main().warningShown(); }));
    EXPECT_EQ(state(QStringLiteral("docs")).lastRun->outcome, RunOutcome::Succeeded);
    EXPECT_NEAR(state(QStringLiteral("docs")).lastSuccess, clock.nowDays(), 1.0 / SecondsPerDay);
    EXPECT_TRUE(QFile::exists(backupOf(QStringLiteral("docs"), QStringLiteral("a.txt"))));
    EXPECT_NE(badgeColour(), WarningBadge::Disc);
    EXPECT_EQ(main().Tray->Hint().count(u'\r'), 1);
    EXPECT_EQ(notices.shown.size(), 1);
    ticks(5);
    EXPECT_TRUE(main().StatusLabel->text().endsWith(QStringLiteral(" Backups: 1 fine, 0 failed, 0 stale.")))
        << main().StatusLabel->text().toStdString();
}

TEST_F(BackupHealth, TheUsersNoIsNeitherToldOfNorRetried)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 2);
    seed.options.promptbefore = true;
    saveSettings();
    desktop.messages.answer = false;
    start();

    ASSERT_TRUE(
        waitFor([&] { return desktop.messages.questions.size() == 1 && state(QStringLiteral("docs")).known(); }));
    EXPECT_EQ(state(QStringLiteral("docs")).lastRun->outcome, RunOutcome::Refused);
    clock.advanceMs(61 * MinuteMs);
    ticks(20);
    EXPECT_EQ(desktop.messages.questions.size(), 1);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_FALSE(main().warningShown());
}

TEST_F(BackupHealth, AStaleItemWarnsInTheTrayAndTheListsAndRemindsOnceADay)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 9);
    addItem(QStringLiteral("new"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 9);
    saveSettings();
    ItemStateFile states(location().DataFolder + stateFileName);
    ItemRunRecord run;
    run.outcome = RunOutcome::Succeeded;
    run.started = clock.nowDays() - 9;
    run.ended = run.started;
    ASSERT_TRUE(states.record(source(QStringLiteral("docs")), targetRoot(), run));
    start();

    const QString warning = source(QStringLiteral("docs")) + QStringLiteral(": last successful backup 9 days ago");
    ASSERT_TRUE(waitFor([&] { return main().warningShown(); }));
    EXPECT_TRUE(main().Tray->Hint().startsWith(QStringLiteral("Quillstow\r") + warning + u'\r'));
    EXPECT_EQ(badgeColour(), WarningBadge::Disc);
    ASSERT_TRUE(waitFor([&] { return !notices.shown.isEmpty(); }));
    EXPECT_EQ(notices.shown, QStringList{warning});
    EXPECT_TRUE(main().StatusLabel->text().endsWith(QStringLiteral(" Backups: 0 fine, 0 failed, 1 stale.")));

    // Both item lists show the last success, marked; an item never run shows "never".
    const QString docsColumn = dateTimeToText(run.started) + QStringLiteral(" (stale)||");
    main().selectButtonClicked();
    const ListBox &select = *program->selectBackupWindow().ItemList;
    EXPECT_TRUE(select.shownLine(0).endsWith(QStringLiteral("||") + docsColumn)) << select.shownLine(0).toStdString();
    EXPECT_TRUE(select.shownLine(1).endsWith(QStringLiteral("||never||")));
    EXPECT_TRUE(program->settingsWindow().ItemList->shownLine(0).endsWith(docsColumn));
    program->selectBackupWindow().close();

    // Once a day at most, also across a restart of the program.
    clock.advanceMs(23 * 60 * MinuteMs);
    ticks(20);
    EXPECT_EQ(notices.shown.size(), 1);
    program.reset();
    start();
    ASSERT_TRUE(waitFor([&] { return main().warningShown(); }));
    ticks(20);
    EXPECT_TRUE(notices.shown.size() == 1);
    clock.advanceMs(2 * 60 * MinuteMs);
    ASSERT_TRUE(waitFor([&] { return notices.shown.size() == 2; }));
    EXPECT_EQ(notices.shown.last(),
              source(QStringLiteral("docs")) + QStringLiteral(": last successful backup 10 days ago"));

    // Without staledays a manual item is never stale: the icon is the plain one again.
    program->settings().options.staledays = 0;
    ASSERT_TRUE(waitFor([&] { return !main().warningShown(); }));
    EXPECT_NE(badgeColour(), WarningBadge::Disc);
    EXPECT_TRUE(main().StatusLabel->text().endsWith(QStringLiteral(" Backups: 1 fine, 0 failed, 0 stale.")));
}

} // namespace
