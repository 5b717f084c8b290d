// quillstow-run's item and settings commands as a real process on a real settings file: what they write,
// what they refuse (leaving the file byte for byte as it was), and the JSON list read back by Python.

#include "RunnerFixture.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "platform/SingleInstanceLock.h"
#include "settings/BackupItems.h"
#include "settings/DataFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

class RunnerItemsTest : public RunnerFixture
{
protected:
    // The settings are saved with no items, so every command finds an existing file. target/two
    // and target/new are left unmade for the checks that expect a missing target.
    RunnerItemsTest()
    {
        save();
        temp.makeDir(QStringLiteral("source/one"));
        temp.makeDir(QStringLiteral("source/two"));
        temp.makeDir(QStringLiteral("target/one"));
    }

    // Every command names the fixture's settings file first.
    Outcome command(const QStringList &arguments) { return run(withSettings(arguments)); }

    // The file is read from disk afresh, so checks see what the program wrote rather than
    // m_settings in memory.
    SettingsModel reloaded() const
    {
        SettingsModel settings(m_settingsFile);
        settings.loadsettings();
        return settings;
    }

    QString path(const QString &relative) const { return temp.filePath(relative); }
};

// Gives text for failed assertions: the exit code and both output streams.
QString describe(const Outcome &outcome)
{
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(outcome.exitCode).arg(outcome.out, outcome.err);
}

} // namespace

TEST_F(RunnerItemsTest, AddModifyAndRemoveGoThroughTheEditorsRules)
{
    // Taken before the run, in days like the stamp it is compared with, so the 60 / SecondsPerDay
    // tolerance below is one minute.
    const double before = SystemClock::instance().nowDays();
    // Giving --interval makes the type Defined Interval, as checked below.
    const Outcome added =
        command({QStringLiteral("--add"), path(QStringLiteral("source/one")), path(QStringLiteral("target/one")),
                 QStringLiteral("--interval"), QStringLiteral("168:00:00")});
    ASSERT_EQ(added.exitCode, 0) << describe(added).toStdString();
    EXPECT_EQ(added.out, QStringLiteral("Added item 1.\n"));
    SettingsModel settings = reloaded();
    ASSERT_EQ(settings.items.count(), 1);
    EXPECT_EQ(settings.items.getColValue(0, ItemColumn::Source), path(QStringLiteral("source/one")));
    EXPECT_EQ(settings.items.getColValue(0, ItemColumn::Target), path(QStringLiteral("target/one")));
    EXPECT_EQ(settings.items.getColValue(0, ItemColumn::Type), ItemType::DefinedInterval);
    EXPECT_EQ(settings.items.getColValue(0, ItemColumn::Interval), QStringLiteral("168:00:00"));
    // Stamped with the time it was added, so it first runs one interval later.
    const QString stamp = settings.items.getColValue(0, ItemColumn::LastBackup);
    // The stamp must parse as a time in the same day units as before.
    double stamped = 0;
    ASSERT_TRUE(textToDateTime(stamp, stamped)) << stamp.toStdString();
    EXPECT_NEAR(stamped, before, 60 / SecondsPerDay);

    // Relative folders are taken from the folder the command runs in; a missing target is added on --yes.
    workingDirectory = path(QStringLiteral("source"));
    // With the working directory at source, two resolves to source/two and ../target/two to
    // target/two, which does not exist. The prompt goes to standard error and --yes answers it.
    const Outcome relative = command({QStringLiteral("--add"), QStringLiteral("two"), QStringLiteral("../target/two"),
                                      QStringLiteral("--manual"), QStringLiteral("--yes")});
    ASSERT_EQ(relative.exitCode, 0) << describe(relative).toStdString();
    EXPECT_EQ(relative.out, QStringLiteral("Added item 2.\n"));
    EXPECT_TRUE(relative.err.contains(QStringLiteral("Target folder doesn't exist,\nContinue anyway? yes\n")))
        << relative.err.toStdString();
    settings = reloaded();
    ASSERT_EQ(settings.items.count(), 2);
    // Only fields 0 to 3 are compared: source, target, type and the 0:00:00 interval of a manual
    // item, leaving the last backup field out.
    EXPECT_EQ(settings.items.line(1).section(QStringLiteral("||"), 0, 3),
              path(QStringLiteral("source/two")) + QStringLiteral("||") + path(QStringLiteral("target/two")) +
                  QStringLiteral("||Manual||0:00:00"));

    // Modify: the schedule alone, then the folders alone; Last Backup stays, as the editor's Modify keeps it.
    const Outcome timeOfDay = command(
        {QStringLiteral("--modify"), QStringLiteral("1"), QStringLiteral("--time-of-day"), QStringLiteral("18:00:00")});
    ASSERT_EQ(timeOfDay.exitCode, 0) << describe(timeOfDay).toStdString();
    EXPECT_EQ(timeOfDay.out, QStringLiteral("Modified item 1.\n"));
    // Two folders with no schedule option change the source and target only.
    const Outcome folders = command({QStringLiteral("--modify"), QStringLiteral("1"),
                                     path(QStringLiteral("source/one")), path(QStringLiteral("elsewhere"))});
    ASSERT_EQ(folders.exitCode, 0) << describe(folders).toStdString();
    settings = reloaded();
    // The whole line is checked: the time-of-day schedule from the previous command, the new
    // target and the stamp taken at --add, all kept together.
    EXPECT_EQ(settings.items.line(0),
              path(QStringLiteral("source/one")) + QStringLiteral("||") + path(QStringLiteral("elsewhere")) +
                  QStringLiteral("||Time of the Day||18:00:00||") + stamp + QStringLiteral("||"));

    // Removing item 1 renumbers the rest, so the source/two item is now at index 0.
    const Outcome removed = command({QStringLiteral("--remove"), QStringLiteral("1")});
    ASSERT_EQ(removed.exitCode, 0) << describe(removed).toStdString();
    EXPECT_EQ(removed.out, QStringLiteral("Removed item 1.\n"));
    settings = reloaded();
    ASSERT_EQ(settings.items.count(), 1);
    EXPECT_TRUE(settings.items.line(0).startsWith(path(QStringLiteral("source/two")) + QStringLiteral("||")));
}

