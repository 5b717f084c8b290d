// A whole backup run of one item, and the run over all items.

#include "platform/Conventions.h"
#include "engine/ArchiveSteps.h"
#include "engine/SourceFilter.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <stdexcept>

namespace {

// Stands in for the archive steps. It records each folder it is asked to archive and counts
// cleanup calls, and two switches make it throw or report failure.
class RecordingArchive : public ArchiveSteps
{
public:
    bool archiveBackupFolder(const QString &itemTargetFolder) override
    {
        archived.append(itemTargetFolder);
        if (throwOnArchive)
            throw std::runtime_error("zip library exploded");
        // The folder is recorded before any throw or failure, so a test sees the attempt in every
        // case.
        return !failArchive;
    }
    void removeExpiredArchives() override { ++removals; }

    QStringList archived;
    int removals = 0;
    bool throwOnArchive = false;
    bool failArchive = false;
};

} // namespace

class BackupRunTest : public EngineTest
{
protected:
    // Column 4 of the item table holds the last-backup stamp, which the prompt test compares
    // against dateTimeToText of the clock.
    QString lastBackupColumn(int row = 0) const { return settings.items.getColValue(row, 4); }
};

TEST_F(BackupRunTest, LogsEveryStepInOrder)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    temp.writeFile(QStringLiteral("source/skip.bak"), "b");
    settings.masks.append(QStringLiteral("*.bak"));
    settings.options.showactions = true;
    settings.options.showchanged = true;
    // The item's folder in the target is named by sourceFolderName, as the "Generating backup file
    // list" and "directory created" lines expect.
    const QString itemTarget = m_target + u'/' + engine.sourceFolderName(m_source);

    ASSERT_TRUE(backup());

    // The run opens with one empty line, then one "---" line for each option. Both files are
    // found; filtering drops skip.bak, leaving 1. The target is still empty, so 0 files are found
    // there. The clock never moves, so the duration reads "0,00s".
    const QStringList expected = {
        QString(),
        QStringLiteral("--- [") + m_source + QStringLiteral("] BACKUP STARTED ---"),
        QStringLiteral("--- show changed files"),
        QStringLiteral("--- skip exceptions"),
        QStringLiteral("--- synchronize backup"),
        QStringLiteral("--- show all actions"),
        QStringLiteral("Generating source file list [") + m_source + QStringLiteral("].."),
        QStringLiteral("..found 2 files."),
        QStringLiteral("Filtering source list.."),
        QStringLiteral("..1 files left."),
        QStringLiteral("Generating backup file list [") + itemTarget + QStringLiteral("].."),
        QStringLiteral("..found 0 files."),
        QStringLiteral("Making list of changed files.."),
        QStringLiteral("..1 files differ."),
        QStringLiteral("Checking for new and changed files.."),
        QStringLiteral("..directory ") + itemTarget + QStringLiteral(" created"),
        QStringLiteral("..copying ") + sourceFile(QStringLiteral("a.txt")) + QStringLiteral(" (1 Byte(s))"),
        QStringLiteral("..1/1 files copied"),
        QStringLiteral("Backup ready (0,00s)."),
    };
    EXPECT_EQ(log.messages, expected);
    // On a first run the item's folder itself is what the preview reports missing.
    EXPECT_EQ(host.previews,
              QList<QStringList>{{QStringLiteral("Directory ") + m_source + QStringLiteral(" missing from target")}});
    EXPECT_EQ(host.status, QStringLiteral("Backing up ") + m_source + QStringLiteral(".."));
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.activeBackupName.isEmpty());
    // After the run both bars are hidden, and the overall bar was left at its full position of
    // 100.
    EXPECT_FALSE(host.visibleBars[RecordingHost::index(RunHost::Bar::Overall)]);
    EXPECT_FALSE(host.visibleBars[RecordingHost::index(RunHost::Bar::Step)]);
    EXPECT_EQ(host.positions[RecordingHost::index(RunHost::Bar::Overall)], 100);
    EXPECT_EQ(host.caption(), QStringLiteral("Quillstow"));
}

