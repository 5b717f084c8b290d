// quillstow-run as a real process on real trees: its options, exit codes, questions and interruption.

#include "RunnerFixture.h"

#include "platform/SingleInstanceLock.h"
#include "settings/DataFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty subclass gives these tests their own suite name over the shared fixture.
class RunnerTest : public RunnerFixture
{
};

} // namespace

TEST_F(RunnerTest, HelpVersionAndUsageErrors)
{
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: quillstow-run"))) << help.out.toStdString();

    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // The version macro is a string literal joined at compile time, and the output is exactly one
    // line.
    EXPECT_EQ(version.out, QStringLiteral("quillstow-run " QUILLSTOW_VERSION_TEXT "\n"));

    // Each of these is refused before any work, including item 0 because items count from 1, an
    // option --list does not take, a stray word, and a settings file that does not exist.
    const QStringList bad[] = {
        {},
        {QStringLiteral("--all"), QStringLiteral("--item"), QStringLiteral("1")},
        {QStringLiteral("--item"), QStringLiteral("zero")},
        {QStringLiteral("--item"), QStringLiteral("0")},
        {QStringLiteral("--bogus")},
        {QStringLiteral("--list"), QStringLiteral("--yes")},
        {QStringLiteral("--all"), QStringLiteral("stray")},
        {QStringLiteral("--settings"), temp.filePath(QStringLiteral("missing.ini")), QStringLiteral("--all")},
    };
    for (const QStringList &arguments : bad) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("quillstow-run: "))) << outcome.err.toStdString();
        // A usage error prints nothing on standard output, only the prefixed message on standard
        // error.
        EXPECT_TRUE(outcome.out.isEmpty());
    }
}

TEST_F(RunnerTest, ListShowsTheItemsNumbered)
{
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    save();
    const Outcome outcome = run(withSettings({QStringLiteral("--list")}));
    EXPECT_EQ(outcome.exitCode, 0);
    const QStringList lines = outcome.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // An item never run has columns 5 to 11 empty and column 12 "fresh".
    EXPECT_EQ(lines[0], QStringLiteral("1\t") + source(QStringLiteral("one")) + u'\t' +
                            temp.filePath(QStringLiteral("target/one")) + QStringLiteral("\tManual\t0:00:00\t") +
                            QStringLiteral("\t\t\t\t\t\t\tfresh")); // nothing known of its runs yet
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2\t") + source(QStringLiteral("two")) + u'\t'));
}

TEST_F(RunnerTest, RunsTheChosenItemsAndStampsTheirLastBackup)
{
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    // savelog makes the run also write its log lines to the data folder's log file.
    m_settings.options.savelog = true;
    save();
    temp.writeFile(QStringLiteral("source/one/a.txt"), "one");
    temp.writeFile(QStringLiteral("source/two/sub/b.txt"), "two");

    const Outcome second = run(withSettings({QStringLiteral("--item"), QStringLiteral("2")}));
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(readWholeFile(backup(QStringLiteral("two"), QStringLiteral("sub/b.txt"))), QByteArray("two"));
    EXPECT_FALSE(QFile::exists(backup(QStringLiteral("one"), QStringLiteral("a.txt"))));
    // Log lines on standard output as the screen shows them, and in the log file.
    EXPECT_TRUE(second.out.contains(QStringLiteral("> --- [") + source(QStringLiteral("two")) +
                                    QStringLiteral("] BACKUP STARTED ---\n")));
    EXPECT_TRUE(second.out.contains(QStringLiteral("> ..1/1 files copied\n")));
    // The log file may carry \r at line ends; with those dropped it must equal the standard output
    // exactly.
    EXPECT_EQ(QString::fromUtf8(readWholeFile(temp.filePath(QStringLiteral("data/Quillstow.log")))).remove(u'\r'),
              second.out);

    SettingsModel reloaded(m_settingsFile);
    reloaded.loadsettings();
    // Column 4 of an item holds its Last Backup stamp: empty for the item not run, set for the one
    // that was.
    EXPECT_TRUE(reloaded.items.getColValue(0, 4).isEmpty());
    EXPECT_FALSE(reloaded.items.getColValue(1, 4).isEmpty());

    // --source picks the item whose source folder matches the path.
    const Outcome bySource = run(withSettings({QStringLiteral("--source"), source(QStringLiteral("one"))}));
    EXPECT_EQ(bySource.exitCode, 0);
    EXPECT_EQ(readWholeFile(backup(QStringLiteral("one"), QStringLiteral("a.txt"))), QByteArray("one"));

    EXPECT_EQ(run(withSettings({QStringLiteral("--item"), QStringLiteral("3")})).exitCode, 2);
    // The temp root is no item's source, so the selection fails as a usage error.
    EXPECT_EQ(run(withSettings({QStringLiteral("--source"), temp.path()})).exitCode, 2);

    // All items, the second now failing: exit 1.
    QDir(source(QStringLiteral("two"))).removeRecursively();
    const Outcome all = run(withSettings({QStringLiteral("--all")}));
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_TRUE(all.out.contains(QStringLiteral("> Source folder [") + source(QStringLiteral("two")) +
                                 QStringLiteral("] not available.. Skipping.\n")));
}