TEST_F(RunnerItemsTest, GetAndSetReadAndWriteOneOption)
{
    // A non-default value is saved first, so --get shows that it was read from the file.
    m_settings.options.logfile_size_limkb = 512;
    save();
    const QByteArray original = readWholeFile(m_settingsFile);

    // The key is given in mixed case and is still found.
    Outcome got = command({QStringLiteral("--get"), QStringLiteral("LogFile_Size_LimKB")});
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_EQ(got.out, QStringLiteral("512\n"));
    // An option with no value prints just an empty line.
    got = command({QStringLiteral("--get"), QStringLiteral("autoarchivefolder")});
    EXPECT_EQ(got.out, QStringLiteral("\n"));

    // Each entry holds the assignment, the key it writes and the value --get must return. The
    // folder value holds a space, which stays part of the value.
    const struct
    {
        const char *assignment;
        const char *key;
        const char *value;
    } sets[] = {
        {"logfile_size_limkb=2048", "logfile_size_limkb", "2048"},
        {"savelog=1", "savelog", "1"},
        {"autoarchivefolder=/srv/zip files", "autoarchivefolder", "/srv/zip files"},
        {"maxdeletepercent=20", "maxdeletepercent", "20"},
    };
    // The expected bytes are patched one line per set and carry over, so each iteration also
    // checks that the earlier sets stayed.
    QByteArray expected = original;
    for (const auto &s : sets) {
        SCOPED_TRACE(s.assignment);
        const Outcome set = command({QStringLiteral("--set"), QString::fromUtf8(s.assignment)});
        ASSERT_EQ(set.exitCode, 0) << describe(set).toStdString();
        EXPECT_EQ(set.out, QStringLiteral("Set ") + QString::fromUtf8(s.assignment) + QStringLiteral(".\n"));
        const QByteArray key = QByteArray(s.key) + '=';
        // Finds CR LF followed by key= and adds 2 to skip the CR LF. The replaced span runs up to
        // the next CR LF, so key=old becomes key=new and the line ends stay. This relies on the
        // key having its own line after the [settings] header.
        const qsizetype at = expected.indexOf("\r\n" + key) + 2;
        expected.replace(at, expected.indexOf("\r\n", at) - at, key + s.value);
        EXPECT_EQ(readWholeFile(m_settingsFile), expected); // that one line changed, nothing else
        // The value is read back through --get too, so set and get agree on the stored text.
        EXPECT_EQ(command({QStringLiteral("--get"), QString::fromUtf8(s.key)}).out, QString::fromUtf8(s.value) + u'\n');
    }

    // A new settings file can be started by --set in a folder that exists.
    const QString fresh = temp.filePath(QStringLiteral("fresh/Quillstow.ini"));
    // fresh/ exists but holds no settings file yet.
    temp.makeDir(QStringLiteral("fresh"));
    const Outcome started =
        run({QStringLiteral("--settings"), fresh, QStringLiteral("--set"), QStringLiteral("savelog=1")});
    EXPECT_EQ(started.exitCode, 0) << describe(started).toStdString();
    // The new file holds the section header and the one key, not a full set of defaults.
    EXPECT_EQ(readWholeFile(fresh), QByteArray("[settings]\r\nsavelog=1\r\n"));
}