TEST_F(BackupRunTest, DurationLineUsesSecondsMinutesOrHours)
{
    // Worked values: 10000 ms gives "10,00s", 240000 ms (4 minutes) gives "4,00min", and 600000 ms
    // (10 minutes, 10/60 ≈ 0.1667) gives "0,17h". So 4 minutes is still shown in minutes, while 10
    // minutes is already shown in hours.
    const std::pair<qint64, const char *> cases[] = {
        {10'000, "Backup ready (10,00s)."},
        {240'000, "Backup ready (4,00min)."},
        {600'000, "Backup ready (0,17h)."},
    };
    for (const auto &[ms, line] : cases) {
        log.messages.clear();
        // The clock jumps once, when source listing starts, so the whole jump falls inside the
        // timed run. The case's own ms is captured because the callback outlives the loop
        // iteration.
        log.onMessage = [&, ms = ms](const QString &message) {
            if (message.startsWith(QStringLiteral("Generating source file list")))
                clock.advanceMs(ms);
        };
        ASSERT_TRUE(backup());
        EXPECT_EQ(log.messages.last(), QString::fromLatin1(line));
    }
}

TEST_F(BackupRunTest, TheLastLineSaysHowTheRunEnded)
{
    RecordingArchive archive;
    // A second engine that uses the recording archive, so archiving can be made to fail. Every
    // case runs on this engine.
    BackupEngine archiving(settings, state, host, activityLog, clock, &archive);
    settings.options.autoarchivefolder = temp.makeDir(QStringLiteral("archives"));
    settings.masks.append(QStringLiteral("*.bak"));
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString lastLine;
        QString earlierLine; // a line the run logged before its last one; empty: none to check
    };
    // One case for each ending: success, an archive failure after the copies, a cancel in the
    // preview, and an abort raised from the event loop once the step bar's caption starts with
    // "Filtering".
    const Case cases[] = {
        {"went through", [] {}, QStringLiteral("Backup ready (0,00s)."), QStringLiteral("..2/2 files copied")},
        {"the archive failed",
         [&] {
             settings.options.autoarchive = true;
             archive.failArchive = true;
         },
         QStringLiteral("Backup finished with errors (0,00s)."), QStringLiteral("..2/2 files copied")},
        {"Cancel Backup in the preview",
         [&] {
             settings.options.showchanged = true;
             host.continuePreview = false;
         },
         QStringLiteral("Backup cancelled (0,00s)."),
         QStringLiteral("..Skipped backing up ") + m_source + QStringLiteral(" from modified files view.")},
        {"Abort while filtering",
         [&] {
             settings.options.enable_filter = true;
             host.onProcessEvents = [&] {
                 if (host.captions[RecordingHost::index(RunHost::Bar::Step)].startsWith(QStringLiteral("Filtering")))
                     state.abort = true;
             };
         },
         QStringLiteral("Backup aborted (0,00s)."), QStringLiteral("..filtering interrupted by user.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the item's folder removed and every switch reset, so the cases do
        // not affect each other.
        QDir(itemFolder()).removeRecursively();
        temp.writeFile(QStringLiteral("source/a.txt"), "a");
        temp.writeFile(QStringLiteral("source/b.txt"), "b");
        settings.options.autoarchive = false;
        settings.options.showchanged = false;
        settings.options.enable_filter = false;
        archive.failArchive = false;
        host.continuePreview = true;
        host.onProcessEvents = nullptr;
        state.abort = false;
        log.messages.clear();
        c.arrange();

        // backUpItem returns true for all four endings. They differ only in the last log line and
        // in lastRunFailed.
        EXPECT_TRUE(archiving.backUpItem(m_source, m_source, m_target));
        ASSERT_FALSE(log.messages.isEmpty());
        EXPECT_EQ(log.messages.last(), c.lastLine) << log.messages.join(u'\n').toStdString();
        EXPECT_TRUE(c.earlierLine.isEmpty() || log.messages.contains(c.earlierLine))
            << log.messages.join(u'\n').toStdString();
        // Exactly one closing "Backup …" line is written per run, whatever the ending.
        EXPECT_EQ(messagesStartingWith(QStringLiteral("Backup ")).size(), 1);
        // Every ending except success is reported as a failed run.
        EXPECT_EQ(archiving.lastRunFailed(), c.lastLine != QStringLiteral("Backup ready (0,00s)."));
    }
    // Nothing was copied after the abort.
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("a.txt"))));
}

TEST_F(BackupRunTest, RefusesWhileRunningOrAborted)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    // Each flag is tried on its own and reset afterwards. In both cases nothing is logged, stamped
    // or copied.
    for (bool *flag : {&state.running, &state.abort}) {
        *flag = true;
        EXPECT_FALSE(backup());
        EXPECT_TRUE(log.messages.isEmpty());
        EXPECT_TRUE(lastBackupColumn().isEmpty());
        EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("a.txt"))));
        *flag = false;
    }
}

