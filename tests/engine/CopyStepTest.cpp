// Change detection and the copy step: what is copied, the log lines, abort, pause and vanished files.

#include "platform/FileRoutines.h"
#include "engine/BuildFileList.h"
#include "engine/CopyChangedFiles.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "engine/TargetTree.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed modification time, in whole seconds, given to the source files; each target copy's time is
// set relative to it, from one nanosecond to a day away, so whether a copy happens depends only on
// the target's time and size.
constexpr std::int64_t BaseTime = 1'700'000'000;

// Builds the status the listing would record for a path from stat: size (0 for a folder),
// modification seconds and nanoseconds, and mode, so a hand-built list matches the files on disk.
FileList::Status statusOf(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return FileList::Status{S_ISDIR(st.st_mode) ? 0 : st.st_size, st.st_mtim.tv_sec,
                            static_cast<std::uint32_t>(st.st_mtim.tv_nsec), st.st_mode};
}

} // namespace

class CopyStepTest : public EngineTest
{
protected:
    // The item folder must exist before any step runs: copyStep roots its TargetTree there, and
    // the leftover test stats it for its inode.
    void SetUp() override { QDir().mkpath(itemFolder()); }

    // A source file and, when targetContent is given, its earlier copy in the target.
    void pair(const QString &name, const QByteArray &sourceContent, std::int64_t sourceTime,
              const QByteArray &targetContent, std::int64_t targetTime, long targetNs = 0)
    {
        // The time is set after writing, because writing the content would otherwise leave the
        // file at the current time.
        setMtime(temp.writeFile(QStringLiteral("source/") + name, sourceContent), sourceTime);
        const QString target = targetFile(name);
        // Names with folders, such as "one/two/x", need their target folders before QFile can
        // create the file.
        QDir().mkpath(QFileInfo(target).path());
        QFile file(target);
        // An ASSERT inside a void helper only returns from pair; the calling test keeps running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(targetContent);
        file.close();
        // Nanoseconds go to the target only, so a copy that is one nanosecond away from the
        // source's whole second still counts as changed.
        setMtime(target, targetTime, targetNs);
    }

    // count source files "f000.txt", "f001.txt", …, each holding content(i, name); their names in order.
    QStringList numberedFiles(int count, const std::function<QByteArray(int, const QString &)> &content)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // Three zero-padded digits keep names in numeric order when sorted: i = 7 gives
            // "f007.txt", so a sorted directory listing can be compared with the list order.
            const QString name = QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
            temp.writeFile(QStringLiteral("source/") + name, content(i, name));
            names.append(name);
        }
        return names;
    }

    // Runs only the copy step on lists the test prepared, skipping the listing a full backup run
    // would do; attempts and copied are written by copyChangedFiles, and its return value says
    // whether the step finished without failure or abort.
    bool copyStep(const FileList &source, const FileList &target, int &attempts, int &copied)
    {
        // The tree is rebuilt on each call, so it sees the target as it is after any earlier step
        // or change made by the test.
        const TargetTree tree(QFile::encodeName(itemFolder()));
        return copyChangedFiles(context, source, target, tree, attempts, copied, itemFolder());
    }

    // The source list in the given order, as a listing might have returned it.
    FileList sourceListOf(const QStringList &relativePaths)
    {
        FileList list;
        // The list is rooted at the source folder, and the relative paths are appended in the
        // order given, which is the order the step walks them.
        list.reset(m_source);
        for (const QString &rel : relativePaths)
            EXPECT_TRUE(list.append(rel.toStdString(), statusOf(sourceFile(rel))));
        return list;
    }
};

