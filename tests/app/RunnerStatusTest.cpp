// What quillstow-run records of each run, and what --status, --list and --list --json make of it.

#include "RunnerFixture.h"

#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "settings/ItemStateFile.h"
#include "support/ControlCharacters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class RunnerStatusTest : public RunnerFixture
{
protected:
    // Run state lives in its own file in the data folder, apart from the settings file.
    QString stateFile() const { return temp.filePath(QStringLiteral("data/QuillstowState.ini")); }
    QString target(const QString &name) const { return temp.filePath(QStringLiteral("target/") + name); }

    // The status lines, each split at its tabs.
    QList<QStringList> statusLines(const Outcome &outcome) const
    {
        QList<QStringList> lines;
        for (const QString &line : outcome.out.split(u'\n', Qt::SkipEmptyParts))
            lines.append(line.split(u'\t'));
        return lines;
    }

    // A run recorded as the program records one, some days ago.
    void recordRun(const QString &name, RunOutcome outcome, double daysAgo)
    {
        ItemStateFile states(stateFile());
        ASSERT_TRUE(states.load());
        ItemRunRecord run;
        run.outcome = outcome;
        // Times are in days as a double, so daysAgo 8 places the start eight days before now.
        run.started = SystemClock::instance().nowDays() - daysAgo;
        // Started and ended are equal, giving the record zero duration; no file or byte counts are
        // set.
        run.ended = run.started;
        // Records are keyed by the source and target paths, not by the item's position in the
        // list.
        ASSERT_TRUE(states.record(source(name), target(name), run));
    }
};

QString describe(const Outcome &outcome)
{
    // Same as the restore tests' helper: the two-argument arg fills both streams in one pass.
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(outcome.exitCode).arg(outcome.out, outcome.err);
}

} // namespace

TEST_F(RunnerStatusTest, RunsAreRecordedAndStatusExitsZeroOnlyWhenEveryItemIsGood)
{
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    addItem(QStringLiteral("three"));
    save();
    // Only "one" gets a file; "two" loses its target below so that its run fails; "three" is never
    // run here.
    temp.writeFile(QStringLiteral("source/one/a.txt"), "one");
    ASSERT_TRUE(QDir(target(QStringLiteral("two"))).removeRecursively());

    // Before any run nothing is known, and nothing is good.
    Outcome status = run(withSettings({QStringLiteral("--status")}));
    EXPECT_EQ(status.exitCode, 1) << describe(status).toStdString();
    ASSERT_EQ(statusLines(status).size(), 3);
    EXPECT_EQ(statusLines(status)[0],
              (QStringList{QStringLiteral("1"), QStringLiteral("never run"), source(QStringLiteral("one")),
                           QStringLiteral("no run recorded yet")}));
    // A --status with no state file does not create it.
    EXPECT_FALSE(QFile::exists(stateFile())); // reading writes nothing

    const Outcome first = run(withSettings({QStringLiteral("--item"), QStringLiteral("1")}));
    ASSERT_EQ(first.exitCode, 0) << describe(first).toStdString();
    const Outcome second = run(withSettings({QStringLiteral("--item"), QStringLiteral("2")}));
    // Item 2's target is gone, so its run fails with exit 1 and records a failure.
    ASSERT_EQ(second.exitCode, 1) << describe(second).toStdString();
    // The first recorded run creates the state file readable and writable by the user alone.
    EXPECT_EQ(permissionBits(stateFile()), 0600);
    EXPECT_TRUE(readWholeFile(m_settingsFile).indexOf("outcome") < 0); // the settings file holds no run state

    status = run(withSettings({QStringLiteral("--status")}));
    EXPECT_EQ(status.exitCode, 1);
    QList<QStringList> lines = statusLines(status);
    ASSERT_EQ(lines.size(), 3) << status.out.toStdString();
    // The description joins the last run's outcome and the last success, separated by "; ".
    EXPECT_EQ(lines[0], (QStringList{QStringLiteral("1"), QStringLiteral("ok"), source(QStringLiteral("one")),
                                     QStringLiteral("last run succeeded just now; last successful backup just now")}));
    // The failure description repeats the log line that made the run fail.
    EXPECT_EQ(lines[1],
              (QStringList{QStringLiteral("2"), QStringLiteral("failed"), source(QStringLiteral("two")),
                           QStringLiteral("last run failed just now: Target folder [") + target(QStringLiteral("two")) +
                               QStringLiteral("] not available.. Skipping.; no successful backup yet")}));
    EXPECT_EQ(lines[2][1], QStringLiteral("never run"));

    // Items moved in the list keep what their runs came to.
    m_settings.items.moveItemDown(0);
    save();
    lines = statusLines(run(withSettings({QStringLiteral("--status")})));
    ASSERT_EQ(lines.size(), 3);
    // mid(1, 2) takes the state and source columns.
    EXPECT_EQ(lines[0].mid(1, 2), (QStringList{QStringLiteral("failed"), source(QStringLiteral("two"))}));
    EXPECT_EQ(lines[1].mid(1, 2), (QStringList{QStringLiteral("ok"), source(QStringLiteral("one"))}));

    // Every item run successfully: all good.
    temp.makeDir(QStringLiteral("target/two"));
    ASSERT_EQ(run(withSettings({QStringLiteral("--all")})).exitCode, 0);
    status = run(withSettings({QStringLiteral("--status")}));
    EXPECT_EQ(status.exitCode, 0) << describe(status).toStdString();

    // A success eight days ago is stale for a manual item (staledays 7), unless staledays is 0.
    recordRun(QStringLiteral("three"), RunOutcome::Succeeded, 8);
    status = run(withSettings({QStringLiteral("--status")}));
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(statusLines(status)[2][1], QStringLiteral("stale"));
    EXPECT_EQ(statusLines(status)[2][3],
              QStringLiteral("last run succeeded 8 days ago; last successful backup 8 days ago"));
    // staledays=0 turns staleness off, so the same eight-day-old success counts as good again.
    ASSERT_EQ(run(withSettings({QStringLiteral("--set"), QStringLiteral("staledays=0")})).exitCode, 0);
    EXPECT_EQ(run(withSettings({QStringLiteral("--status")})).exitCode, 0);

    // A question nobody was there to answer is no decision of the user's: the run failed, and says why.
    ASSERT_EQ(run(withSettings({QStringLiteral("--set"), QStringLiteral("promptbefore=1")})).exitCode, 0);
    EXPECT_EQ(run(withSettings({QStringLiteral("--item"), QStringLiteral("2")})).exitCode, 1);
    lines = statusLines(run(withSettings({QStringLiteral("--status")})));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].mid(1, 2), (QStringList{QStringLiteral("failed"), source(QStringLiteral("one"))}));
    EXPECT_TRUE(lines[1][3].startsWith(
        QStringLiteral("last run failed just now: ..no terminal to answer \"Ready to start backup now? ")))
        << lines[1][3].toStdString();
    // Resets the option so later runs ask no question.
    ASSERT_EQ(run(withSettings({QStringLiteral("--set"), QStringLiteral("promptbefore=0")})).exitCode, 0);

    // A run the user cancelled is no success: not good, though not failed either.
    recordRun(QStringLiteral("three"), RunOutcome::Cancelled, 0);
    status = run(withSettings({QStringLiteral("--status")}));
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(statusLines(status)[2][1], QStringLiteral("cancelled"));
}