TEST_F(RunnerItemsTest, RefusalsLeaveTheSettingsFileByteForByte)
{
    // Item 1 is an interval item whose folders the colliding and nested cases below run into.
    m_settings.items.append(path(QStringLiteral("source/one")) + QStringLiteral("||") +
                            path(QStringLiteral("target/one")) +
                            QStringLiteral("||Defined Interval||168:00:00||1 Jan 2026 12:00:00||"));
    m_settings.options.dontcreatedir = true;
    save();
    // Every case is compared with these bytes, so each one runs on the same file.
    const QByteArray original = readWholeFile(m_settingsFile);
    const QString one = path(QStringLiteral("source/one"));
    const QString two = path(QStringLiteral("source/two"));
    const QString target = path(QStringLiteral("target/one"));

    // In these cases, exit code 1 marks a refused value, and standard error then also ends with
    // the unchanged note. Exit code 2 marks a usage error. Messages are prefixes, so the short
    // ones check only how the error starts.
    const struct
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString message; // on standard error
    } cases[] = {
        {"interval under a day",
         {"--add", two, target + "2", "--interval", "23:59:59", "--yes"},
         1,
         "Error: Invalid interval or time setting. The interval must be at least 24:00:00.\n"},
        {"interval text",
         {"--add", two, target, "--interval", "1:30"},
         1,
         "Error: Invalid interval or time setting.\n"},
        {"modified interval text", {"--modify", "1", "--interval", "1:30"}, 1, "Error: Invalid interval setting.\n"},
        {"colliding item",
         {"--add", two, target, "--manual"},
         1,
         "Error: The backup of " + two + " in " + target + " would be the same folder as the backup of " + one +
             " in " + target + ".\n"},
        {"target inside the source",
         {"--add", path("source"), two, "--manual"},
         1,
         "Error: The target folder " + two + " and the source folder " + path("source") + " lie inside one another.\n"},
        {"item backing up into the source of an item that backs up into its own",
         {"--add", target, one + "/from-backup", "--manual", "--yes"},
         1,
         "Error: The items " + target + " and " + one + " back up into each other's source folders.\n"},
        {"item modified into its own source",
         {"--modify", "1", one, one + "/backup"},
         1,
         "Error: The target folder " + one + "/backup and the source folder " + one + " lie inside one another.\n"},
        {"archive folder in a source",
         {"--set", "autoarchivefolder=" + one},
         1,
         "Error: The archive folder " + one + " and the source folder " + one + " lie inside one another.\n"},
        {"archive folder in a backup folder",
         {"--set", "autoarchivefolder=" + target + "/zips"},
         1,
         "Error: The archive folder " + target + "/zips and the backup of " + one + " in " + target +
             " lie inside one another.\n"},
        {"missing target, nobody to ask",
         {"--add", two, path("target/new"), "--manual"},
         1,
         "Target folder doesn't exist,\nContinue anyway? no (nobody to ask; --yes answers yes)\n"},
        // Stored as typed, "||" or a line break would be read back as other fields or another folder.
        {"separator in a folder",
         {"--add", two + "||" + two + "/inner", target + "2", "--manual", "--yes"},
         1,
         "Error: The source folder cannot be kept in a backup item: it holds \"||\", the separator of an item's "
         "fields.\n"},
        {"line break in a folder",
         {"--add", two, target + "\n2", "--manual", "--yes"},
         1,
         "Error: The target folder cannot be kept in a backup item: it holds a line break.\n"},
        {"separator in a modified folder",
         {"--modify", "1", "x||" + one, target},
         1,
         "Error: The source folder cannot be kept in a backup item: it holds \"||\""},
        {"check box value", {"--set", "savelog=yes"}, 1, "Error: savelog is a check box: give 1 (on) or 0 (off).\n"},
        {"number value",
         {"--set", "logfile_size_limkb=12k"},
         1,
         "Error: logfile_size_limkb takes a whole number (digits, a sign only in front).\n"},
        {"unknown key to set", {"--set", "source_count=0"}, 2, "quillstow-run: Unknown settings key \"source_count\""},
        {"unknown key to get", {"--get", "nope"}, 2, "quillstow-run: Unknown settings key \"nope\""},
        {"no such item to remove", {"--remove", "2"}, 2, "quillstow-run: There is no item 2: there are 1"},
        {"no such item to modify", {"--modify", "3", "--manual"}, 2, "quillstow-run: There is no item 3"},
        {"one folder", {"--add", two, "--manual"}, 2, "quillstow-run: Give the source folder and the target folder"},
        {"no schedule", {"--add", two, target}, 2, "quillstow-run: Give the item a schedule"},
        {"two schedules", {"--add", two, target, "--manual", "--interval", "24:00:00"}, 2, "quillstow-run: Give one"},
        {"nothing to modify", {"--modify", "1"}, 2, "quillstow-run: Say what to change"},
        {"set without a value", {"--set", "savelog"}, 2, "quillstow-run: --set needs KEY=VALUE"},
        {"json without list", {"--all", "--json"}, 2, "quillstow-run: --json goes with --list."},
        {"schedule with a run", {"--all", "--manual"}, 2, "quillstow-run: --manual goes with --add or --modify."},
        {"yes with remove", {"--remove", "1", "--yes"}, 2, "quillstow-run: --yes goes with"},
        {"two commands", {"--remove", "1", "--list"}, 2, "quillstow-run: Use only one of --list, --remove."},
    };
    // Each case runs against item 1 and the original file, and none may print to standard output.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = command(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << describe(outcome).toStdString();
        EXPECT_TRUE(outcome.err.startsWith(c.message)) << describe(outcome).toStdString();
        EXPECT_TRUE(outcome.out.isEmpty()) << describe(outcome).toStdString();
        if (c.exitCode == 1) {
            EXPECT_TRUE(outcome.err.endsWith(
                QStringLiteral("quillstow-run: Nothing was changed; the settings file is as it was.\n")));
        }
        // The file is also checked after exit 2, so argument errors never reach it either.
        EXPECT_EQ(readWholeFile(m_settingsFile), original);
    }
    // With standard input empty, the missing target's prompt was answered no, so nothing made
    // target/new.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("target/new"))));
}