TEST_F(RunnerTest, WithoutATerminalOrYesEveryQuestionLeavesTheTargetUntouched)
{
    addItem(QStringLiteral("one"));
    temp.writeFile(QStringLiteral("source/one/new.txt"), "n");
    // The backup folder exists, so new.txt is the only difference the run sees.
    QDir().mkpath(backup(QStringLiteral("one"), QString()));
    struct Case
    {
        const char *name;
        std::function<void(SettingsOptions &)> set;
        int exitCode;
        QString line;
    };
    const Case cases[] = {
        {"prompt before", [](SettingsOptions &o) { o.promptbefore = true; }, 1,
         QStringLiteral("> ..no terminal to answer \"Ready to start backup now? ") + source(QStringLiteral("one")) +
             QStringLiteral("\": No (--yes answers so that the backup goes on)\n")},
        {"free space",
         [](SettingsOptions &o) {
             o.promptspace = true;
             o.spacelimit = QStringLiteral("0x7fffffffffff");
         },
         1, QStringLiteral("> ..Aborted by user.\n")},
        // The item was not backed up: a cron job must see that.
        {"preview", [](SettingsOptions &o) { o.showchanged = true; }, 1,
         QStringLiteral("> ..Skipped backing up ") + source(QStringLiteral("one")) +
             QStringLiteral(" from modified files view.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from default options, so only its own question is switched on.
        m_settings.options = SettingsOptions{};
        m_settings.options.prioritydrop = false;
        c.set(m_settings.options);
        save();
        const Outcome declined = run(withSettings({QStringLiteral("--all")}));
        EXPECT_EQ(declined.exitCode, c.exitCode);
        EXPECT_TRUE(declined.out.contains(c.line)) << declined.out.toStdString();
        // No case copies new.txt: each declined answer leaves the target as it was.
        EXPECT_FALSE(QFile::exists(backup(QStringLiteral("one"), QStringLiteral("new.txt"))));
    }
    // The preview's report is shown all the same.
    const Outcome preview = run(withSettings({QStringLiteral("--all")}));
    EXPECT_TRUE(preview.out.contains(QStringLiteral("Change(s):\n  File ") + source(QStringLiteral("one/new.txt")) +
                                     QStringLiteral(" does not exist on target (read time or size failed)\n")))
        << preview.out.toStdString();

    // --yes goes on at every question.
    m_settings.options.promptbefore = true;
    m_settings.options.promptspace = true;
    m_settings.options.spacelimit = QStringLiteral("0x7fffffffffff");
    m_settings.options.showchanged = true;
    save();
    const Outcome yes = run(withSettings({QStringLiteral("--all"), QStringLiteral("--yes")}));
    EXPECT_EQ(yes.exitCode, 0) << yes.out.toStdString();
    EXPECT_EQ(readWholeFile(backup(QStringLiteral("one"), QStringLiteral("new.txt"))), QByteArray("n"));
}

TEST_F(RunnerTest, TheLockBelongsToTheDataFolderNotToTheSession)
{
    addItem(QStringLiteral("one"));
    save();
    // Held as another program writing this settings file would hold it, from a session of its own.
    SingleInstanceLock holder;
    QString lockFailure;
    ASSERT_EQ(lockDataFolder(holder, dataFolderOfSettingsFile(m_settingsFile), lockFailure), DataFolderLock::Taken)
        << qPrintable(lockFailure);
    // The lock file sits in the data folder next to the settings file.
    EXPECT_EQ(holder.lockFilePath(), temp.filePath(QStringLiteral("data/.Quillstow.lock")));

    const Outcome blocked = run(withSettings({QStringLiteral("--all")}));
    // A held lock gives exit 3, with the reason on standard error only.
    EXPECT_EQ(blocked.exitCode, 3);
    EXPECT_FALSE(blocked.err.isEmpty());
    EXPECT_TRUE(blocked.out.isEmpty());

    // Another data folder is never blocked by it.
    SettingsModel other(temp.filePath(QStringLiteral("other/Quillstow.ini")));
    temp.makeDir(QStringLiteral("other"));
    other.options.prioritydrop = false;
    other.items.append(m_settings.items.lines().first());
    ASSERT_TRUE(other.savesettings());
    // The first lock is still held here, and this run still succeeds.
    const Outcome free = run({QStringLiteral("--settings"), other.settingsFile, QStringLiteral("--all")});
    EXPECT_EQ(free.exitCode, 0) << free.out.toStdString() << free.err.toStdString();
}

TEST_F(RunnerTest, WithoutSettingsOptionTheDataFolderIsTheDesktopProgramsOne)
{
    const QString dataFolder = temp.makeDir(QStringLiteral("xdg-data/quillstow"));
    SettingsModel settings(dataFolder + QStringLiteral("/Quillstow.ini"));
    // Fields are separated by "||": source, target, schedule, time, and empty fields after.
    settings.items.append(QStringLiteral("/from/xdg||/to||Manual||0:00:00||||"));
    ASSERT_TRUE(settings.savesettings());
    // No --settings option: the runner has to find the settings saved in this folder.
    const Outcome outcome = run({QStringLiteral("--list")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("1\t/from/xdg\t/to\t"))) << outcome.out.toStdString();
}

// Anyone who can write the data folder could name the update server and its keys or add an item copying
// the user's files away: every command refuses such a folder before it reads or writes anything there.
TEST_F(RunnerTest, AFolderOthersCanWriteOrALinkInItIsRefusedBeforeAnythingIsRead)
{
    addItem(QStringLiteral("one"));
    save();
    const QString data = temp.filePath(QStringLiteral("data"));
    const QByteArray settingsBefore = readWholeFile(m_settingsFile);
    // An update settings file exists so that its permissions can be changed by the second case.
    const QString updateSettings =
        temp.writeFile(QStringLiteral("data/InternetUpdate.ini"), "[UpdateSettings]\r\nHost=127.0.0.1\r\nPort=1\r\n");
    const QString lock = temp.filePath(QStringLiteral("data/.Quillstow.lock"));
    // The link target's content is checked at the end to show nothing wrote through the link.
    const QString elsewhere = temp.writeFile(QStringLiteral("elsewhere"), "x");

    // Each case plants one condition and undoes it, so the next case sees only its own.
    const struct
    {
        const char *name;
        std::function<void()> plant;
        std::function<void()> undo;
        QString message;
    } cases[] = {
        {"folder writable by all", [&] { ::chmod(QFile::encodeName(data).constData(), 0777); },
         [&] { ::chmod(QFile::encodeName(data).constData(), 0755); },
         "quillstow-run: \"" + data +
             "\" can be changed by other users, so Quillstow does not trust it. Make it "
             "writable by you alone: chmod go-w '" +
             data + "'\n"},
        {"update settings writable by all", [&] { ::chmod(QFile::encodeName(updateSettings).constData(), 0646); },
         [&] { ::chmod(QFile::encodeName(updateSettings).constData(), 0644); },
         "quillstow-run: \"" + updateSettings + "\" can be changed by other users"},
        {"lock planted as a link", [&] { QFile::link(elsewhere, lock); }, [&] { QFile::remove(lock); },
         "quillstow-run: \"" + lock +
             "\" is a symbolic link; Quillstow reads and writes the files of its data "
             "folder only as plain files. Replace the link with the file itself.\n"},
    };
    // Reading, backing up, watching, changing a setting and both update commands are all refused
    // alike.
    const QStringList commands[] = {
        {QStringLiteral("--list")},         {QStringLiteral("--all")},
        {QStringLiteral("--watch")},        {QStringLiteral("--set"), QStringLiteral("savelog=1")},
        {QStringLiteral("--check-update")}, {QStringLiteral("--update"), QStringLiteral("--yes")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        for (const QStringList &arguments : commands) {
            const Outcome refused = run(withSettings(arguments));
            EXPECT_EQ(refused.exitCode, 2) << qPrintable(arguments.join(u' ') + u'\n' + refused.err);
            EXPECT_TRUE(refused.err.startsWith(c.message)) << qPrintable(refused.err);
            // The message is exactly one line.
            EXPECT_EQ(refused.err.count(u'\n'), 1) << qPrintable(refused.err);
            EXPECT_TRUE(refused.out.isEmpty()) << qPrintable(refused.out);
        }
        c.undo();
        EXPECT_EQ(readWholeFile(m_settingsFile), settingsBefore);
        EXPECT_EQ(readWholeFile(elsewhere), "x");
        // No refused command created the log file, although savelog is not set here.
        EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("data/Quillstow.log"))));
    }
    // The target stays empty: no backup ran in any case.
    EXPECT_TRUE(QDir(temp.filePath(QStringLiteral("target/one"))).isEmpty());
}