TEST_F(RunnerStatusTest, ListAndJsonCarryTheLastRun)
{
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    save();
    // Two files of 3 and 4 bytes: 2 files copied and 7 bytes written.
    temp.writeFile(QStringLiteral("source/one/a.txt"), "abc");
    temp.writeFile(QStringLiteral("source/one/b.txt"), "defg");
    ASSERT_EQ(run(withSettings({QStringLiteral("--item"), QStringLiteral("1")})).exitCode, 0);
    // A failure ten days ago with no success on record makes item two stale.
    recordRun(QStringLiteral("two"), RunOutcome::Failed, 10);

    const Outcome listed = run(withSettings({QStringLiteral("--list")}));
    ASSERT_EQ(listed.exitCode, 0) << describe(listed).toStdString();
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList one = lines[0].split(u'\t');
    // 13 columns; column 5 is the Last Backup stamp, 6 the outcome, 7 the last success, 8 to 11
    // counts, and 12 fresh or stale.
    ASSERT_EQ(one.size(), 13) << lines[0].toStdString();
    EXPECT_EQ(one.mid(6, 1), QStringList{QStringLiteral("succeeded")});
    EXPECT_EQ(one[7], one[5]); // the last success is this run, whose start is the Last Backup stamp
    // Column 8 is the files copied (2) and column 11 the bytes written (3 + 4 = 7).
    EXPECT_EQ(one.mid(8), (QStringList{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("7"), QStringLiteral("fresh")}));
    // The recorded failure carries no counts, so they list as 0, and the empty last success leaves
    // column 7 empty.
    EXPECT_EQ(lines[1].split(u'\t').mid(6),
              (QStringList{QStringLiteral("failed"), QString(), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("stale")}));

    const Outcome json = run(withSettings({QStringLiteral("--list"), QStringLiteral("--json")}));
    ASSERT_EQ(json.exitCode, 0);
    const QJsonArray items = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(items.size(), 2);
    const QJsonObject first = items[0].toObject();
    EXPECT_EQ(first[QStringLiteral("outcome")].toString(), QStringLiteral("succeeded"));
    EXPECT_EQ(first[QStringLiteral("files_copied")].toInt(), 2);
    EXPECT_EQ(first[QStringLiteral("bytes_written")].toInt(), 7);
    // A successful run has no first failure, so the key holds null.
    EXPECT_TRUE(first[QStringLiteral("first_failure")].isNull());
    EXPECT_FALSE(first[QStringLiteral("stale")].toBool());
    double success = 0;
    ASSERT_TRUE(isoToDateTime(first[QStringLiteral("last_success")].toString(), success));
    // Allows one minute of difference, expressed in days as 60 / SecondsPerDay.
    EXPECT_NEAR(success, SystemClock::instance().nowDays(), 60 / SecondsPerDay);
    // The last success is this run, so both keys carry the same timestamp text.
    EXPECT_EQ(first[QStringLiteral("started")].toString(), first[QStringLiteral("last_success")].toString());
    const QJsonObject second = items[1].toObject();
    EXPECT_EQ(second[QStringLiteral("outcome")].toString(), QStringLiteral("failed"));
    EXPECT_TRUE(second[QStringLiteral("last_success")].isNull());
    EXPECT_TRUE(second[QStringLiteral("stale")].toBool());

    // An item never run: nulls, and not stale.
    ASSERT_TRUE(QFile::remove(stateFile()));
    const QJsonObject unknown =
        QJsonDocument::fromJson(run(withSettings({QStringLiteral("--list"), QStringLiteral("--json")})).out.toUtf8())
            .array()[1]
            .toObject();
    // Every run field is null, and an item never run does not count as stale.
    for (const char *key :
         {"outcome", "started", "ended", "first_failure", "files_copied", "bytes_written", "last_success"})
        EXPECT_TRUE(unknown[QLatin1String(key)].isNull()) << key;
    EXPECT_FALSE(unknown[QStringLiteral("stale")].toBool());
}

