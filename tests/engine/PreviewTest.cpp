// The changed-files preview: its lines and counts, and what the run does with its outcome.

#include "engine/BuildFileList.h"
#include "engine/FileList.h"
#include "engine/ShowChangedFiles.h"
#include "engine/TargetTree.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Fixed modification time in seconds, given to both starting files so that source and backup agree
// on time and size until a case moves one of them; the time cases add one second, three seconds or
// four days (4 × 86400) to it.
constexpr std::int64_t BaseTime = 1'700'000'000;

} // namespace

// Each test starts from a two-file source that has already been backed up once, so any preview it
// sees shows only the changes the test itself makes afterwards.
class PreviewTest : public EngineTest
{
protected:
    // The tree every test starts from, backed up once.
    void SetUp() override
    {
        // The seeding backup runs with the preview off, so it copies the tree without stopping at
        // the changed-files view; the preview is switched back on for the test's own runs.
        settings.options.showchanged = false;
        setMtime(temp.writeFile(QStringLiteral("source/same.txt"), "same"), BaseTime);
        setMtime(temp.writeFile(QStringLiteral("source/folder/inner.txt"), "inner"), BaseTime);
        ASSERT_TRUE(backup());
        settings.options.showchanged = true;
        // Clearing the log and the recorded views after the seeding backup leaves only the test's
        // own messages and previews to check.
        log.messages.clear();
        host.previews.clear();
    }

    // Returns the lines of the one preview shown, or an empty list when there was none or more
    // than one, so a size check fails instead of reading the wrong view.
    QStringList onlyPreview() const { return host.previews.size() == 1 ? host.previews.front() : QStringList(); }
};

TEST_F(PreviewTest, IdenticalTreesShowNothingAndSkipSynchronisationAndCopying)
{
    // With showactions on, the run logs its difference count; an identical tree must log zero and
    // must not log the delete or copy checks, so an empty difference skips both steps.
    settings.options.showactions = true;
    ASSERT_TRUE(backup());
    EXPECT_TRUE(host.previews.isEmpty());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..0 files differ.")));
    EXPECT_FALSE(log.messages.contains(QStringLiteral("Checking for files to delete from backup..")));
    EXPECT_FALSE(log.messages.contains(QStringLiteral("Checking for new and changed files..")));

    // With showactions off the count line is not logged at all, not even as zero.
    settings.options.showactions = false;
    log.messages.clear();
    ASSERT_TRUE(backup());
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..")).filter(QStringLiteral("files differ")).isEmpty());
}

