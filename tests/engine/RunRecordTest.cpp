// What a run of an item records when it ends: its outcome, times, counts and first failure, in the state
// file of the data folder.

#include "EngineTestSupport.h"

#include "platform/Conventions.h"
#include "settings/ItemStateFile.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Fixture that hands the engine a state file in the temporary folder and a fake clock, so run
// records can be read back from disk with known times.
class RunRecordTest : public EngineTest
{
protected:
    RunRecordTest()
    {
        // Runs are recorded into states; NoRecordWithoutARunOfAnItem checks that this file is not
        // even created when no item runs.
        engine.setStateFile(&states);
        // Every step takes a moment of the fake clock, so a run ends after it started.
        host.onProcessEvents = [this] { clock.advanceMs(250); };
    }

    // The item's state as a new reader of the file finds it.
    ItemState stored() const
    {
        // A fresh ItemStateFile reads what was written to disk rather than what the engine's own
        // object holds in memory.
        ItemStateFile file(states.path());
        EXPECT_TRUE(file.load());
        return file.state(m_source, m_target);
    }

    ItemStateFile states{temp.filePath(QStringLiteral("QuillstowState.ini"))};
};

} // namespace

TEST_F(RunRecordTest, SuccessRecordsCountsBytesAndTheLastSuccess)
{
    // Worked bytes: "abc" (3) plus "hello" (5) gives bytesWritten 8 for the two copied files.
    temp.writeFile(QStringLiteral("source/a.txt"), "abc");
    temp.writeFile(QStringLiteral("source/sub/b.txt"), "hello");
    const double started = clock.nowDays();
    ASSERT_TRUE(backup());
    ASSERT_TRUE(engine.lastRecord());
    const ItemRunRecord &first = *engine.lastRecord();
    EXPECT_EQ(first.outcome, RunOutcome::Succeeded);
    // The start can be compared exactly because the fake clock moves only when the host processes
    // events, and none have happened yet.
    EXPECT_EQ(first.started, started);
    EXPECT_GT(first.ended, first.started);
    EXPECT_EQ(first.filesCopied, 2);
    EXPECT_EQ(first.filesDeleted, 0);
    EXPECT_EQ(first.filesFailed, 0);
    EXPECT_EQ(first.bytesWritten, 8);
    EXPECT_TRUE(first.firstFailure.isEmpty());
    ItemState state = stored();
    ASSERT_TRUE(state.known());
    EXPECT_EQ(state.lastRun->outcome, RunOutcome::Succeeded);
    // Stored times are in days, so one second is 1 / SecondsPerDay.
    EXPECT_NEAR(state.lastSuccess, started, 1.0 / SecondsPerDay);

    // One file gone, one changed: synchronisation's deletions are counted too.
    clock.advanceDays(1);
    ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("a.txt"))));
    // "hello, world" is 12 bytes, and bytesWritten is expected to be 12, so the record counts only
    // this run's bytes, not a running total.
    temp.writeFile(QStringLiteral("source/sub/b.txt"), "hello, world");
    ASSERT_TRUE(backup());
    EXPECT_EQ(engine.lastRecord()->filesCopied, 1);
    EXPECT_EQ(engine.lastRecord()->filesDeleted, 1);
    EXPECT_EQ(engine.lastRecord()->bytesWritten, 12);
    state = stored();
    // After the clock has moved on a day, lastSuccess must lie within a day of now and more than
    // half a day past the first run, so it cannot still hold the first success.
    EXPECT_NEAR(state.lastSuccess, clock.nowDays(), 1.0); // moved on
    EXPECT_GT(state.lastSuccess, started + 0.5);
}

