// quillstow-run --restore and --list-versions as a real process: what it prints, its exit status, what it
// refuses, and a restore killed half-way.

#include "RunnerFixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One mebibyte, 1 << 20 = 1048576 bytes; it is both the write chunk and the unit of the expected
// restored size, so 128 MiB checks against 134217728 bytes.
constexpr qsizetype MiB = 1 << 20;

// A file of this many MiB of changing bytes (nothing a file system keeps as holes), written in pieces.
bool writeLargeFile(const QString &path, int mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One buffer is reused for every chunk; only its first byte changes per pass.
    QByteArray chunk(MiB, 'x');
    for (int i = 0; i < mebibytes; ++i) {
        // Chunk i starts with byte i, so no two consecutive chunks are equal; with 128 chunks the
        // index stays within 0..127 and the cast never wraps.
        chunk[0] = static_cast<char>(i);
        // A short write counts as failure, so the caller's ASSERT stops the test before any backup
        // of an incomplete file.
        if (file.write(chunk) != chunk.size())
            return false;
    }
    // QFile closes and flushes in its destructor, so the file is complete once this returns.
    return true;
}

// Sets both access and modification time to whole seconds since the epoch. The ASSERT_EQ inside a
// void helper returns only from the helper, so the calling test goes on after a failure here.
void setModified(const QString &path, std::int64_t seconds)
{
    // Element 0 is the access time and element 1 the modification time, both with zero
    // nanoseconds; flag 0 makes utimensat follow a symbolic link.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QString describe(const Outcome &outcome)
{
    // The two-argument arg fills %2 and %3 in one pass, so a '%' followed by a digit inside the
    // output text is not substituted again.
    return QStringLiteral("exit %1\nout:\n%2\nerr:\n%3").arg(outcome.exitCode).arg(outcome.out, outcome.err);
}

} // namespace

// SetUp saves one item whose source is "docs", so item number 1 in every command of these tests is
// that folder.
class RunnerRestoreTest : public RunnerFixture
{
protected:
    void SetUp() override
    {
        // The item must be saved before any command runs, because each command is a separate
        // process that sees only the saved settings.
        addItem(QStringLiteral("docs"));
        save();
    }

    // Every command here carries the fixture's settings through withSettings and waits for the
    // process to end.
    Outcome command(const QStringList &arguments) { return run(withSettings(arguments)); }
    // Gives the absolute path of a file in the item's source, for example "a.txt" under docs.
    QString sourceFile(const QString &relative) const { return source(QStringLiteral("docs/") + relative); }
    void write(const QString &relative, const QByteArray &content) const
    {
        // temp paths are relative to its root, so the "source/docs/" prefix must name the same
        // folder that sourceFile reaches.
        temp.writeFile(QStringLiteral("source/docs/") + relative, content);
    }
    void backUp()
    {
        // Backs up item 1 alone; a non-zero exit stops only this helper through ASSERT_EQ, and the
        // message shows both streams.
        const Outcome outcome = command({QStringLiteral("--item"), QStringLiteral("1")});
        ASSERT_EQ(outcome.exitCode, 0) << describe(outcome).toStdString();
    }
};