// The log lists every backed-up path; the settings name every folder.
TEST_F(RunnerTest, WhatItCreatesIsTheUsersAloneAndExistingModesAreKept)
{
    // With umask 022 new files would default to 0644 and folders to 0755, so the stricter modes
    // below come from the program itself.
    const mode_t umaskBefore = ::umask(022);
    const QString data = temp.filePath(QStringLiteral("xdg-data/quillstow"));
    // No --settings option: the runner creates and uses its default data folder.
    ASSERT_EQ(run({QStringLiteral("--set"), QStringLiteral("savelog=1")}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("--set"), QStringLiteral("prioritydrop=0")}).exitCode, 0);
    const Outcome added = run({QStringLiteral("--add"), temp.makeDir(QStringLiteral("source/one")),
                               temp.makeDir(QStringLiteral("target/one")), QStringLiteral("--manual")});
    ASSERT_EQ(added.exitCode, 0) << qPrintable(added.err);
    ASSERT_EQ(run({QStringLiteral("--all")}).exitCode, 0);
    ::umask(umaskBefore);

    EXPECT_EQ(permissionBits(data), 0700);
    // The settings, the log and the lock file are each created with mode 0600.
    for (const char *name : {"Quillstow.ini", "Quillstow.log", ".Quillstow.lock"})
        EXPECT_EQ(permissionBits(data + u'/' + QLatin1String(name)), 0600) << name;

    // A mode set by the user is kept when the settings file is rewritten.
    ASSERT_EQ(::chmod(QFile::encodeName(data + QStringLiteral("/Quillstow.ini")).constData(), 0640), 0);
    ASSERT_EQ(run({QStringLiteral("--set"), QStringLiteral("savelog=0")}).exitCode, 0);
    EXPECT_EQ(permissionBits(data + QStringLiteral("/Quillstow.ini")), 0640);
}