TEST_F(RunRecordTest, EveryOutcomeIsRecordedWithTheFirstFailureAndKeepsTheLastSuccess)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "abc");
    ASSERT_TRUE(backup());
    // None of the cases below succeeds, so each must leave this seeding success as the stored
    // lastSuccess.
    const double success = stored().lastSuccess;
    ASSERT_NE(success, 0);

    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        RunOutcome outcome;
        QString firstFailure; // empty: none
    };
    const QString away = m_target + QStringLiteral("-away");
    // Only the missing target produces a first-failure text. A prompt or preview that nobody
    // answers ends as Failed rather than Refused or Cancelled, even though the fake's answer is No
    // or Cancel.
    const Case cases[] = {
        {"target folder missing", [&] { ASSERT_TRUE(QDir().rename(m_target, away)); }, RunOutcome::Failed,
         QStringLiteral("Target folder [") + m_target + QStringLiteral("] not available.. Skipping.")},
        {"the preview's Cancel Backup",
         [&] {
             settings.options.showchanged = true;
             host.continuePreview = false;
         },
         RunOutcome::Cancelled,
         {}},
        {"Abort during the run",
         [&] { host.onProcessEvents = [&] { state.abort = true; }; },
         RunOutcome::Cancelled,
         {}},
        {"No to the prompt before the run",
         [&] {
             settings.options.promptbefore = true;
             host.answer = [](const QString &) { return RunHost::Answer::No; };
         },
         RunOutcome::Refused,
         {}},
        {"No to a mass deletion",
         [&] {
             ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("a.txt"))));
             host.massDeletionAnswer = RunHost::Answer::No;
         },
         RunOutcome::Refused,
         {}},
        {"a prompt nobody was there to answer",
         [&] {
             settings.options.promptbefore = true;
             host.userAnswers = false;
             host.answer = [](const QString &) { return RunHost::Answer::No; };
         },
         RunOutcome::Failed,
         {}},
        {"a preview nobody was there to confirm",
         [&] {
             settings.options.showchanged = true;
             host.userAnswers = false;
             host.continuePreview = false;
         },
         RunOutcome::Failed,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the backed-up tree and the fixture's answers.
        if (QFile::exists(away)) {
            ASSERT_TRUE(QDir().rename(away, m_target));
        }
        // The host settings go back to the fixture's defaults, including the clock hook that the
        // Abort case replaced.
        settings.options.showchanged = false;
        settings.options.promptbefore = false;
        host.continuePreview = true;
        host.userAnswers = true;
        host.answer = nullptr;
        host.massDeletionAnswer = RunHost::Answer::Yes;
        host.onProcessEvents = [this] { clock.advanceMs(250); };
        state.abort = false;
        // Each case gets a file to copy (new.txt) and a stray file to delete in the item's folder,
        // so any run that carried on would change the backup; a.txt is rewritten because the
        // mass-deletion case removes it.
        temp.writeFile(QStringLiteral("source/a.txt"), "abc");
        temp.writeFile(QStringLiteral("source/new.txt"), "new");
        temp.writeFile(QStringLiteral("target/") + engine.sourceFolderName(m_source) + QStringLiteral("/stray.txt"),
                       "s");
        // Moving a day gives each case a start that differs from the seeding run's, so an
        // unchanged lastSuccess really means it was kept.
        clock.advanceDays(1);
        c.arrange();

        backup();
        ASSERT_TRUE(engine.lastRecord());
        EXPECT_EQ(engine.lastRecord()->outcome, c.outcome);
        EXPECT_EQ(engine.lastRecord()->firstFailure, c.firstFailure);

        const ItemState state = stored();
        ASSERT_TRUE(state.known());
        EXPECT_EQ(state.lastRun->outcome, c.outcome);
        EXPECT_EQ(state.lastRun->firstFailure, engine.lastRecord()->firstFailure);
        EXPECT_NEAR(state.lastRun->started, engine.lastRecord()->started, 1.0 / SecondsPerDay);
        EXPECT_NEAR(state.lastSuccess, success, 1.0 / SecondsPerDay);
    }
}

TEST_F(RunRecordTest, AFileThatCannotBeCopiedIsTheFirstFailureAndCounted)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "abc");
    ASSERT_TRUE(backup());
    temp.writeFile(QStringLiteral("source/b.txt"), "bbbb");
    // Locking the item's folder makes the copy of b.txt fail; the test is skipped where no lock
    // can be taken.
    FolderLock lock(itemFolder());
    if (!lock.locked())
        GTEST_SKIP() << "cannot lock a folder here";
    backup();
    ASSERT_TRUE(engine.lastRecord());
    EXPECT_EQ(engine.lastRecord()->outcome, RunOutcome::Failed);
    // The first failure is the per-file message; the step's "error(s) while copying" summary is
    // logged once, later, and must not replace it.
    EXPECT_TRUE(engine.lastRecord()->firstFailure.startsWith(QStringLiteral("..failed to copy ") +
                                                             sourceFile(QStringLiteral("b.txt"))))
        << engine.lastRecord()->firstFailure.toStdString();
    EXPECT_EQ(engine.lastRecord()->filesFailed, 1);
    EXPECT_EQ(engine.lastRecord()->filesCopied, 0);
    EXPECT_EQ(engine.lastRecord()->bytesWritten, 0);
    // The summary line of the step came later and is not the first failure.
    EXPECT_EQ(messagesStartingWith(QStringLiteral("..error(s) while copying")).size(), 1);
}

TEST_F(RunRecordTest, NoRecordWithoutARunOfAnItem)
{
    // A source that does not exist makes backUpItem return false without leaving a record.
    EXPECT_FALSE(engine.backUpItem(QStringLiteral("x"), QStringLiteral("/no/source"), m_target));
    EXPECT_FALSE(engine.lastRecord());
    // With abort already set, the backup fails before any item runs, so there is still no record
    // and the state file is never created.
    state.abort = true;
    EXPECT_FALSE(backup());
    EXPECT_FALSE(engine.lastRecord());
    EXPECT_FALSE(QFile::exists(states.path()));
}
