/*
 * Tests ItemStateFile, which keeps for each source and target pair the last run, the time of the
 * last success and the time first recorded, plus a last-reminder time, in an ini file of its own.
 * Each record() writes the file at once. reread() opens a new instance to see what a fresh reader
 * gets. Passing the item list to record() lets it drop the sections of items that are no longer
 * listed. The tests also cover the file's permissions, its refusal of a link at its name, and how
 * it reads hand-edited values.
 */
#include "settings/ItemStateFile.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "widgetmodels/ListBoxLines.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The paths serve only as keys; nothing is created at them.
const QString A = QStringLiteral("/home/me/a");
const QString B = QStringLiteral("/home/me/b");
const QString Disk = QStringLiteral("/media/disk");

// Each run ends an hour after it starts and has fixed counts, so a round trip can be checked field
// by field. filesFailed is 2 only when a failure text is given.
ItemRunRecord run(RunOutcome outcome, double started, const QString &failure = {})
{
    ItemRunRecord record;
    record.outcome = outcome;
    record.started = started;
    record.ended = started + 1.0 / 24;
    record.firstFailure = failure;
    record.filesCopied = 12;
    record.filesDeleted = 3;
    record.filesFailed = failure.isEmpty() ? 0 : 2;
    record.bytesWritten = 5'000'000'000; // more than 32 bits hold
    return record;
}

QString itemLine(const QString &source, const QString &target)
{
    return source + QStringLiteral("||") + target + QStringLiteral("||Manual||0:00:00||||");
}

// What a new reader of the file sees.
ItemState reread(const QString &path, const QString &source, const QString &target)
{
    ItemStateFile file(path);
    EXPECT_TRUE(file.load());
    return file.state(source, target);
}

} // namespace

TEST(ItemStateFile, RecordsEveryOutcomeAndMovesTheLastSuccessOnlyWithASuccess)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("QuillstowState.ini"));
    const double day = toDays(FakeClock().now());
    // lastSuccess is 0 after the first failure and day + 1 after the success. It stays at day + 1
    // through Cancelled, Refused and Failed, and moves to day + 5 with the next success.
    const struct
    {
        RunOutcome outcome;
        double started;
        const char *failure;
        double lastSuccess; // after this run
    } runs[] = {
        {RunOutcome::Failed, day, "Target folder [/media/disk] not available.. Skipping.", 0},
        {RunOutcome::Succeeded, day + 1, "", day + 1},
        {RunOutcome::Cancelled, day + 2, "", day + 1},
        {RunOutcome::Refused, day + 3, "", day + 1},
        {RunOutcome::Failed, day + 4, "..failed to copy /home/me/a/x (1 KB): Permission denied", day + 1},
        {RunOutcome::Succeeded, day + 5, "", day + 5},
    };
    ItemStateFile file(path);
    ASSERT_TRUE(file.load()); // a missing file holds nothing
    EXPECT_FALSE(file.state(A, Disk).known());
    for (const auto &step : runs) {
        SCOPED_TRACE(runOutcomeName(step.outcome).toStdString() + " on day " + std::to_string(step.started - day));
        const ItemRunRecord record = run(step.outcome, step.started, QString::fromUtf8(step.failure));
        // Each step is written before it is reread, so every check runs against the file as it
        // stands after that run.
        ASSERT_TRUE(file.record(A, Disk, record));
        const ItemState state = reread(path, A, Disk);
        ASSERT_TRUE(state.known());
        EXPECT_EQ(state.lastRun->outcome, step.outcome);
        EXPECT_EQ(state.lastRun->firstFailure, record.firstFailure);
        EXPECT_EQ(state.lastRun->bytesWritten, record.bytesWritten);
        EXPECT_EQ(state.lastRun->filesCopied, 12);
        EXPECT_EQ(state.lastRun->filesDeleted, 3);
        EXPECT_EQ(state.lastRun->filesFailed, record.filesFailed);
        // Kept to the second.
        EXPECT_NEAR(state.lastRun->started, record.started, 1.0 / SecondsPerDay);
        EXPECT_NEAR(state.lastRun->ended, record.ended, 1.0 / SecondsPerDay);
        EXPECT_NEAR(state.lastSuccess, step.lastSuccess, 1.0 / SecondsPerDay);
        // firstRecorded stays at the first run's day through all six records, even though that
        // first run failed.
        EXPECT_NEAR(state.firstRecorded, day, 1.0 / SecondsPerDay);
    }
    EXPECT_FALSE(reread(path, B, Disk).known());
    EXPECT_FALSE(reread(path, Disk, A).known()); // source and target are not interchangeable
}