TEST_F(RunnerStatusTest, NamesFromOutsideStayOneLineEscapedOnce)
{
    // A terminal title, a tab, and a right-to-left override that would show the line's end reversed.
    const QString name = QStringLiteral("bad\x1b]0;owned\x07\tname\u202Etxt.exe\u2066");
    addItem(name);
    save();
    // Removing this item's target makes its run fail with a message that repeats the name.
    ASSERT_TRUE(QDir(target(name)).removeRecursively());
    ASSERT_EQ(run(withSettings({QStringLiteral("--all")})).exitCode, 1);

    const Outcome status = run(withSettings({QStringLiteral("--status")}));
    const QList<QStringList> lines = statusLines(status);
    ASSERT_EQ(lines.size(), 1) << status.out.toStdString();
    // Exactly four columns shows the tab in the name was escaped and did not split the line.
    ASSERT_EQ(lines[0].size(), 4) << status.out.toStdString();
    for (const QString &column : lines[0])
        EXPECT_FALSE(hasControlCharacter(column)) << column.toStdString();
    const QString shown = QStringLiteral("bad\\x1b]0;owned\\a\\tname\\u202etxt.exe\\u2066");
    const QString failure = QStringLiteral("Target folder [") + temp.filePath(QStringLiteral("target/")) + shown +
                            QStringLiteral("] not available.. Skipping.");
    EXPECT_EQ(lines[0][2], temp.filePath(QStringLiteral("source/")) + shown);
    // The failure text is stored with the name already escaped, and status shows it without
    // escaping it a second time.
    EXPECT_EQ(lines[0][3],
              QStringLiteral("last run failed just now: ") + failure + QStringLiteral("; no successful backup yet"));

    // JSON reads back as the exact folder, while its text holds no character a terminal acts upon or that
    // reorders what it shows.
    const Outcome json = run(withSettings({QStringLiteral("--list"), QStringLiteral("--json")}));
    ASSERT_EQ(json.exitCode, 0) << describe(json).toStdString();
    // Only the JSON text's own line breaks are removed before the check; any control character in
    // a value is written as an escape.
    EXPECT_FALSE(hasControlCharacter(QString(json.out).remove(u'\n'))) << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(QStringLiteral("name\\u202etxt.exe\\u2066"))) << json.out.toStdString();
    const QJsonObject item = QJsonDocument::fromJson(json.out.toUtf8()).array()[0].toObject();
    // Decoding the JSON gives back the exact folder names, control characters included.
    EXPECT_EQ(item[QStringLiteral("source")].toString(), source(name));
    EXPECT_EQ(item[QStringLiteral("target")].toString(), target(name));
    // first_failure equals the status column's text: the stored message already holds the escaped
    // name.
    EXPECT_EQ(item[QStringLiteral("first_failure")].toString(), failure);
}