TEST_F(CopyStepTest, CopiesNewAndChangedFilesOnly)
{
    // One source/target pair per row: targetContent and its time decide whether the step should
    // copy the source over it.
    struct Case
    {
        const char *name;
        QByteArray targetContent;
        std::int64_t targetTime;
        long targetNs;
        bool copied;
    };
    // The target keeps nanoseconds: any other time is another version, however close.
    const Case cases[] = {
        {"unchanged.txt", "same", BaseTime, 0, false},
        {"a-second-off.txt", "same", BaseTime - 1, 0, true},
        {"a-nanosecond-off.txt", "same", BaseTime - 1, 999'999'999, true},
        {"a-day-off.txt", "same", BaseTime - 86400, 0, true},
        {"target-newer-same-size.txt", "same", BaseTime + 3, 0, true},
        {"size-changed.txt", "samesame", BaseTime, 0, true},
        {"target-newer-and-larger.txt", "a much longer old copy", BaseTime + 86400, 0, true},
    };
    // Every source holds "same" at BaseTime, so only the target side differs between rows.
    for (const Case &c : cases)
        pair(QString::fromLatin1(c.name), "same", BaseTime, c.targetContent, c.targetTime, c.targetNs);
    // A source file with no copy in the target at all.
    setMtime(temp.writeFile(QStringLiteral("source/new.txt"), "brand new"), BaseTime);
    // Turns on the per-file log lines that the checks below look for.
    settings.options.showactions = true;

    ASSERT_TRUE(backup());

    for (const Case &c : cases) {
        // An unchanged row must keep its target content; a copied row must now hold the source's
        // content.
        const QByteArray expected = c.copied ? QByteArray("same") : c.targetContent;
        EXPECT_EQ(readWholeFile(targetFile(QString::fromLatin1(c.name))), expected) << c.name;
        if (c.copied) {
            // A copy takes the source's modification time, which is what makes the second run
            // below find it unchanged.
            EXPECT_EQ(mtimeSeconds(targetFile(QString::fromLatin1(c.name))), BaseTime) << c.name;
        }
    }
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("new.txt"))), QByteArray("brand new"));
    // Seven copies: six rows differ from their source and new.txt is new; unchanged.txt is left
    // alone.
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..7/7 files copied")));
    // The target held "samesame" (8 bytes) and the source "same" (4), so the line reads from the
    // target's size to the source's.
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..file ") + sourceFile(QStringLiteral("size-changed.txt")) +
                                      QStringLiteral(" size is changed (8 Byte(s) to 4 Byte(s))")));
    // Exactly one time-changed line for this file; the text after the opening parenthesis is not
    // pinned down here.
    EXPECT_EQ(messagesStartingWith(QStringLiteral("..file ") + sourceFile(QStringLiteral("a-day-off.txt")) +
                                   QStringLiteral(" time is changed ("))
                  .size(),
              1);

    // A second run finds everything unchanged.
    log.messages.clear();
    ASSERT_TRUE(backup());
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..copying")).isEmpty());
    // Nothing needs copying, so both counts are zero.
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..0/0 files copied")));
}

TEST_F(CopyStepTest, CreatesTheFolderChainBeforeCopyingIntoIt)
{
    temp.writeFile(QStringLiteral("source/one/two/three.txt"), "3");
    settings.options.showactions = true;
    ASSERT_TRUE(backup());
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("one/two/three.txt"))), QByteArray("3"));
    // The target folder's creation must be logged, and logged before the copy into it starts.
    const qsizetype created = messageIndex(QStringLiteral("..directory ") + targetFile(QStringLiteral("one/two")) +
                                           QStringLiteral(" created"));
    const qsizetype copying =
        messageIndex(QStringLiteral("..copying ") + sourceFile(QStringLiteral("one/two/three.txt")) +
                     QStringLiteral(" (1 Byte(s))"));
    ASSERT_GE(created, 0);
    ASSERT_GE(copying, 0);
    EXPECT_LT(created, copying);
}

TEST_F(CopyStepTest, NothingToCopyGivesZeroCounts)
{
    FileList source = sourceListOf({});
    const FileList target = listedTarget();
    // Starting at -1 shows the step itself sets both counts, to zero here.
    int attempts = -1;
    int copied = -1;
    EXPECT_TRUE(copyStep(source, target, attempts, copied));
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(copied, 0);
}

TEST_F(CopyStepTest, FileThatVanishedAfterListingIsSkippedSilently)
{
    temp.writeFile(QStringLiteral("source/gone.txt"), "g");
    temp.writeFile(QStringLiteral("source/stays.txt"), "s");
    FileList source = sourceListOf({QStringLiteral("gone.txt"), QStringLiteral("stays.txt")});
    // Removed after the list was taken, so the step still meets the entry but the file is gone.
    QFile::remove(sourceFile(QStringLiteral("gone.txt")));
    const FileList target = listedTarget();
    settings.options.showactions = true;
    int attempts = 0;
    int copied = 0;
    EXPECT_TRUE(copyStep(source, target, attempts, copied));
    // The vanished file counts neither as an attempt nor as a failure, and gets no log line of its
    // own.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(log.messages, QStringList{QStringLiteral("..copying ") + sourceFile(QStringLiteral("stays.txt")) +
                                        QStringLiteral(" (1 Byte(s))")});
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("gone.txt"))));
}