TEST_F(PreviewTest, LinesAndCountsOfEachKindOfDifference)
{
    // Changed counts entries to copy from the source and extra counts entries on the target that
    // the source lacks; a case expecting no lines would expect Completed instead of Cancelled.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QStringList lines; // exact lines, or prefixes when they end with "*"
        int changed;
        int extra;
    };
    auto src = [this](const char *rel) { return sourceFile(QString::fromLatin1(rel)); };
    auto dst = [this](const char *rel) { return targetFile(QString::fromLatin1(rel)); };
    // Worked counts: a new source folder with three files is one changed entry and one line, while
    // a target-only folder with three files gives four extra entries and four lines. "same" is 4
    // bytes and "longer" is 6, hence "4 Byte(s) to 6 Byte(s)"; a difference of only one second
    // still counts as changed. Lines ending in "*" fix only their start.
    const Case cases[] = {
        {"new file in an existing folder",
         [this] { temp.writeFile(QStringLiteral("source/folder/new.txt"), "n"); },
         {QStringLiteral("File ") + src("folder/new.txt") +
          QStringLiteral(" does not exist on target (read time or size failed)")},
         1,
         0},
        {"file deleted from the source",
         [this] { QFile::remove(sourceFile(QStringLiteral("same.txt"))); },
         {QStringLiteral("File ") + dst("same.txt") + QStringLiteral(" does not exist on source")},
         0,
         1},
        {"new source folder holding three files",
         [this] {
             for (int i = 0; i < 3; ++i)
                 temp.writeFile(QStringLiteral("source/fresh/%1.txt").arg(i), "f");
         },
         {QStringLiteral("Directory ") + src("fresh") + QStringLiteral(" missing from target")},
         1,
         0},
        {"target folder missing from the source, holding three files",
         [this] {
             for (int i = 0; i < 3; ++i)
                 writeAt(targetFile(QStringLiteral("old/%1.txt").arg(i)), "o");
         },
         {QStringLiteral("Directory ") + dst("old") + QStringLiteral(" does not exist on source"),
          QStringLiteral("File ") + dst("old/0.txt") + QStringLiteral(" does not exist on source"),
          QStringLiteral("File ") + dst("old/1.txt") + QStringLiteral(" does not exist on source"),
          QStringLiteral("File ") + dst("old/2.txt") + QStringLiteral(" does not exist on source")},
         0,
         4},
        {"same size, a second apart",
         [this] { setMtime(sourceFile(QStringLiteral("same.txt")), BaseTime + 1); },
         {QStringLiteral("Time ") + src("same.txt") + QStringLiteral(" changed from *")},
         1,
         0},
        {"same size, four days apart",
         [this] { setMtime(sourceFile(QStringLiteral("same.txt")), BaseTime + 4 * 86400); },
         {QStringLiteral("Time ") + src("same.txt") + QStringLiteral(" changed from *")},
         1,
         0},
        {"same size, three seconds apart",
         [this] { setMtime(sourceFile(QStringLiteral("same.txt")), BaseTime + 3); },
         {QStringLiteral("Time ") + src("same.txt") + QStringLiteral(" changed from *")},
         1,
         0},
        {"other size, same time",
         [this] { setMtime(temp.writeFile(QStringLiteral("source/same.txt"), "longer"), BaseTime); },
         {QStringLiteral("Size ") + src("same.txt") + QStringLiteral(" changed from 4 Byte(s) to 6 Byte(s)")},
         1,
         0},
        {"other size and time",
         [this] { setMtime(temp.writeFile(QStringLiteral("source/same.txt"), "longer"), BaseTime + 1); },
         {QStringLiteral("Time and Size ") + src("same.txt") +
          QStringLiteral(" changed (4 Byte(s) to 6 Byte(s) and *")},
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the tree the fixture backed up.
        QDir(itemFolder()).removeRecursively();
        QDir(m_source).removeRecursively();
        SetUp();
        c.change();
        // Both counts start at -1, so a preview that never sets them cannot pass a case that
        // expects 0.
        int extra = -1;
        int changed = -1;
        // The host answers Cancel on the view, so every case that shows lines must return
        // Cancelled.
        host.continuePreview = false;
        FileList source;
        FileList target;
        // Both lists are read from disk after the change, the target side from the item's folder
        // inside the backup target.
        buildFileList(source, m_source);
        buildFileList(target, itemFolder());
        const PreviewOutcome outcome =
            previewChangedFiles(context, source, target, TargetTree(QFile::encodeName(itemFolder())), extra, changed,
                                itemFolder(), m_source);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(extra, c.extra);
        const QStringList shown = onlyPreview();
        EXPECT_EQ(outcome, c.lines.isEmpty() ? PreviewOutcome::Completed : PreviewOutcome::Cancelled);
        // Checking the size first means that finding every expected line below also rules out any
        // extra line; the shown lines are printed on failure.
        ASSERT_EQ(shown.size(), c.lines.size()) << shown.join(u'\n').toStdString();
        for (const QString &expected : c.lines) {
            // For a prefix the trailing "*" is chopped off and the shown line need only start with
            // the rest.
            const bool prefix = expected.endsWith(u'*');
            const bool found = std::any_of(shown.begin(), shown.end(), [&](const QString &line) {
                return prefix ? line.startsWith(expected.chopped(1)) : line == expected;
            });
            EXPECT_TRUE(found) << expected.toStdString() << "\nin\n" << shown.join(u'\n').toStdString();
        }
    }
}