TEST_F(BackupRunTest, DecliningThePromptStillStampsTheLastBackup)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    settings.options.promptbefore = true;
    host.answer = [](const QString &) { return RunHost::Answer::No; };
    EXPECT_FALSE(backup());
    EXPECT_EQ(host.questions, QStringList{QStringLiteral("Ready to start backup now?\n") + m_source});
    // Declining the prompt still writes the last-backup stamp, taken from the clock's current day
    // value.
    EXPECT_EQ(lastBackupColumn(), dateTimeToText(clock.nowDays()));
    // Only the empty opening line reaches the log before the prompt ends the run.
    EXPECT_EQ(log.messages, QStringList{QString()});
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("a.txt"))));

    // The stamp reached the settings file.
    SettingsModel reloaded(settings.settingsFile);
    // A fresh model loaded from the settings file shows that the stamp was saved and not only held
    // in memory.
    reloaded.loadsettings();
    EXPECT_EQ(reloaded.items.getColValue(0, 4), lastBackupColumn());
}

TEST_F(BackupRunTest, MissingItemSourceOrTargetEndsTheRunWithItsLine)
{
    // "x" names no item, so the lookup fails first and the line shows the source with "S:" and the
    // target with "T:".
    EXPECT_FALSE(engine.backUpItem(QStringLiteral("x"), QStringLiteral("/no/source"), m_target));
    EXPECT_EQ(log.messages.last(), QStringLiteral("Failed to locate S:/no/source T:") + m_target);

    const QString missing = temp.filePath(QStringLiteral("missing"));
    // Adding the item lets the lookup succeed, so the missing source folder is what gets reported.
    // The same is done next for a missing target.
    addItem(missing, m_target);
    EXPECT_FALSE(engine.backUpItem(missing, missing, m_target));
    EXPECT_EQ(log.messages.last(),
              QStringLiteral("Source folder [") + missing + QStringLiteral("] not available.. Skipping."));

    addItem(m_source, missing);
    EXPECT_FALSE(engine.backUpItem(m_source, m_source, missing));
    EXPECT_EQ(log.messages.last(),
              QStringLiteral("Target folder [") + missing + QStringLiteral("] not available.. Skipping."));
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Backup ready")).isEmpty());
}

TEST_F(BackupRunTest, FreeSpaceWarningOnAFirstRunMeasuresTheNearestExistingParent)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    settings.options.promptspace = true;
    // "0x7fffffffffff" is read as hexadecimal, a limit far beyond any disk, so the warning is sure
    // to appear.
    settings.options.spacelimit = QStringLiteral("0x7fffffffffff"); // more MBytes than any disk has
    ASSERT_FALSE(QFileInfo::exists(itemFolder()));

    host.answer = [](const QString &) { return RunHost::Answer::Yes; };
    // Answering Yes to "Abort backup?" ends the run before anything is created. The item's folder
    // still does not exist.
    EXPECT_FALSE(backup());
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_TRUE(host.questions[0].startsWith(QStringLiteral("Only ")));
    EXPECT_TRUE(host.questions[0].endsWith(QStringLiteral(" MBytes free on target drive /. Abort backup?")));
    EXPECT_EQ(log.messages.last(), QStringLiteral("..Aborted by user."));
    EXPECT_FALSE(QFileInfo::exists(itemFolder()));

    // Answering No goes on with the backup, even though the space is below the limit.
    host.answer = [](const QString &) { return RunHost::Answer::No; };
    EXPECT_TRUE(backup());
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("a.txt"))));

    // Below the limit nothing is asked.
    host.questions.clear();
    settings.options.spacelimit = QStringLiteral("12abc");
    EXPECT_TRUE(backup());
    EXPECT_TRUE(host.questions.isEmpty());

    // The limit is read as the numeric edit field reads its text: "$" starts a hexadecimal number.
    settings.options.spacelimit = QStringLiteral("$7fffffffffff");
    EXPECT_TRUE(backup());
    EXPECT_EQ(host.questions.size(), 1);
}