TEST_F(CopyStepTest, AbortDuringALargeCopyKeepsThePreviousCopyAndStopsAtTheNextEntry)
{
    // 40 << 20 is 41,943,040 bytes, shown as "40,00 MB"; the target holds an older copy of the
    // same time but another size, so it must be replaced.
    pair(QStringLiteral("big.bin"), filled(40 << 20, 'N'), BaseTime, "previous backup", BaseTime);
    temp.writeFile(QStringLiteral("source/after.txt"), "a");
    FileList source = sourceListOf({QStringLiteral("big.bin"), QStringLiteral("after.txt")});
    const FileList target = listedTarget();
    // Even with failures skipped, an abort still ends the step.
    settings.options.skipexceptions = true;
    // The Abort button, pressed while the big file is being copied.
    host.onProcessEvents = [&] {
        // Sets abort once the step's progress caption names big.bin, that is while it is being
        // copied.
        if (host.captions[RecordingHost::index(RunHost::Bar::Step)] == QStringLiteral("big.bin"))
            state.abort = true;
    };
    int attempts = 0;
    int copied = 0;
    EXPECT_FALSE(copyStep(source, target, attempts, copied));

    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("big.bin"))), QByteArray("previous backup"));
    // Only big.bin is in the folder, hidden files included, so the partial copy left no temporary
    // file behind.
    EXPECT_EQ(QDir(itemFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.bin")});
    ASSERT_EQ(log.messages.size(), 2);
    EXPECT_TRUE(log.messages[0].startsWith(QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("big.bin")) +
                                           QStringLiteral(" (40,00 MB): ")))
        << log.messages[0].toStdString();
    // The failure line ends with the message also kept in state.lastCopyErrorMsg.
    EXPECT_EQ(log.messages[0], QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("big.bin")) +
                                   QStringLiteral(" (40,00 MB): ") + state.lastCopyErrorMsg);
    EXPECT_FALSE(state.lastCopyErrorMsg.isEmpty());
    EXPECT_EQ(log.messages[1], QStringLiteral("..copy interrupted by user."));
    // Ended early: attempts keeps the number of source entries.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(copied, 0);
}

TEST_F(CopyStepTest, WithoutSkipExceptionsAFailedCopyEndsTheLoop)
{
    // A folder in the target where the source has a file: the copy cannot replace it.
    temp.writeFile(QStringLiteral("source/clash"), "file");
    // Puts a folder named clash, with a file in it, where the source has a plain file.
    writeAt(targetFile(QStringLiteral("clash/inside.txt")), "i");
    temp.writeFile(QStringLiteral("source/second.txt"), "s");
    FileList source = sourceListOf({QStringLiteral("clash"), QStringLiteral("second.txt")});
    const FileList target = listedTarget();
    int attempts = 0;
    int copied = 0;

    // Without skipping, the first failure ends the loop: second.txt is neither attempted nor
    // copied.
    settings.options.skipexceptions = false;
    EXPECT_FALSE(copyStep(source, target, attempts, copied));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(copied, 0);
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("second.txt"))));
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].startsWith(QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("clash")) +
                                           QStringLiteral(" (4 Byte(s)): ")));

    // With skipping, the step goes past the clash and copies second.txt, but still returns false
    // because one copy failed; the target folder stays as it was.
    settings.options.skipexceptions = true;
    EXPECT_FALSE(copyStep(source, target, attempts, copied));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("second.txt"))));
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("clash/inside.txt"))));
}

