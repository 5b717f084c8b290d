/*
 * Tests the main window's close sequence. Each close asks a question: No minimises, and Yes ends
 * the program at once when idle. During a run Yes either waits for the run or aborts it, depending
 * on ignoreclosebackup. Session end asks nothing, and Backup or Abort pressed twice do not double
 * up. The runs are held at their prompt through runPaused, so each close comes from inside a live
 * run. ExitWrites checks which settings keys survive a second start and exit. WindowsOnScreen
 * checks that stored bounds lying off the screen are brought back onto it.
 */
#include "DesktopFixture.h"

#include "settings/IniFile.h"
#include "windows/MainWindow.h"
#include "windows/SelectBackupWindow.h"
#include "windows/WindowGeometryKeeper.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// desktop.messages.questions records this text once each time the close question is asked.
const QString CloseQuestion = QStringLiteral("Are you sure to close Quillstow?");

class CloseSequence : public DesktopFixture
{
protected:
    // The item was last run half a day ago on a 24-hour interval, so it waits for makeDue.
    // promptbefore gives runPaused its start question. With ignoreclosebackup true, a Yes during a
    // run lets the run finish; with false, it aborts the run.
    void start(bool ignoreclosebackup)
    {
        addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5,
                {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        seed.options.promptbefore = true;
        seed.options.ignoreclosebackup = ignoreclosebackup;
        saveSettings();
        startProgram();
    }

    // b.txt reaching the target shows the run copied through to the end.
    bool copied() const { return QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("b.txt"))); }
    int closeQuestions() const { return int(desktop.messages.questions.count(CloseQuestion)); }
};