TEST_F(BackupRunTest, AbortDuringCopyingEndsWithTheErrorSummaryAndSkipsArchiving)
{
    RecordingArchive archive;
    BackupEngine archiving(settings, state, host, activityLog, clock, &archive);
    // 24 << 20 is a 24 MiB file, so copying it takes many steps. The abort is raised once the step
    // bar's caption shows its name.
    temp.writeFile(QStringLiteral("source/big.bin"), filled(24 << 20, 'b'));
    settings.options.autoarchive = true;
    settings.options.autoarchivefolder = temp.makeDir(QStringLiteral("archives"));
    host.onProcessEvents = [&] {
        if (host.captions[RecordingHost::index(RunHost::Bar::Step)] == QStringLiteral("big.bin"))
            state.abort = true;
    };
    EXPECT_TRUE(archiving.backUpItem(m_source, m_source, m_target));
    EXPECT_EQ(messagesStartingWith(QStringLiteral("..failed to copy ")).size(), 1);
    // The copy that was cut off counts as an error, giving 0 of 1 files copied. Archiving is then
    // skipped entirely.
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..error(s) while copying, 0/1 files copied")));
    EXPECT_EQ(log.messages.last(), QStringLiteral("Backup aborted (0,00s)."));
    EXPECT_TRUE(archive.archived.isEmpty());
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("big.bin"))));
    EXPECT_TRUE(state.abort); // the run never clears it
}

TEST_F(BackupRunTest, ArchivesOnlyWhenSomethingChanged)
{
    RecordingArchive archive;
    BackupEngine archiving(settings, state, host, activityLog, clock, &archive);
    settings.options.autoarchive = true;
    settings.options.removeold = true;
    // filePath does not create the folder, so the first run finds no archive folder. It logs this
    // just before its closing line and ends with errors.
    settings.options.autoarchivefolder = temp.filePath(QStringLiteral("archives"));
    temp.writeFile(QStringLiteral("source/a.txt"), "a");

    ASSERT_TRUE(archiving.backUpItem(m_source, m_source, m_target));
    EXPECT_TRUE(archive.archived.isEmpty());
    EXPECT_EQ(log.messages[log.messages.size() - 2],
              QStringLiteral("Archive folder doesn't exist ") + settings.options.autoarchivefolder);
    EXPECT_EQ(log.messages.last(), QStringLiteral("Backup finished with errors (0,00s)."));

    // Removing the copy gives the next run something to copy. Once the archive folder exists, that
    // run archives the item's folder once and removes expired archives once.
    QFile::remove(targetFile(QStringLiteral("a.txt")));
    QDir().mkpath(settings.options.autoarchivefolder);
    ASSERT_TRUE(archiving.backUpItem(m_source, m_source, m_target));
    EXPECT_EQ(archive.archived, QStringList{itemFolder()});
    EXPECT_EQ(archive.removals, 1);
    EXPECT_EQ(host.captions[RecordingHost::index(RunHost::Bar::Overall)], QStringLiteral("archiving files"));

    // A run that copies and deletes nothing does not archive, so the list keeps its one entry.
    ASSERT_TRUE(archiving.backUpItem(m_source, m_source, m_target)); // nothing copied or deleted
    EXPECT_EQ(archive.archived.size(), 1);
}