TEST_F(RunnerTest, InterruptStopsTheRunWithItsFinalStepsAndExit130)
{
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    // showactions makes each copy print a "..copying" line, which the test waits for.
    m_settings.options.showactions = true;
    save();
    ASSERT_TRUE(makeLongCopy(source(QStringLiteral("one"))));
    temp.writeFile(QStringLiteral("source/two/t.txt"), "t");

    QProcess process;
    start(process, withSettings({QStringLiteral("--all")}));
    QByteArray out;
    // Waits for the first copy line, so the interrupt lands while item one is copying.
    ASSERT_TRUE(readUntil(process, out, "> ..copying ")) << out.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(FinishMs));
    // Output written after the interrupt is appended before checking.
    out += process.readAllStandardOutput();
    const QString log = QString::fromUtf8(out);

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus SIGINT's number 2, the shell's convention for an interrupted program.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(log.contains(QStringLiteral("> ..copy interrupted by user.\n"))) << log.toStdString();
    // The copy stopped before all the files of the long copy were done.
    EXPECT_LT(copiedCount(log), LongCopyFiles);
    EXPECT_TRUE(log.contains(QStringLiteral("> Backup aborted (")));
    EXPECT_FALSE(log.contains(QStringLiteral("> Backup ready (")));
    // The interrupt ends the whole run, so item two never starts.
    EXPECT_EQ(log.count(QStringLiteral("BACKUP STARTED")), 1); // the second item never starts
    // No temporary copy is left in item one's backup.
    EXPECT_TRUE(copyLeftovers(backup(QStringLiteral("one"), QString())).isEmpty());
    EXPECT_FALSE(QFile::exists(backup(QStringLiteral("two"), QStringLiteral("t.txt"))));
}

