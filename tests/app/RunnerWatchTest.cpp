// quillstow-run --watch as a real process: it starts due items by itself, follows edits of the settings
// file, holds the single-instance lock, and ends cleanly on SIGTERM, also in the middle of a copy.

#include "RunnerFixture.h"
#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "settings/ItemStateFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace {

class RunnerWatchTest : public RunnerFixture
{
protected:
    void startWatching(QProcess &process) { start(process, withSettings({QStringLiteral("--watch")})); }

    static void terminate(QProcess &process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(FinishMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // The time stamp of the first log line that holds the text.
    static double lineTime(const QString &log, const QString &text)
    {
        for (const QString &line : log.split(u'\n')) {
            const qsizetype mark = line.indexOf(QStringLiteral("> "));
            double when = 0;
            if (mark > 0 && line.indexOf(text, mark) > 0 && textToDateTime(line.left(mark), when))
                return when;
        }
        return -1;
    }

    // Waits until a run of the item that started after the given time is recorded (after its last log line),
    // so a SIGTERM cannot stop it first.
    RunOutcome recordedOutcome(const QString &name, double startedAfter = 0) const
    {
        ItemStateFile states(temp.filePath(QStringLiteral("data/QuillstowState.ini")));
        const QDeadlineTimer deadline(FinishMs);
        while (!deadline.hasExpired()) {
            states.load();
            const ItemState state = states.state(source(name), temp.filePath(QStringLiteral("target/") + name));
            if (state.known() && state.lastRun->started > startedAfter)
                return state.lastRun->outcome;
            QThread::msleep(20);
        }
        ADD_FAILURE() << "no run of " << name.toStdString() << " recorded";
        return RunOutcome::Failed;
    }

    QString lastBackupInFile() const
    {
        SettingsModel saved(m_settingsFile);
        saved.loadsettings();
        return saved.items.getColValue(0, 4);
    }
};

} // namespace

TEST_F(RunnerWatchTest, DueItemRunsWithinTwoTicksIsStampedAndTheLockIsHeld)
{
    // An unreadable Last Backup counts as long ago: the item is due at once.
    addItem(QStringLiteral("one"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"));
    save();
    temp.writeFile(QStringLiteral("source/one/a.txt"), "first");

    QProcess process;
    startWatching(process);
    QByteArray out;
    ASSERT_TRUE(readUntil(process, out, "> Backup ready (")) << out.toStdString();
    const QString log = QString::fromUtf8(out);

    const double started = lineTime(log, QStringLiteral("Quillstow Started."));
    const double begun = lineTime(log, QStringLiteral("BACKUP STARTED"));
    ASSERT_GT(started, 0) << log.toStdString();
    ASSERT_GT(begun, 0) << log.toStdString();
    EXPECT_LE((begun - started) * SecondsPerDay, 2.5) << log.toStdString();
    EXPECT_EQ(readWholeFile(backup(QStringLiteral("one"), QStringLiteral("a.txt"))), QByteArray("first"));

    double stamped = 0;
    ASSERT_TRUE(textToDateTime(lastBackupInFile(), stamped)) << lastBackupInFile().toStdString();
    EXPECT_NEAR(stamped, begun, 2.0 / SecondsPerDay);

    EXPECT_EQ(recordedOutcome(QStringLiteral("one")), RunOutcome::Succeeded);

    // The watcher holds the single-instance lock for its whole life.
    EXPECT_EQ(run(withSettings({QStringLiteral("--all")})).exitCode, 3);

    terminate(process);
    out += process.readAllStandardOutput();
    // Stamped, the item is not due again for a day.
    EXPECT_EQ(QString::fromUtf8(out).count(QStringLiteral("BACKUP STARTED")), 1);
    // The run is recorded as the desktop program records one.
    const Outcome status = run(withSettings({QStringLiteral("--status")}));
    EXPECT_EQ(status.exitCode, 0) << status.out.toStdString() << status.err.toStdString();
}

TEST_F(RunnerWatchTest, AFailedItemIsStartedAgainRetryMinutesAfterItsRunButACancelledOneIsNot)
{
    // Both stamped now, so neither is due by its schedule for a day; both last ran 61 minutes ago.
    const double now = SystemClock::instance().nowDays();
    addItem(QStringLiteral("cancelled"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"),
            dateTimeToText(now));
    addItem(QStringLiteral("failed"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"),
            dateTimeToText(now));
    save();
    ItemStateFile states(temp.filePath(QStringLiteral("data/QuillstowState.ini")));
    for (const auto &[name, outcome] : {std::pair{QStringLiteral("cancelled"), RunOutcome::Cancelled},
                                        std::pair{QStringLiteral("failed"), RunOutcome::Failed}}) {
        ItemRunRecord run;
        run.outcome = outcome;
        run.started = now - 62.0 / (24 * 60);
        run.ended = now - 61.0 / (24 * 60);
        ASSERT_TRUE(states.record(source(name), temp.filePath(QStringLiteral("target/") + name), run));
    }

    QProcess process;
    startWatching(process);
    QByteArray out;
    ASSERT_TRUE(readUntil(process, out, "> Backup ready (")) << out.toStdString();
    EXPECT_EQ(recordedOutcome(QStringLiteral("failed"), now - 1.0 / (24 * 60)), RunOutcome::Succeeded);
    terminate(process);
    out += process.readAllStandardOutput();
    // The upper item, had it been due, would have started first.
    const QString log = QString::fromUtf8(out);
    EXPECT_EQ(log.count(QStringLiteral("BACKUP STARTED")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("--- [") + source(QStringLiteral("failed")) +
                             QStringLiteral("] BACKUP STARTED ---")))
        << log.toStdString();
}

TEST_F(RunnerWatchTest, EditsOfTheSettingsFileTakeEffectWhileWatching)
{
    addItem(QStringLiteral("one"));
    save();
    temp.writeFile(QStringLiteral("source/one/a.txt"), "edited in");

    QProcess process;
    startWatching(process);
    QByteArray out;
    ASSERT_TRUE(readUntil(process, out, "> Quillstow Started.")) << out.toStdString();
    EXPECT_FALSE(readUntil(process, out, "BACKUP STARTED", 1500)); // a Manual item is never started

    m_settings.items.setColValue(0, 2, QStringLiteral("Defined Interval"));
    m_settings.items.setColValue(0, 3, QStringLiteral("24:00:00"));
    save();
    ASSERT_TRUE(readUntil(process, out, "> Backup ready (")) << out.toStdString();
    EXPECT_EQ(readWholeFile(backup(QStringLiteral("one"), QStringLiteral("a.txt"))), QByteArray("edited in"));
    terminate(process);
}

TEST_F(RunnerWatchTest, SigtermDuringALongCopyEndsAfterTheFinalSteps)
{
    addItem(QStringLiteral("one"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"));
    m_settings.options.showactions = true; // logs "..copying" as the copy begins
    save();
    ASSERT_TRUE(makeLongCopy(source(QStringLiteral("one"))));

    QProcess process;
    startWatching(process);
    QByteArray out;
    ASSERT_TRUE(readUntil(process, out, "> ..copying ")) << out.toStdString();
    terminate(process);
    out += process.readAllStandardOutput();
    const QString log = QString::fromUtf8(out);

    EXPECT_TRUE(log.contains(QStringLiteral("> ..copy interrupted by user.\n"))) << log.toStdString();
    EXPECT_LT(copiedCount(log), LongCopyFiles);
    EXPECT_TRUE(log.contains(QStringLiteral("> Backup aborted (")));
    EXPECT_TRUE(copyLeftovers(backup(QStringLiteral("one"), QString())).isEmpty());
}