TEST_F(BackupRunTest, ExceptionInAStepIsLoggedAndEndsTheRunAsFailed)
{
    RecordingArchive archive;
    archive.throwOnArchive = true;
    BackupEngine archiving(settings, state, host, activityLog, clock, &archive);
    settings.options.autoarchive = true;
    settings.options.autoarchivefolder = temp.makeDir(QStringLiteral("archives"));
    // With skipexceptions off, the exception ends the run. It is logged with its message, an error
    // is shown to the host, and, unlike the other failures, backUpItem returns false.
    settings.options.skipexceptions = false;
    temp.writeFile(QStringLiteral("source/a.txt"), "a");

    EXPECT_FALSE(archiving.backUpItem(m_source, m_source, m_target));
    const qsizetype at = messageIndex(QStringLiteral("..exception: zip library exploded"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.messages.last(), QStringLiteral("Backup failed (0,00s)."));
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("Exception during backup!")});
    EXPECT_FALSE(state.running);
}

TEST_F(BackupRunTest, ItemsSharingATargetKeepTheirOwnSubFolders)
{
    const QString second = temp.makeDir(QStringLiteral("second source"));
    temp.writeFile(QStringLiteral("source/one.txt"), "1");
    temp.writeFile(QStringLiteral("second source/two.txt"), "2");
    // Both items share m_target. Each one's files go into its own folder named by
    // sourceFolderName.
    addItem(second, m_target);
    ASSERT_TRUE(engine.backupAll());
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("one.txt"))));
    EXPECT_TRUE(QFile::exists(m_target + u'/' + engine.sourceFolderName(second) + QStringLiteral("/two.txt")));
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("two.txt"))));
    // The items bar counts one step per item, 2 of 2 here, and is hidden again at the end.
    EXPECT_EQ(host.maxima[RecordingHost::index(RunHost::Bar::Items)], 2);
    EXPECT_EQ(host.positions[RecordingHost::index(RunHost::Bar::Items)], 2);
    EXPECT_FALSE(host.visibleBars[RecordingHost::index(RunHost::Bar::Items)]);
}

TEST_F(BackupRunTest, BackupAllStartsNoFurtherItemAfterAnAbort)
{
    const QString second = temp.makeDir(QStringLiteral("second"));
    temp.writeFile(QStringLiteral("source/one.txt"), "1");
    temp.writeFile(QStringLiteral("second/two.txt"), "2");
    addItem(second, m_target);
    // The first event already sets abort, so the second item never starts. Its header line, its
    // folder and its stamp are all absent.
    host.onProcessEvents = [&] { state.abort = true; };
    EXPECT_FALSE(engine.backupAll());
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("--- [") + second).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_target + u'/' + engine.sourceFolderName(second)));
    EXPECT_TRUE(settings.items.getColValue(1, 4).isEmpty());
}

TEST_F(BackupRunTest, SourceFolderNameKeepsLettersAndDigitsOfEveryScript)
{
    const struct
    {
        QString source;
        QString name;
    } cases[] = {
        // ASCII paths keep the names they always had.
        {QStringLiteral("/home/me/My Files 2/Bilder-2024"), QStringLiteral("homemeMyFiles2Bilder2024")},
        {QStringLiteral("/home/иван/Документы"), QStringLiteral("homeиванДокументы")},
        {QStringLiteral("/home/иван/Музыка"), QStringLiteral("homeиванМузыка")},
        {QStringLiteral("/data/Grüße ²/𝔸lpha"), QStringLiteral("dataGrüße²𝔸lpha")},
        {QStringLiteral("/"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.sourceFolderName(c.source), c.name) << c.source.toStdString();
    // With dontcreatedir every source gets an empty folder name, because the item is written
    // straight into the target.
    settings.options.dontcreatedir = true;
    EXPECT_TRUE(engine.sourceFolderName(QStringLiteral("/home/me")).isEmpty());
}

TEST_F(BackupRunTest, NamesWithBarsSemicolonsAndNonAsciiLettersAreBackedUpWhole)
{
    settings.masks.setLines({QStringLiteral("*.bak"), QStringLiteral("*.~*"), QStringLiteral("*.tmp")});
    // File-list lines use "|" to separate fields (as the isMaskedOut inputs show), so names
    // containing "|" and ";" must not be split or cut.
    const QStringList names = {QStringLiteral("a|b.txt"), QStringLiteral("x;y|z/in|side.txt"),
                               QStringLiteral("Grüße.txt"), QStringLiteral("日本語;|.dat")};
    for (const QString &name : names)
        temp.writeFile(QStringLiteral("source/") + name, name.toUtf8());
    ASSERT_TRUE(backup());
    for (const QString &name : names)
        EXPECT_EQ(readWholeFile(targetFile(name)), name.toUtf8()) << name.toStdString();

    // A second run with nothing changed must find every name again. If a name had been parsed
    // differently it would show up as a deletion or a copy, not as 0 and 0/0.
    log.messages.clear();
    settings.options.showactions = true;
    ASSERT_TRUE(backup());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..0 files deleted from backup.")));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..0/0 files copied")));
}

