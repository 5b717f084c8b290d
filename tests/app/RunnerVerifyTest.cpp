// quillstow-run --verify as a real process: a byte corrupted in a backup whose size and time still match is
// listed and gives exit status 1, --repair copies it again, and a second verification finds nothing.

#include "RunnerFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Changes the file's first byte in place and puts its last-write time back.
void flipFirstByteKeepingTime(const QString &path)
{
    // The original times are read before the file is opened for writing, so they can be put back
    // afterwards; the copy then keeps the same size and time as before.
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray first = file.read(1);
    ASSERT_EQ(first.size(), 1);
    ASSERT_TRUE(file.seek(0));
    // XOR with 0x01 toggles the lowest bit of one byte, so the size stays the same. 'n' (0x6E)
    // becomes 'o' (0x6F), which is why the copy reads "ootes".
    ASSERT_EQ(file.write(QByteArray(1, static_cast<char>(first[0] ^ 0x01))), 1);
    file.close();
    // utimensat takes the access time first and the modification time second; flag 0 follows
    // symlinks.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class RunnerVerifyTest : public RunnerFixture
{
};

} // namespace

// The later --item arguments rely on docs being item 1 and music item 2, in the order they are
// added.
TEST_F(RunnerVerifyTest, FindsAFlippedByteAndRepairMendsIt)
{
    addItem(QStringLiteral("docs"));
    addItem(QStringLiteral("music"));
    save();
    temp.writeFile(QStringLiteral("source/docs/letter.txt"), "Dear reader");
    temp.writeFile(QStringLiteral("source/docs/sub/notes.txt"), "notes");
    temp.writeFile(QStringLiteral("source/music/song.ogg"), "la la la");
    // A full backup followed by a clean verification shows that the copies matched before one of
    // them is corrupted.
    const Outcome backedUp = run(withSettings({QStringLiteral("--all")}));
    ASSERT_EQ(backedUp.exitCode, 0) << backedUp.out.toStdString();
    const Outcome clean = run(withSettings({QStringLiteral("--verify")}));
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString();

    const QString copy = backup(QStringLiteral("docs"), QStringLiteral("sub/notes.txt"));
    flipFirstByteKeepingTime(copy);
    const QString differs = QStringLiteral("..content differs from the source: ") + copy;
    // Without --repair the verification only reports: it exits with 1 and leaves the corrupted
    // copy as it was.
    const Outcome found = run(withSettings({QStringLiteral("--verify")}));
    EXPECT_EQ(found.exitCode, 1);
    EXPECT_TRUE(found.out.contains(differs)) << found.out.toStdString();
    EXPECT_EQ(readWholeFile(copy), QByteArray("ootes"));
    // The other item alone has nothing to report.
    EXPECT_EQ(run(withSettings({QStringLiteral("--verify"), QStringLiteral("--item"), QStringLiteral("2")})).exitCode,
              0);

    // --item 1 limits the verification to docs. --repair copies the differing file again but still
    // reports the difference and exits with 1.
    const Outcome repaired = run(withSettings(
        {QStringLiteral("--verify"), QStringLiteral("--item"), QStringLiteral("1"), QStringLiteral("--repair")}));
    EXPECT_EQ(repaired.exitCode, 1); // it found a difference, even though it mended it
    EXPECT_TRUE(repaired.out.contains(differs)) << repaired.out.toStdString();
    EXPECT_TRUE(repaired.out.contains(QStringLiteral("..1/1 files copied again"))) << repaired.out.toStdString();
    EXPECT_EQ(readWholeFile(copy), QByteArray("notes"));
    // The repeated copy leaves no leftover copy files anywhere under the target.
    EXPECT_TRUE(copyLeftovers(temp.filePath(QStringLiteral("target"))).isEmpty());

    // --source selects the same item by its source folder instead of its number; after the repair
    // it must find nothing.
    const Outcome again =
        run(withSettings({QStringLiteral("--verify"), QStringLiteral("--source"), source(QStringLiteral("docs"))}));
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("differs from the source")));
}

TEST_F(RunnerVerifyTest, UsageErrors)
{
    addItem(QStringLiteral("docs"));
    save();
    // Each list is a combination the runner must refuse: --repair without --verify, --repair with
    // --all, an item number beyond the one item, --all together with --item, and --verify with
    // --yes or --list.
    const QStringList bad[] = {
        {QStringLiteral("--repair")},
        {QStringLiteral("--all"), QStringLiteral("--repair")},
        {QStringLiteral("--verify"), QStringLiteral("--item"), QStringLiteral("2")},
        {QStringLiteral("--verify"), QStringLiteral("--all"), QStringLiteral("--item"), QStringLiteral("1")},
        {QStringLiteral("--verify"), QStringLiteral("--yes")},
        {QStringLiteral("--verify"), QStringLiteral("--list")},
    };
    // Each refusal must give exit status 2, a message on standard error that starts with the
    // program name, and nothing on standard output.
    for (const QStringList &arguments : bad) {
        const Outcome outcome = run(withSettings(arguments));
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("quillstow-run: "))) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
    }
}