TEST_F(CopyStepTest, FolderThatCannotBeMadeIsReported)
{
    // A file where the new file's folder should be.
    temp.writeFile(QStringLiteral("source/sub/new.txt"), "n");
    // A plain file named sub in the target blocks creating the folder the new file needs.
    writeAt(targetFile(QStringLiteral("sub")), "in the way");
    // The folder is listed before its file, as a listing gives them.
    FileList source = sourceListOf({QStringLiteral("sub"), QStringLiteral("sub/new.txt")});
    const FileList target = listedTarget();
    int attempts = 0;
    int copied = 0;
    settings.options.skipexceptions = false;
    EXPECT_FALSE(copyStep(source, target, attempts, copied));
    // The only log line is the folder failure; with failures not skipped, new.txt is never
    // attempted.
    EXPECT_EQ(log.messages,
              QStringList{QStringLiteral("..failed to create directory ") + targetFile(QStringLiteral("sub"))});
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("sub"))), QByteArray("in the way"));
}

TEST_F(CopyStepTest, PauseHoldsTheCopyUntilResumedAndAbortStillWorks)
{
    temp.writeFile(QStringLiteral("source/first.txt"), "1");
    temp.writeFile(QStringLiteral("source/second.txt"), "2");
    FileList source = sourceListOf({QStringLiteral("first.txt"), QStringLiteral("second.txt")});
    const FileList target = listedTarget();
    int attempts = 0;
    int copied = 0;

    // Paused from the start: nothing is copied while paused; resuming lets the copy go on.
    state.paused = true;
    int callsWhilePaused = 0;
    // Runs while the step waits; each call made while paused checks that nothing was copied yet,
    // and the third call resumes.
    host.onProcessEvents = [&] {
        if (!state.paused)
            return;
        EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("first.txt"))));
        if (++callsWhilePaused == 3)
            state.paused = false;
    };
    EXPECT_TRUE(copyStep(source, target, attempts, copied));
    // The step kept calling the host while paused, exactly three times before it was resumed.
    EXPECT_EQ(callsWhilePaused, 3);
    EXPECT_EQ(copied, 2);

    // Abort while paused ends the step.
    QDir(itemFolder()).removeRecursively();
    QDir().mkpath(itemFolder());
    state.paused = true;
    host.onProcessEvents = [&] { state.abort = true; };
    EXPECT_FALSE(copyStep(source, target, attempts, copied));
    // copied was 2 from the first run; the step sets it afresh, so 0 means nothing was copied
    // after the abort.
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(log.messages.last(), QStringLiteral("..copy interrupted by user."));
}

TEST_F(CopyStepTest, ReadOnlyAndHiddenCopiesAreReplaced)
{
    // Each target copy is older than its source and must be replaced even though it is read-only;
    // the second one is also a hidden dotfile.
    pair(QStringLiteral("locked.txt"), "fresh", BaseTime, "stale!", BaseTime - 100);
    pair(QStringLiteral(".dotfile"), "fresh", BaseTime, "stale!", BaseTime - 100);
    ::chmod(QFile::encodeName(targetFile(QStringLiteral("locked.txt"))).constData(), 0444);
    ::chmod(QFile::encodeName(targetFile(QStringLiteral(".dotfile"))).constData(), 0444);
    ASSERT_TRUE(backup());
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("locked.txt"))), QByteArray("fresh"));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral(".dotfile"))), QByteArray("fresh"));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..2/2 files copied")));
}

TEST_F(CopyStepTest, LeftoverOfAKilledCopyIsRemovedAndNeverCounted)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(itemFolder()).constData(), &folder), 0);
    // Names a file the way a copy in progress names its temporary file, from the folder's inode,
    // as if a copy had been killed halfway.
    const QString leftover = itemFolder() + u'/' + QString::fromStdString(copyTemporaryName(folder.st_ino));
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a file");
    file.close();
    settings.options.showactions = true;
    ASSERT_TRUE(backup());
    // The run removes the leftover, and it does not show up among the target files or as a stray
    // file to delete.
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..found 0 files.")));
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..file ")).isEmpty()); // not deleted as a stray file
}