TEST_F(BackupRunTest, FilterRemovesMaskedEntriesButKeepsFilesInAMaskedFolder)
{
    settings.masks.setLines({QStringLiteral("*.bak"), QStringLiteral("*.~*"), QStringLiteral("*.tmp")});
    temp.writeFile(QStringLiteral("source/report.BAK"), "r");
    temp.writeFile(QStringLiteral("source/notes.~doc"), "n");
    temp.writeFile(QStringLiteral("source/cache.tmp/kept.txt"), "k");
    temp.writeFile(QStringLiteral("source/plain.txt"), "p");
    ASSERT_TRUE(backup());
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("report.BAK"))));
    EXPECT_FALSE(QFile::exists(targetFile(QStringLiteral("notes.~doc"))));
    // A folder name that matches "*.tmp" does not exclude the files inside it.
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("cache.tmp/kept.txt"))));
    EXPECT_TRUE(QFile::exists(targetFile(QStringLiteral("plain.txt"))));

    // isMaskedOut takes a whole file-list line and applies the masks to its path part. "*.bak"
    // matches "report.BAK", so matching ignores case, and with no masks nothing is masked out.
    EXPECT_TRUE(isMaskedOut(QStringLiteral("/x/report.BAK|1|1|32|"), settings.masks));
    EXPECT_FALSE(isMaskedOut(QStringLiteral("/x/report.txt|1|1|32|"), settings.masks));
    settings.masks.clear();
    EXPECT_FALSE(isMaskedOut(QStringLiteral("/x/report.BAK|1|1|32|"), settings.masks));
}

TEST_F(BackupRunTest, AMaskWithoutSlashMatchesNamesNotPathsAcrossFolders)
{
    const struct
    {
        const char *mask;
        const char *path;
        bool masked;
    } cases[] = {
        {"*.~*", "/home.~old/me/letter.txt", false},
        {"*.~*", "/home.~old/me/notes.~doc", true},
        {"*.~*", "/home.~old", true},
        {"*.bak", "/x.bak/y.txt", false},
        {"*.BAK", "/x/report.bak", true},
        {"report*", "/x/report.txt", true},
        {"x*", "/x/report.txt", false},
        {"*/cache/*", "/home/me/cache/a.txt", true}, // a mask with "/" still spans the whole path
        {"*/cache/*", "/home/me/cached/a.txt", false},
    };
    for (const auto &c : cases) {
        settings.masks.setLines({QString::fromUtf8(c.mask)});
        EXPECT_EQ(isMaskedOut(QString::fromUtf8(c.path) + QStringLiteral("|1|1|32|"), settings.masks), c.masked)
            << c.mask << " on " << c.path;
    }

    // The default masks back up a source that lies below a folder named like a leftover.
    const QString source = temp.makeDir(QStringLiteral("home.~old/docs"));
    temp.writeFile(QStringLiteral("home.~old/docs/letter.txt"), "l");
    temp.writeFile(QStringLiteral("home.~old/docs/draft.~tmp"), "d");
    settings.masks.setLines({QStringLiteral("*.bak"), QStringLiteral("*.~*"), QStringLiteral("*.tmp")});
    settings.items.clear();
    addItem(source, m_target);
    ASSERT_TRUE(engine.backUpItem(source, source, m_target));
    const QString itemFolder = m_target + u'/' + engine.sourceFolderName(source);
    EXPECT_EQ(readWholeFile(itemFolder + QStringLiteral("/letter.txt")), QByteArray("l"));
    EXPECT_FALSE(QFileInfo::exists(itemFolder + QStringLiteral("/draft.~tmp")));
}