TEST_F(RunnerItemsTest, EditsWaitForTheLockButReadsDoNot)
{
    // This is the fixture's file with no items; after the refused edits it must still match.
    const QByteArray original = readWholeFile(m_settingsFile);
    // Held as the desktop program or a --watch service holds it.
    SingleInstanceLock holder;
    QString lockFailure;
    // The lock is taken in this test process for the data folder of the fixture's settings file.
    // The child's edits are then expected to find it held.
    ASSERT_EQ(lockDataFolder(holder, dataFolderOfSettingsFile(m_settingsFile), lockFailure), DataFolderLock::Taken)
        << qPrintable(lockFailure);
    const QStringList edits[] = {
        {QStringLiteral("--add"), path(QStringLiteral("source/one")), path(QStringLiteral("target/one")),
         QStringLiteral("--manual")},
        {QStringLiteral("--set"), QStringLiteral("savelog=1")},
        {QStringLiteral("--remove"), QStringLiteral("1")},
    };
    // --remove 1 with no items still gets exit 3, not the no-such-item exit 2, so the lock refusal
    // comes before the item number is checked.
    for (const QStringList &edit : edits) {
        const Outcome blocked = command(edit);
        EXPECT_EQ(blocked.exitCode, 3) << describe(blocked).toStdString();
        EXPECT_TRUE(blocked.err.contains(QStringLiteral("Another Quillstow is running")));
        EXPECT_EQ(readWholeFile(m_settingsFile), original);
    }
    // Reads go ahead while the lock is held.
    EXPECT_EQ(command({QStringLiteral("--get"), QStringLiteral("savelog")}).exitCode, 0);
    EXPECT_EQ(command({QStringLiteral("--list"), QStringLiteral("--json")}).exitCode, 0);
}