TEST_F(RunnerTest, OnlyAllowMassDeleteLetsSynchronisationEmptyABackup)
{
    addItem(QStringLiteral("one"));
    save();
    // Twelve files, so the deletion below would remove 12 of 12.
    for (int i = 0; i < 12; ++i)
        temp.writeFile(QStringLiteral("source/one/f%1.txt").arg(i), "x");
    ASSERT_EQ(run(withSettings({QStringLiteral("--all")})).exitCode, 0);
    // The source now looks empty, as an unmounted disk does.
    QDir(source(QStringLiteral("one"))).removeRecursively();
    // The source is recreated empty rather than missing, so the run goes on to synchronisation.
    QDir().mkpath(source(QStringLiteral("one")));
    const QString backupFolder = backup(QStringLiteral("one"), QString());

    // --yes does not answer the mass-delete question: the deletions are skipped, all 12 files
    // stay, and the run exits 1.
    const Outcome yes = run(withSettings({QStringLiteral("--all"), QStringLiteral("--yes")}));
    EXPECT_EQ(yes.exitCode, 1);
    EXPECT_TRUE(yes.out.contains(QStringLiteral("> ..no terminal to answer \"Synchronisation would delete 12 of 12 "
                                                "files from the backup of ") +
                                 source(QStringLiteral("one")) +
                                 QStringLiteral(". Delete them?\": No (--allow-mass-delete answers Yes)\n")))
        << yes.out.toStdString();
    EXPECT_TRUE(yes.out.contains(QStringLiteral("> ..deletions skipped: 12 of 12 files would have gone from the backup.\n")));
    EXPECT_EQ(QDir(backupFolder).entryList(QDir::Files).size(), 12);

    // --allow-mass-delete answers Yes, so synchronisation empties the backup and the run exits 0.
    const Outcome allowed = run(withSettings({QStringLiteral("--all"), QStringLiteral("--allow-mass-delete")}));
    EXPECT_EQ(allowed.exitCode, 0) << allowed.out.toStdString();
    EXPECT_TRUE(QDir(backupFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(RunnerTest, AStepThatEndsWithFailuresGivesExitOne)
{
    addItem(QStringLiteral("one"));
    // With synchronize off, the file in the way is not deleted, so creating the folder d fails.
    m_settings.options.synchronize = false;
    save();
    temp.writeFile(QStringLiteral("source/one/d/f.txt"), "f");
    temp.writeFile(QStringLiteral("source/one/g.txt"), "g");
    // A file stands where the backup needs a folder, and nothing may be deleted.
    temp.writeFile(QDir(temp.path()).relativeFilePath(backup(QStringLiteral("one"), QStringLiteral("d"))), "in the way");
    const Outcome outcome = run(withSettings({QStringLiteral("--all")}));
    EXPECT_EQ(outcome.exitCode, 1) << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("> Backup finished with errors (")));
    EXPECT_FALSE(outcome.out.contains(QStringLiteral("> Backup ready (")));
    // The failure on d does not stop the step: g.txt is still copied.
    EXPECT_EQ(readWholeFile(backup(QStringLiteral("one"), QStringLiteral("g.txt"))), QByteArray("g"));
}