TEST_F(RunnerRestoreTest, RestoresListsVersionsAndSaysWhatItDid)
{
    // Sampled once so both stamps are measured from the same instant: two hours (7200 s) and one
    // hour (3600 s) before it.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    write(QStringLiteral("a.txt"), "one");
    // Writing sets the modification time to the present, so the stamp is set after the write and
    // before the backup reads it.
    setModified(sourceFile(QStringLiteral("a.txt")), now - 7200);
    backUp();
    write(QStringLiteral("a.txt"), "two!");
    setModified(sourceFile(QStringLiteral("a.txt")), now - 3600);
    // The second backup sees content and time changed; "one" is expected in an older version and
    // "two!" as the newest.
    backUp();
    // This content is never backed up, so the source now differs from the newest version.
    write(QStringLiteral("a.txt"), "damaged");

    const Outcome versions = command({QStringLiteral("--list-versions"), QStringLiteral("1"), QStringLiteral("a.txt")});
    ASSERT_EQ(versions.exitCode, 0) << describe(versions).toStdString();
    // Each version is one tab-separated line; SkipEmptyParts drops the empty piece after the final
    // newline.
    const QStringList lines = versions.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << describe(versions).toStdString();
    // Newest first: the 4-byte "two!" is the current mirrored copy, and the 3-byte "one" is the
    // older version kept apart.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t4\tmirror"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t3\tattic "))) << lines[1].toStdString();

    // A restored file that would replace a differing one gets a new name: "a.txt" becomes "a
    // (restored YYYY-MM-DD).txt" with the current date in ISO form.
    const QString beside = QStringLiteral("a (restored ") + QDate::currentDate().toString(Qt::ISODate) +
                           QStringLiteral(").txt");
    // No PATH restores the whole item to its source folder.
    const Outcome restored = command({QStringLiteral("--restore"), QStringLiteral("1")});
    EXPECT_EQ(restored.exitCode, 0) << describe(restored).toStdString();
    // The differing source file is left as it was, and the restored copy lands beside it.
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("a.txt"))), "damaged");
    EXPECT_EQ(readWholeFile(sourceFile(beside)), "two!");
    EXPECT_TRUE(restored.out.endsWith(
        QStringLiteral("0 files restored, 0 unchanged, 1 restored beside a differing file, 0 failed.\n")))
        << describe(restored).toStdString();

    // The time --list-versions shows, given to --as-of, gives that version.
    const QString older = lines[1].section(u'\t', 0, 0);
    // Nothing in the test creates this folder, so the restore with --to has to, since a.txt is
    // read from inside it.
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    const Outcome asOf = command({QStringLiteral("--restore"), QStringLiteral("1"), QStringLiteral("a.txt"),
                                  QStringLiteral("--as-of"), older, QStringLiteral("--to"), elsewhere});
    EXPECT_EQ(asOf.exitCode, 0) << describe(asOf).toStdString();
    EXPECT_EQ(readWholeFile(elsewhere + QStringLiteral("/a.txt")), "one");

    // With --overwrite the differing file is replaced in place instead of getting a sibling.
    const Outcome overwrite =
        command({QStringLiteral("--restore"), QStringLiteral("1"), QStringLiteral("a.txt"), QStringLiteral("--overwrite")});
    EXPECT_EQ(overwrite.exitCode, 0) << describe(overwrite).toStdString();
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("a.txt"))), "two!");

    // The command line is valid, so a path absent from the backup gives exit 1 and a report line
    // on standard output rather than a usage error.
    const Outcome missing = command({QStringLiteral("--restore"), QStringLiteral("1"), QStringLiteral("nowhere.txt")});
    EXPECT_EQ(missing.exitCode, 1) << describe(missing).toStdString();
    EXPECT_TRUE(missing.out.contains(QStringLiteral("..Not in the backup: nowhere.txt\n")));
}