// With source_count=2x, --list printed nothing with exit 0 and the next --add overwrote source0.
TEST_F(RunnerItemsTest, AnItemListThatCannotBeReadAsItIsStopsEveryCommandWithExitTwo)
{
    // A well-formed manual item with an empty last backup. Each file below breaks the list around
    // it.
    const QString item = path(QStringLiteral("source/one")) + QStringLiteral("||") +
                         path(QStringLiteral("target/one")) + QStringLiteral("||Manual||0:00:00||||");
    // Each file gives the item keys written raw, the problem the report names, and the number and
    // source that --list still prints. The second case shows item 1, since source0 alone is
    // readable. The third has six fields after the extra x||.
    const struct
    {
        QByteArray keys;
        QString problem;
        QString listed; // what --list still shows
    } files[] = {
        {"source_count=2x\r\nsource0=" + item.toUtf8() + "\r\nsource1=" + item.toUtf8() + "\r\n",
         "source_count is \"2x\", which is not a number of entries.", ""},
        {"source_count=2\r\nsource0=" + item.toUtf8() + "\r\n", "source1 is missing (source_count is 2).",
         "1\t" + item.section(QStringLiteral("||"), 0, 0)},
        {"source_count=1\r\nsource0=x||" + item.toUtf8() + "\r\n",
         "source0 is left out: it is not one item of five fields, Source||Target||Type||Interval||Last Backup||.", ""},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.keys.toStdString());
        // The file is written by hand after the header, with prioritydrop=0 as the fixture saves
        // it. Bypassing SettingsModel lets the broken keys reach the file.
        const QByteArray original = "[settings]\r\nprioritydrop=0\r\n" + file.keys;
        temp.writeFile(QStringLiteral("data/Quillstow.ini"), original);
        // The whole standard error is compared, not a prefix: the file name and the problem,
        // nothing more.
        const QString report = QStringLiteral("quillstow-run: The settings file \"%1\" cannot be used as it is, so "
                                              "nothing is written to it until it is fixed:\n%2\n")
                                   .arg(m_settingsFile, file.problem);
        const Outcome listed = command({QStringLiteral("--list")});
        EXPECT_EQ(listed.exitCode, 2);
        EXPECT_EQ(listed.err, report);
        // Sections 0 and 1 of the tab-separated output are the item number and its source, e.g.
        // 1<tab><tmp>/source/one. An empty output gives an empty string.
        EXPECT_EQ(listed.out.section(u'\t', 0, 1), file.listed);
        // Adding, removing, setting and running all items are each refused the same way.
        const QStringList commands[] = {
            {QStringLiteral("--add"), path(QStringLiteral("source/two")), path(QStringLiteral("target/one")),
             QStringLiteral("--manual")},
            {QStringLiteral("--remove"), QStringLiteral("1")},
            {QStringLiteral("--set"), QStringLiteral("savelog=1")},
            {QStringLiteral("--all")},
        };
        for (const QStringList &arguments : commands) {
            const Outcome refused = command(arguments);
            EXPECT_EQ(refused.exitCode, 2) << describe(refused).toStdString();
            EXPECT_EQ(refused.err, report);
            EXPECT_TRUE(refused.out.isEmpty()) << describe(refused).toStdString();
            // Each command is refused before writing, so the hand-written bytes survive.
            EXPECT_EQ(readWholeFile(m_settingsFile), original);
        }
    }
    // target/one stayed empty, so --all backed nothing up.
    EXPECT_TRUE(QDir(path(QStringLiteral("target/one"))).isEmpty());
}