TEST(ItemStateFile, ItemsMovedInTheListKeepTheirStateAndRemovedOnesLeaveTheFile)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("QuillstowState.ini"));
    const QString c = QStringLiteral("/home/me/c");
    ListBoxLines items;
    items.setLines({itemLine(A, Disk), itemLine(B, Disk), itemLine(c, Disk)});
    ItemStateFile file(path);
    // With the list given, record can compare the file's sections against the items that exist
    // now.
    ASSERT_TRUE(file.record(A, Disk, run(RunOutcome::Succeeded, 100), &items));
    ASSERT_TRUE(file.record(B, Disk, run(RunOutcome::Failed, 101, QStringLiteral("..boom")), &items));
    ASSERT_TRUE(file.record(c, Disk, run(RunOutcome::Cancelled, 102), &items));

    // Moved up and down: nothing is keyed by position.
    ASSERT_TRUE(items.moveItemDown(0));
    ASSERT_TRUE(items.moveItemUp(2));
    EXPECT_EQ(items.getColValue(0, 0), B);
    EXPECT_EQ(reread(path, A, Disk).lastRun->outcome, RunOutcome::Succeeded);
    EXPECT_EQ(reread(path, B, Disk).lastRun->firstFailure, QStringLiteral("..boom"));

    // B removed: the next record drops it; the others stay.
    items.setSelectedRow(0);
    items.deleteSelected();
    // B's section goes when a later record sees the list without it, here A's record.
    ASSERT_TRUE(file.record(A, Disk, run(RunOutcome::Refused, 103), &items));
    EXPECT_FALSE(reread(path, B, Disk).known());
    EXPECT_EQ(reread(path, A, Disk).lastRun->outcome, RunOutcome::Refused);
    EXPECT_EQ(reread(path, c, Disk).lastRun->outcome, RunOutcome::Cancelled);
    // Not only B's state but every trace of its path is gone from the file.
    EXPECT_FALSE(QString::fromUtf8(readWholeFile(path)).contains(B));
}

TEST(ItemStateFile, IsPrivateReplacedWholeAndNeverWrittenThroughALink)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("QuillstowState.ini"));
    ItemStateFile file(path);
    ASSERT_TRUE(file.record(A, Disk, run(RunOutcome::Succeeded, 100)));
    // 0600 lets only the owner read and write the file.
    EXPECT_EQ(permissionBits(path), 0600);
    // This write touches only the reminder; the fresh reader still finding A's state shows the
    // items survived it.
    ASSERT_TRUE(file.setLastReminder(100.5));
    ItemStateFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_NEAR(again.lastReminder(), 100.5, 1.0 / SecondsPerDay);
    EXPECT_TRUE(again.state(A, Disk).known());

    // A link planted at its name is neither followed nor replaced.
    const QString elsewhere = dir.writeFile(QStringLiteral("elsewhere.txt"), "keep");
    // The file is removed and a link to elsewhere is put at its name.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    QString error;
    // load fails with a message and forgets the state it had loaded, so A reads as unknown. record
    // then refuses, and elsewhere still holds keep.
    EXPECT_FALSE(again.load(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(again.state(A, Disk).known());
    EXPECT_FALSE(again.record(A, Disk, run(RunOutcome::Failed, 101)));
    EXPECT_EQ(readWholeFile(elsewhere), QByteArray("keep"));
}

TEST(ItemStateFile, ReadsWhatItCanOfAnEditedFile)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("QuillstowState.ini"));
    // sectionOf gives the section name the file uses for a pair, so the test can write sections by
    // hand, with the same CRLF line ends.
    const QString section = ItemStateFile::sectionOf(A, Disk);
    dir.writeFile(QStringLiteral("QuillstowState.ini"),
                  ("[" + section + "]\r\noutcome=exploded\r\n[" + ItemStateFile::sectionOf(B, Disk) +
                   "]\r\noutcome=FAILED\r\nstarted=not a date\r\nfilescopied=x\r\n")
                      .toUtf8());
    ItemStateFile file(path);
    ASSERT_TRUE(file.load());
    EXPECT_FALSE(file.state(A, Disk).known()); // an outcome it does not know is no run
    const ItemState b = file.state(B, Disk);
    ASSERT_TRUE(b.known());
    // FAILED is read regardless of case. The unreadable started and filescopied values fall back
    // to 0 while the run itself is kept.
    EXPECT_EQ(b.lastRun->outcome, RunOutcome::Failed);
    EXPECT_EQ(b.lastRun->started, 0);
    EXPECT_EQ(b.lastRun->filesCopied, 0);
}