TEST_F(RunnerRestoreTest, CommandLinesThatCannotBeMetAreRefused)
{
    write(QStringLiteral("a.txt"), "one");
    backUp();
    // a.txt lies at the top of the item's backup, so its folder is the backup folder itself.
    const QString backupFolder = QFileInfo(backup(QStringLiteral("docs"), QStringLiteral("a.txt"))).path();
    // Exit 2 is for command lines refused before any work; exit 1 is for cases found while acting,
    // such as a destination inside the backup folder or an archive that cannot be read. Messages
    // are compared by prefix only.
    const struct
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString message;
    } cases[] = {
        {"an absolute path", {"--restore", "1", "/etc/passwd"}, 2, "quillstow-run: A PATH is relative"},
        {"a path leading out", {"--restore", "1", "a/../../b"}, 2, "quillstow-run: A PATH is relative"},
        {"as-of without restore", {"--all", "--as-of", "2026-01-01"}, 2, "quillstow-run: --as-of goes with --restore."},
        {"a time that is none", {"--restore", "1", "--as-of", "soon"}, 2, "quillstow-run: --as-of needs a date"},
        {"two sources",
         {"--restore", "1", "--as-of", "2026-01-01", "--from-archive", "x.zip"},
         2,
         "quillstow-run: Give --as-of or --from-archive, not both."},
        {"versions without a path", {"--list-versions", "1"}, 2, "quillstow-run: --list-versions needs one PATH"},
        {"no such item", {"--restore", "9"}, 2, "quillstow-run: There is no item 9"},
        {"into the backup folder",
         {"--restore", "1", "--to", backupFolder + "/inside"},
         1,
         "quillstow-run: The destination " + backupFolder + "/inside and the backup folder " + backupFolder},
        {"an unreadable archive", {"--restore", "1", "--from-archive", temp.filePath("none.zip")}, 1,
         "quillstow-run: Cannot read the archive " + temp.filePath("none.zip")},
    };
    for (const auto &c : cases) {
        // Labels any failure inside this iteration with the case's name.
        SCOPED_TRACE(c.name);
        const Outcome outcome = command(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << describe(outcome).toStdString();
        EXPECT_TRUE(outcome.err.startsWith(c.message)) << describe(outcome).toStdString();
    }
    // The refused destination inside the backup folder was not created.
    EXPECT_FALSE(QFileInfo::exists(backupFolder + QStringLiteral("/inside")));
    // No refused command touched the source.
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("a.txt"))), "one");
}

TEST_F(RunnerRestoreTest, ARestoreKilledMidwayLeavesNoHalfFileAtADestinationName)
{
    // 128 MiB, so the whole restored file must be 128 * 1048576 = 134217728 bytes.
    constexpr int Size = 128;
    ASSERT_TRUE(writeLargeFile(sourceFile(QStringLiteral("big.bin")), Size));
    backUp();
    const QString into = temp.filePath(QStringLiteral("restored"));
    const QString big = into + QStringLiteral("/big.bin");

    QProcess process;
    // start returns while the process is still running, so the loop below can watch it work.
    start(process, withSettings({QStringLiteral("--restore"), QStringLiteral("1"), QStringLiteral("--to"), into}));
    // Stopped as soon as the restore's file shows in the destination, under any name; then killed.
    bool seen = false;
    // Busy-polls without sleeping until the final name or a leftover temporary copy shows, or the
    // process ends; if it ends first, seen stays false and the assertion below fails.
    while (!seen && process.state() == QProcess::Running)
        seen = QFileInfo::exists(big) || !copyLeftovers(into).isEmpty();
    ::kill(static_cast<pid_t>(process.processId()), SIGSTOP);
    // A missing file reports size 0, so whole is false unless the complete file holds the final
    // name.
    const bool whole = QFileInfo(big).size() == Size * MiB;
    const bool halfWritten = !copyLeftovers(into).isEmpty();
    // On Unix QProcess::kill sends SIGKILL, which also ends a stopped process and gives it no
    // chance to tidy up.
    process.kill();
    process.waitForFinished(FinishMs);
    // Both outcomes are acceptable, so the test prints which one it caught.
    std::printf("killed %s\n", halfWritten ? "while the copy was written" : "after the copy was placed");
    // Checked only after the kill, so a failed assertion leaves no process running.
    ASSERT_TRUE(seen);
    // Either the copy was still being written, under its temporary name, or it had taken its name whole.
    EXPECT_TRUE(halfWritten || whole);
    // A file at the final name is never partial: it is either absent or full size.
    EXPECT_TRUE(!QFileInfo::exists(big) || QFileInfo(big).size() == Size * MiB);

    // The next restore finishes the work and takes away what the killed one left.
    const Outcome again = command({QStringLiteral("--restore"), QStringLiteral("1"), QStringLiteral("--to"), into});
    EXPECT_EQ(again.exitCode, 0) << describe(again).toStdString();
    EXPECT_EQ(readWholeFile(big), readWholeFile(sourceFile(QStringLiteral("big.bin"))));
    // The second restore also removed the temporary copy left by the killed one.
    EXPECT_TRUE(copyLeftovers(into).isEmpty());
}