TEST_F(CloseSequence, NoKeepsTheProgramMinimised)
{
    start(true);
    // false answers No to the close question.
    desktop.messages.answer = false;
    main().exitClicked();
    EXPECT_EQ(closeQuestions(), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(main().isMinimized());
    EXPECT_TRUE(main().Ticker->isActive());
}

TEST_F(CloseSequence, YesWhenIdleEndsTheProgram)
{
    start(true);
    // The recording host's default answer acts as Yes here, since quits becomes 1.
    main().close();
    EXPECT_EQ(closeQuestions(), 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(CloseSequence, YesDuringARunAbortsItThenEndsWhenAbortOnCloseIsChosen)
{
    start(false);
    // -1 shows whether whilePaused ever ran.
    int quitsDuringRun = -1;
    runPaused([&] {
        // A Yes inside the run does not quit at once; the quit comes after the run unwinds.
        main().close();
        quitsDuringRun = quits;
    });
    EXPECT_EQ(closeQuestions(), 1);
    EXPECT_EQ(quitsDuringRun, 0);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(logTexts().contains(QStringLiteral("..copy interrupted by user.")));
    EXPECT_FALSE(copied());
}

TEST_F(CloseSequence, YesDuringARunLetsItFinishThenEndsByDefault)
{
    start(true);
    int quitsDuringRun = -1;
    runPaused([&] {
        main().close();
        quitsDuringRun = quits;
        // Clicking Pause a second time resumes, so the run completes before the deferred quit.
        main().pauseButtonClicked(); // the user lets it go on
    });
    EXPECT_EQ(quitsDuringRun, 0);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(main().run.abort);
    EXPECT_TRUE(copied());
    EXPECT_EQ(logTexts().filter(QStringLiteral("Backup ready (")).size(), 1);
}

TEST_F(CloseSequence, SessionEndAsksNothingAndAbortsARun)
{
    start(true);
    // A session end from inside the run aborts it and quits with no question.
    runPaused([&] { program->sessionEnding(); });
    EXPECT_EQ(closeQuestions(), 0);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(main().startup.shuttingdown);
    EXPECT_FALSE(copied());
}

TEST_F(CloseSequence, SessionEndWhenIdleEndsAtOnce)
{
    start(true);
    program->sessionEnding();
    EXPECT_EQ(closeQuestions(), 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(CloseSequence, BackupWhileRunningStartsNothing)
{
    start(true);
    runPaused([&] {
        main().backupButtonClicked();
        // The refused Backup only logs. Abort then ends the paused run so that runPaused can
        // return.
        main().abortButtonClicked();
    });
    EXPECT_EQ(logTexts().count(QStringLiteral("Cannot start backup while backup is active.")), 1);
    EXPECT_EQ(logTexts().filter(QStringLiteral("BACKUP STARTED")).size(), 1);
}

TEST_F(CloseSequence, AbortTwiceIsOneRequest)
{
    start(true);
    main().abortButtonClicked();
    main().abortButtonClicked();
    EXPECT_TRUE(main().run.abort);
    // "Backup" clears an old request first, so every item runs.
    main().backupButtonClicked();
    EXPECT_TRUE(copied());
}

class ExitWrites : public CloseSequence
{
protected:
    QString key(const QString &name) const
    {
        // The key is read fresh from the file each time, in the settings section.
        return IniFile(location().SettingsFile).read().readString(QStringLiteral("settings"), name, QString());
    }
    void seedGeometry()
    {
        start(true);
        // The first program is ended before the geometry is written, so its own exit writes cannot
        // replace these values.
        program.reset();
        // On the screen with its frame.
        ASSERT_TRUE(seed.writeGeometry(WindowGeometry::MainWindow, {90, 80, 700, 400}));
        // The stamp is set three days back so it can be compared after the next exit.
        ASSERT_TRUE(seed.writeLastBackupTime(clock.nowDays() - 3));
    }
    void startAgainAndClose(bool maximised)
    {
        program = std::make_unique<DesktopProgram>(location(), clock, desktop.services(), [this] { ++quits; });
        program->start();
        if (maximised)
            main().showMaximized();
        ASSERT_TRUE(waitFor([this] { return main().Ticker->isActive(); }));
        main().close();
        // Resetting the program lets its exit writes reach the file before key() reads it.
        program.reset();
    }
};

TEST_F(ExitWrites, StartAndExitLeaveTheGeometryKeysAsTheyWere)
{
    seedGeometry();
    const QString lastBackup = key(QStringLiteral("lastbackuptime"));
    startAgainAndClose(false);
    EXPECT_EQ(key(QStringLiteral("left")), QStringLiteral("90"));
    EXPECT_EQ(key(QStringLiteral("top")), QStringLiteral("80"));
    EXPECT_EQ(key(QStringLiteral("width")), QStringLiteral("700"));
    EXPECT_EQ(key(QStringLiteral("height")), QStringLiteral("400"));
    EXPECT_EQ(key(QStringLiteral("lastbackuptime")), lastBackup);
}

TEST_F(ExitWrites, AMaximisedCloseKeepsTheOldGeometryKeysButWritesLastBackupTime)
{
    seedGeometry();
    const QString lastBackup = key(QStringLiteral("lastbackuptime"));
    // The stamp is emptied so the test can see the maximised close write it again.
    ASSERT_TRUE(IniFile(location().SettingsFile)
                    .writeString(QStringLiteral("settings"), QStringLiteral("lastbackuptime"), QString()));
    startAgainAndClose(true);
    EXPECT_EQ(key(QStringLiteral("left")), QStringLiteral("90"));
    EXPECT_EQ(key(QStringLiteral("width")), QStringLiteral("700"));
    EXPECT_EQ(key(QStringLiteral("height")), QStringLiteral("400"));
    EXPECT_FALSE(key(QStringLiteral("lastbackuptime")).isEmpty());
}

// Run once more at twice the scale on a laptop's screen (see CMakeLists.txt).
class WindowsOnScreen : public DesktopFixture
{
};

TEST_F(WindowsOnScreen, StoredBoundsBeyondTheScreenBringTheWholeWindowBack)
{
    const QRect screen = availableScreenAreas().first();
    // Bounds a larger screen, or the same screen at a smaller scale, left behind.
    // A size that fits either screen with its frame.
    const QSize size(630, 250);
    // With its top-left corner 100 px up and left of the screen's bottom-right corner, a 630x250
    // window would reach 530 px past the right edge and 150 px past the bottom. Start-up has to
    // move it.
    ASSERT_TRUE(seed.writeGeometry(WindowGeometry::MainWindow, {screen.bottomRight() - QPoint(100, 100), size}));
    ASSERT_TRUE(seed.writeGeometry(WindowGeometry::SelectBackupWindow, {screen.bottomRight() - QPoint(50, 50), size}));
    saveSettings();
    startProgram();
    // The frame, known once the window shows, lies on the screen too.
    ASSERT_TRUE(waitFor([&] { return screen.contains(main().frameGeometry()); }))
        << "frame " << main().frameGeometry().x() << ',' << main().frameGeometry().y() << ' '
        << main().frameGeometry().width() << 'x' << main().frameGeometry().height() << " on " << screen.width() << 'x'
        << screen.height();
    // Only the position moves; the stored size stays as it was.
    EXPECT_EQ(main().size(), size);

    main().selectButtonClicked();
    SelectBackupWindow &select = program->selectBackupWindow();
    EXPECT_TRUE(waitFor([&] { return screen.contains(select.frameGeometry()); }))
        << select.frameGeometry().x() << ',' << select.frameGeometry().y();
}

} // namespace