TEST_F(CopyStepTest, ManySmallCopiesAreReportedInListOrderWithTheirFailures)
{
    // Copies of small files overlap; the log still reads entry by entry, a failure right after its file.
    QStringList order = numberedFiles(120, [](int, const QString &name) { return name.toUtf8(); });
    temp.writeFile(QStringLiteral("source/clash"), "file");
    writeAt(targetFile(QStringLiteral("clash/inside.txt")), "i");
    // The clash entry goes at index 57, between f056.txt and f057.txt, so its failure must appear
    // in the middle of the log.
    order.insert(57, QStringLiteral("clash"));
    FileList source = sourceListOf(order);
    const FileList target = listedTarget();
    settings.options.showactions = true;
    settings.options.skipexceptions = true;

    int attempts = 0;
    int copied = 0;
    // The step returns false because of the one failed copy, though it carries on past it.
    EXPECT_FALSE(copyStep(source, target, attempts, copied));
    // 121 entries are attempted and all 120 numbered files are copied.
    EXPECT_EQ(attempts, 121);
    EXPECT_EQ(copied, 120);
    QStringList expected;
    for (const QString &name : order) {
        const QString size =
            name == QStringLiteral("clash") ? QStringLiteral("4 Byte(s)") : QStringLiteral("8 Byte(s)");
        // The target folder named clash is listed with 0 bytes, so a size-changed line comes
        // before its copy.
        if (name == QStringLiteral("clash")) { // a folder of that name in the target
            expected.append(QStringLiteral("..file ") + sourceFile(name) +
                            QStringLiteral(" size is changed (0 Byte(s) to 4 Byte(s))"));
        }
        expected.append(QStringLiteral("..copying ") + sourceFile(name) + QStringLiteral(" (") + size + u')');
        if (name == QStringLiteral("clash")) {
            // The failure names the error from writing a file over a folder.
            expected.append(QStringLiteral("..failed to copy ") + sourceFile(name) + QStringLiteral(" (4 Byte(s)): ") +
                            qt_error_string(EISDIR));
        }
    }
    // Joined into single strings so a mismatch shows as one readable text.
    EXPECT_EQ(log.messages.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    for (const QString &name : order) {
        if (name != QStringLiteral("clash")) {
            EXPECT_EQ(readWholeFile(targetFile(name)), name.toUtf8());
        }
    }
}

TEST_F(CopyStepTest, AbortAmongOverlappingCopiesReportsExactlyWhatWasCopied)
{
    // Files of 1000 to 1199 bytes, each with a distinct size.
    const QStringList order = numberedFiles(200, [](int i, const QString &) { return filled(1000 + i); });
    FileList source = sourceListOf(order);
    const FileList target = listedTarget();
    settings.options.showactions = true;
    settings.options.skipexceptions = true;
    int calls = 0;
    host.onProcessEvents = [&] {
        // Aborts on the third call, while copies are under way and many entries are still
        // unvisited.
        if (++calls == 3) // part-way through the list, with copies under way
            state.abort = true;
    };
    int attempts = 0;
    int copied = 0;
    EXPECT_FALSE(copyStep(source, target, attempts, copied));

    ASSERT_FALSE(log.messages.isEmpty());
    EXPECT_EQ(log.messages.last(), QStringLiteral("..copy interrupted by user."));
    // Copies cut short by the abort are not reported as failures.
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..failed to copy ")).isEmpty());
    // The files logged are a leading part of the list, each whole in the target, and no other file is.
    QStringList logged;
    for (const QString &message : log.messages) {
        if (message.startsWith(QStringLiteral("..copying ")))
            logged.append(QFileInfo(message.mid(10).section(u' ', 0, 0)).fileName());
    }
    EXPECT_GT(logged.size(), 0);
    EXPECT_LT(logged.size(), 200);
    // The logged files must be the first entries of the list, in order, with none skipped.
    EXPECT_EQ(logged, order.mid(0, logged.size()));
    EXPECT_EQ(copied, logged.size());
    QStringList present = QDir(itemFolder()).entryList(QDir::Files | QDir::Hidden);
    present.sort();
    // Sorting gives the list order again, because the names are zero-padded, so no file beyond the
    // logged ones reached the target.
    EXPECT_EQ(present, logged);
    for (const QString &name : logged)
        EXPECT_EQ(readWholeFile(targetFile(name)), readWholeFile(sourceFile(name)));
}

TEST_F(CopyStepTest, VerifyAfterCopyFailsACopyThatTheDiskDoesNotGiveBack)
{
    // A small file (copied on a helper thread), a large one (copied by the step itself), each replacing an
    // earlier copy, and a new one; a writer that corrupts what it is handed, as a failing disk would.
    const QByteArray large = filled(600 * 1024, 'L') + "end";
    pair(QStringLiteral("small.txt"), "new small content", BaseTime, "old small", BaseTime - 86400);
    pair(QStringLiteral("large.bin"), large, BaseTime, "old large", BaseTime - 86400);
    setMtime(temp.writeFile(QStringLiteral("source/fresh.txt"), "fresh"), BaseTime);
    // Flips the lowest bit of the first byte of every chunk written: "new small content" lands on
    // disk as "oew small content".
    context.copyWriter = [](int fd, const void *data, std::size_t size, off_t offset) {
        QByteArray bytes(static_cast<const char *>(data), static_cast<qsizetype>(size));
        bytes[0] = static_cast<char>(bytes[0] ^ 0x01);
        return ::pwrite(fd, bytes.constData(), size, offset);
    };
    settings.options.skipexceptions = true;
    FileList source;
    // The list comes from a real listing of the source folder rather than a hand-built order.
    buildFileList(source, m_source);

    // Read back, every copy fails and the earlier copies stay.
    settings.options.verifyaftercopy = true;
    int attempts = 0;
    int copied = 0;
    // Three attempts: fresh.txt, large.bin and small.txt.
    EXPECT_FALSE(copyStep(source, listedTarget(), attempts, copied));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(copied, 0);
    QStringList failures = messagesStartingWith(QStringLiteral("..failed to copy "));
    failures.sort();
    // The reason given for each failure when the read-back differs from what was written.
    const QString reason =
        QStringLiteral("the copy read back from the disk differs from what was written; the earlier copy is kept");
    EXPECT_EQ(failures, (QStringList{QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("fresh.txt")) +
                                         QStringLiteral(" (5 Byte(s)): ") + reason,
                                     QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("large.bin")) +
                                         u' ' + u'(' + sizeToText(large.size()) + QStringLiteral("): ") + reason,
                                     QStringLiteral("..failed to copy ") + sourceFile(QStringLiteral("small.txt")) +
                                         QStringLiteral(" (17 Byte(s)): ") + reason}))
        << log.messages.join(u'\n').toStdString();
    // All three copies are counted as failed, and no written bytes are counted.
    EXPECT_EQ(context.totals.filesFailed, 3);
    EXPECT_EQ(context.totals.bytesWritten, 0);
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("small.txt"))), QByteArray("old small"));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("large.bin"))), QByteArray("old large"));
    // Only the two earlier copies are left: no fresh.txt and no temporary files.
    EXPECT_EQ(filesBelow(itemFolder()), (QStringList{QStringLiteral("large.bin"), QStringLiteral("small.txt")}));

    // Without the read-back the same writer's damage goes into the backup unnoticed.
    settings.options.verifyaftercopy = false;
    log.messages.clear();
    // Without read-back the step reports success and copies all three, damage included.
    EXPECT_TRUE(copyStep(source, listedTarget(), attempts, copied));
    EXPECT_EQ(copied, 3);
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("small.txt"))), QByteArray("oew small content"));
    EXPECT_NE(readWholeFile(targetFile(QStringLiteral("large.bin"))), large);

    // Read back from a disk that keeps what it is given, every copy takes its place.
    context.copyWriter = {};
    settings.options.verifyaftercopy = true;
    // One second later than the copies just made, so both files differ from the target again and
    // must be copied over.
    setMtime(sourceFile(QStringLiteral("small.txt")), BaseTime + 1);
    setMtime(sourceFile(QStringLiteral("large.bin")), BaseTime + 1);
    // Removed so fresh.txt is new again.
    QFile::remove(targetFile(QStringLiteral("fresh.txt")));
    log.messages.clear();
    // Listed again so the list carries the new times.
    buildFileList(source, m_source);
    EXPECT_TRUE(copyStep(source, listedTarget(), attempts, copied)) << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(copied, 3);
    for (const QString &name : {QStringLiteral("small.txt"), QStringLiteral("large.bin"), QStringLiteral("fresh.txt")})
        EXPECT_EQ(readWholeFile(targetFile(name)), readWholeFile(sourceFile(name))) << name.toStdString();
}