TEST_F(RunnerItemsTest, ListAsJsonIsReadBackByPython)
{
    // The test is skipped, not failed, where python3 is missing.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps installs it)";
    // The time is stored as text of days, while the expected seconds come from when itself. The
    // JSON time must therefore name the same instant for the script's timestamp to match.
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 30, 15));
    m_settings.items.append(QStringLiteral("/data/docs||/mnt/backup||Defined Interval||168:00:00||") +
                            dateTimeToText(toDays(when)) + QStringLiteral("||"));
    // Non-ASCII text, double quotes and a backslash must be escaped by the JSON to be read back.
    // The empty last backup must come out as null, which the script prints as none.
    m_settings.items.append(QString::fromUtf8("/data/caf\xC3\xA9 \"quoted\"||/mnt/b\\x||Manual||0:00:00||||"));
    save();

    // Each item as number|source|target|type|interval|seconds since the epoch (or none).
    const QString script = QStringLiteral(
        "import datetime, json, sys\n"
        "for item in json.load(sys.stdin):\n"
        "    when = item['last_backup']\n"
        "    seconds = 'none' if when is None else str(int(datetime.datetime.fromisoformat(when).timestamp()))\n"
        "    print('|'.join([str(item['number']), item['source'], item['target'], item['type'], item['interval'],"
        " seconds]))\n");
    // Feeds the JSON to python3 on standard input; closing the write channel gives json.load its
    // end of input.
    const auto parsed = [&](const QString &json) {
        QProcess reader;
        reader.start(python, {QStringLiteral("-c"), script});
        reader.write(json.toUtf8());
        reader.closeWriteChannel();
        EXPECT_TRUE(reader.waitForFinished(FinishMs));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        return QString::fromUtf8(reader.readAllStandardOutput());
    };

    // Items are numbered from 1 in list order.
    const Outcome listed = command({QStringLiteral("--list"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, 0) << describe(listed).toStdString();
    EXPECT_EQ(parsed(listed.out),
              QStringLiteral("1|/data/docs|/mnt/backup|Defined Interval|168:00:00|%1\n").arg(when.toSecsSinceEpoch()) +
                  QString::fromUtf8("2|/data/caf\xC3\xA9 \"quoted\"|/mnt/b\\x|Manual|0:00:00|none\n"));

    // A second settings file in its own folder, saved with no items.
    SettingsModel empty(temp.filePath(QStringLiteral("empty/Quillstow.ini")));
    temp.makeDir(QStringLiteral("empty"));
    ASSERT_TRUE(empty.savesettings());
    const Outcome none =
        run({QStringLiteral("--settings"), empty.settingsFile, QStringLiteral("--list"), QStringLiteral("--json")});
    EXPECT_EQ(none.exitCode, 0);
    // No items still make a JSON array, with [ and ] on their own lines.
    EXPECT_EQ(none.out.trimmed(), QStringLiteral("[\n]"));
    // An empty array gives the script nothing to print.
    EXPECT_EQ(parsed(none.out), QString());
}