TEST_F(PreviewTest, TheViewSummarisesAndListsANewFoldersFilesUnderIt)
{
    // Worked summary: the files to copy are fresh/a.txt (1 byte), fresh/b.txt (2) and
    // folder/new.txt (3), 3 files and 6 bytes; removing same.txt from the source gives the one
    // deletion; fresh is the one folder to create.
    temp.writeFile(QStringLiteral("source/fresh/b.txt"), "bb");
    temp.writeFile(QStringLiteral("source/fresh/a.txt"), "a");
    temp.writeFile(QStringLiteral("source/folder/new.txt"), "nnn");
    QFile::remove(sourceFile(QStringLiteral("same.txt")));
    settings.options.synchronize = true;
    // Cancel stops the run after the view, so the view is built from exactly this tree.
    host.continuePreview = false;
    backup();
    ASSERT_EQ(host.arrangedPreviews.size(), 1);
    const QString newFile = QStringLiteral("File ") + sourceFile(QStringLiteral("folder/new.txt")) +
                            QStringLiteral(" does not exist on target (read time or size failed)");
    const QString newFolder =
        QStringLiteral("Directory ") + sourceFile(QStringLiteral("fresh")) + QStringLiteral(" missing from target");
    const QString gone = QStringLiteral("File ") + targetFile(QStringLiteral("same.txt")) +
                         QStringLiteral(" does not exist on source");
    // The view opens with a summary and puts each section under a heading, with an empty line
    // between sections; a new folder's files are indented by four spaces beneath it, a.txt before
    // b.txt even though b.txt was written first.
    EXPECT_EQ(host.arrangedPreviews.front(),
              (QStringList{QStringLiteral("3 files to copy (6 Byte(s)), 1 to delete from the backup, 1 folder to create"),
                           QStringLiteral("Folders to create:"), newFolder,
                           QStringLiteral("    ") + sourceFile(QStringLiteral("fresh/a.txt")),
                           QStringLiteral("    ") + sourceFile(QStringLiteral("fresh/b.txt")), QString(),
                           QStringLiteral("Files to copy:"), newFile, QString(),
                           QStringLiteral("To delete from the backup:"), gone}));
    // The report keeps its lines: the folder's line stands for its files.
    ASSERT_EQ(host.previews.size(), 1);
    // The report has three lines (new folder, new file, deleted file), because the folder's line
    // stands for both of its files.
    EXPECT_EQ(host.previews.front().size(), 3) << host.previews.front().join(u'\n').toStdString();
}

TEST_F(PreviewTest, CancelLeavesTheTargetUntouched)
{
    temp.writeFile(QStringLiteral("source/new.txt"), "n");
    writeAt(targetFile(QStringLiteral("stray.txt")), "s");
    // Cancel on the view still ends the backup as true: nothing is copied or deleted, the skip is
    // logged, and the host's restore is called once.
    host.continuePreview = false;
    ASSERT_TRUE(backup());
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("new.txt"))));
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("stray.txt"))));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..Skipped backing up ") + m_source +
                                      QStringLiteral(" from modified files view.")));
    EXPECT_EQ(host.restoreCalls, 1);

    // Confirming the view on the next run copies new.txt and removes stray.txt, so the run reports
    // two differing files.
    host.continuePreview = true;
    log.messages.clear();
    ASSERT_TRUE(backup());
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("stray.txt"))));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..2 files differ.")));
}

TEST_F(PreviewTest, AbortMakesTheCheckFailAndTheRunGoesOnWithoutChanges)
{
    temp.writeFile(QStringLiteral("source/new.txt"), "n");
    // Abort pressed while the preview compares ("b of count" on the step bar).
    host.onProcessEvents = [&] {
        if (host.captions[RecordingHost::index(RunHost::Bar::Step)].contains(QStringLiteral(" of ")))
            state.abort = true;
    };
    // The backup call still returns true; the interrupted check is logged as an error, nothing is
    // copied, and no view is shown.
    ASSERT_TRUE(backup());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..change(s) check interrupted by user.")));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..error(s) on checking changed files.")));
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("new.txt"))));
    EXPECT_TRUE(host.previews.isEmpty());
}
