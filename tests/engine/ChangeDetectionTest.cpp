// Change detection: exact times where the backup keeps them, the backup's own step where it keeps less, a
// source that moves while it is copied, and times long before 1970.

#include "engine/ChangeDetection.h"
#include "engine/BuildFileList.h"
#include "engine/CopyChangedFiles.h"
#include "engine/FileList.h"
#include "engine/TargetTree.h"
#include "engine/TimeGranularity.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed base in seconds since 1970 that the rewrite and step cases add whole seconds or
// nanoseconds to.
constexpr std::int64_t BaseTime = 1'700'000'000;
// 1 January 1800, long before the day-based dates begin (30 December 1899).
constexpr std::int64_t Year1800 = -5'364'662'400;

// Builds a list entry for a regular file with mode 0644; with ns left at zero the time falls on a
// whole second.
FileList::Status fileStatus(std::int64_t size, std::int64_t seconds, std::uint32_t ns = 0)
{
    return FileList::Status{size, seconds, ns, S_IFREG | 0644};
}

} // namespace

class ChangeDetectionTest : public EngineTest
{
protected:
    void SetUp() override { settings.options.showactions = true; }
};

TEST_F(ChangeDetectionTest, ASameSizeRewriteJustAfterTheCopyIsCopiedAgain)
{
    // "version 1" and "version 2" are both 9 bytes, so only the time can show the rewrite: one
    // second, half a second or a single nanosecond after the first copy's time.
    const struct
    {
        const char *name;
        std::int64_t seconds;
        long ns;
    } rewrites[] = {
        {"a-second-later.txt", 1, 0}, {"half-a-second-later.txt", 0, 500'000'000}, {"a-nanosecond.txt", 0, 1}};
    // Every file starts at exactly BaseTime before the first backup, so each rewrite's offset is
    // the whole difference.
    for (const auto &r : rewrites)
        setMtime(temp.writeFile(QStringLiteral("source/") + QString::fromLatin1(r.name), "version 1"), BaseTime);
    ASSERT_TRUE(backup());
    for (const auto &r : rewrites) {
        setMtime(temp.writeFile(QStringLiteral("source/") + QString::fromLatin1(r.name), "version 2"),
                 BaseTime + r.seconds, r.ns);
    }
    log.messages.clear();
    // The second run must copy all three files, even the one whose time moved by a single
    // nanosecond.
    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed());
    for (const auto &r : rewrites)
        EXPECT_EQ(readWholeFile(targetFile(QString::fromLatin1(r.name))), QByteArray("version 2")) << r.name;
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..3/3 files copied"))) << log.messages.join(u'\n').toStdString();

    // The copies keep the exact times, so the next run finds nothing to do.
    log.messages.clear();
    ASSERT_TRUE(backup());
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("..copying")).isEmpty());
}

TEST_F(ChangeDetectionTest, ASourceThatChangesWhileItIsCopiedFailsTheCopyAndKeepsTheEarlierOne)
{
    const QString name = QStringLiteral("growing.bin");
    const QString source = temp.writeFile(QStringLiteral("source/") + name, filled(12 << 20, 'o'));
    ASSERT_TRUE(backup());
    // Same size as the first version, 12 << 20 = 12,582,912 bytes, but a different time, so this
    // run copies it again.
    setMtime(temp.writeFile(QStringLiteral("source/") + name, filled(12 << 20, 'n')), BaseTime);
    // A writer gets in while the copy runs: the head is read already, the tail changes under it.
    bool written = false;
    // Runs whenever the host processes events; it writes only once, and only after the step
    // caption names this file, so the copy is already under way.
    host.onProcessEvents = [&] {
        if (written || host.captions[RecordingHost::index(RunHost::Bar::Step)] != name)
            return;
        written = true;
        const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Overwrites the last 4 bytes at offset 12,582,908 without changing the size, so only the
        // content moves under the copy.
        ASSERT_EQ(::pwrite(fd, "tail", 4, (12 << 20) - 4), 4);
        ::close(fd);
    };
    log.messages.clear();
    // The run itself still returns true; the failed copy shows in lastRunFailed and in the log
    // line instead.
    EXPECT_TRUE(backup());
    EXPECT_TRUE(written);
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_EQ(
        messagesStartingWith(QStringLiteral("..failed to copy ")),
        QStringList{QStringLiteral("..failed to copy ") + source +
                    QStringLiteral(" (12,00 MB): the file changed while it was copied; the earlier copy is kept")})
        << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(readWholeFile(targetFile(name)), filled(12 << 20, 'o'));
    // Hidden entries are listed too, so any partial file left beside the kept copy would make this
    // list longer than one name.
    EXPECT_EQ(QDir(itemFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    // The next run copies the version that now stands.
    host.onProcessEvents = {};
    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed());
    EXPECT_EQ(readWholeFile(targetFile(name)), readWholeFile(source));
}

TEST_F(ChangeDetectionTest, TimesBefore1899AreUsableLikeAnyOther)
{
    // What the lists hold decides; the files are there to be copied.
    QDir().mkpath(itemFolder());
    // Each case gives the size and time the lists report; the files on disk hold "new!" and "old"
    // whatever the lists say. So a copied case reads "new!" and a skipped one keeps "old".
    const struct
    {
        const char *name;
        FileList::Status source;
        FileList::Status copy;
        bool copied;
    } cases[] = {
        {"unchanged.txt", fileStatus(4, Year1800, 5), fileStatus(4, Year1800, 5), false},
        {"other-size.txt", fileStatus(4, Year1800), fileStatus(3, Year1800), true},
        {"other-time.txt", fileStatus(4, Year1800 + 86400), fileStatus(4, Year1800), true},
    };
    FileList source;
    FileList target;
    source.reset(m_source);
    target.reset(itemFolder());
    for (const auto &c : cases) {
        temp.writeFile(QStringLiteral("source/") + QString::fromLatin1(c.name), "new!");
        writeAt(targetFile(QString::fromLatin1(c.name)), "old");
        ASSERT_TRUE(source.append(c.name, c.source));
        ASSERT_TRUE(target.append(c.name, c.copy));
    }
    int attempts = 0;
    int copied = 0;
    // The lists alone decide: the unchanged pair matches down to 5 ns, the other two differ by a
    // byte of size or by 86,400 seconds. So copied must come out as 2.
    EXPECT_TRUE(copyChangedFiles(context, source, target, TargetTree(QFile::encodeName(itemFolder())), attempts, copied,
                                 itemFolder()))
        << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(copied, 2);
    for (const auto &c : cases)
        EXPECT_EQ(readWholeFile(targetFile(QString::fromLatin1(c.name))), c.copied ? "new!" : "old") << c.name;
}

TEST_F(ChangeDetectionTest, AFileFrom1800IsBackedUpAndKeptUpToDate)
{
    // The temporary folder's file system stops at 1901; tmpfs keeps any time.
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillstow-test-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    const QString source = shm.filePath(QStringLiteral("source"));
    const QString target = shm.filePath(QStringLiteral("target"));
    QDir().mkpath(source);
    QDir().mkpath(target);
    const QString file = writeAt(source + QStringLiteral("/old.txt"), "ancient");
    setMtime(file, Year1800);
    // Skips rather than fails when the file system rounds or clamps the 1800 time.
    if (mtimeSeconds(file) != Year1800)
        GTEST_SKIP() << "/dev/shm keeps no time from 1800";
    settings.items.clear();
    addItem(source, target);
    // The copy lands under the folder name that the engine derives from the source path.
    const QString copy = target + u'/' + engine.sourceFolderName(source) + QStringLiteral("/old.txt");

    // The first run copies the file once; the second finds the size and the 1800 time equal and
    // copies nothing.
    for (int run = 0; run < 2; ++run) {
        log.messages.clear();
        ASSERT_TRUE(engine.backUpItem(source, source, target));
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        EXPECT_EQ(readWholeFile(copy), QByteArray("ancient"));
        EXPECT_EQ(mtimeSeconds(copy), Year1800);
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..copying")).size(), run == 0 ? 1 : 0);
    }
    // The time stays at 1800 but the size grows from 7 to 16 bytes, so the size alone must trigger
    // the copy.
    setMtime(writeAt(file, "ancient, revised"), Year1800);
    ASSERT_TRUE(engine.backUpItem(source, source, target));
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(readWholeFile(copy), QByteArray("ancient, revised"));
}

TEST(TimeGranularity, TheStepThatExplainsWhatAFileSystemKept)
{
    // Each case pairs what a file system kept of this time with the step expected to explain it. A
    // kept 123,456,700 expects 1,000, the same as microseconds. A second lost or gained either
    // way, or nothing kept at all, expects two seconds.
    const struct timespec set = {1'000'000'001, 123'456'789};
    const struct
    {
        const char *name;
        struct timespec kept;
        std::int64_t step;
    } cases[] = {
        {"nanoseconds", {1'000'000'001, 123'456'789}, 1},
        {"microseconds", {1'000'000'001, 123'456'000}, 1'000},
        {"NTFS's 100 ns", {1'000'000'001, 123'456'700}, 1'000},
        {"milliseconds", {1'000'000'001, 123'000'000}, 1'000'000},
        {"hundredths", {1'000'000'001, 120'000'000}, 10'000'000},
        {"seconds", {1'000'000'001, 0}, 1'000'000'000},
        {"FAT, truncated", {1'000'000'000, 0}, 2'000'000'000},
        {"FAT, rounded up", {1'000'000'002, 0}, 2'000'000'000},
        {"nothing kept", {0, 0}, 2'000'000'000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(granularityFromProbe(set, c.kept), c.step) << c.name;

    TempDir temp;
    int error = 0;
    // An empty relative path opens the temporary folder itself.
    const FolderHandle folder = TargetTree(QFile::encodeName(temp.path())).openFolder({}, error);
    ASSERT_TRUE(folder.isOpen());
    EXPECT_EQ(fileSystemTimeGranularity(folder), 1); // ext4 and tmpfs keep nanoseconds
    // The probe must leave no file behind in the folder it measured.
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(TimeGranularity, TimesCompareToTheStepTheBackupKeeps)
{
    // Each case asks whether a source and its copy lie apart given the step the backup keeps.
    const struct
    {
        const char *name;
        FileList::Status source;
        FileList::Status copy;
        std::int64_t step;
        bool apart;
    } cases[] = {
        {"equal", fileStatus(1, BaseTime, 7), fileStatus(1, BaseTime, 7), 1, false},
        {"a nanosecond, kept exactly", fileStatus(1, BaseTime, 7), fileStatus(1, BaseTime, 6), 1, true},
        {"seconds kept, the fraction lost", fileStatus(1, BaseTime, 900'000'000), fileStatus(1, BaseTime),
         1'000'000'000, false},
        {"seconds kept, a second later", fileStatus(1, BaseTime + 1), fileStatus(1, BaseTime), 1'000'000'000, true},
        {"FAT, rounded to the next step", fileStatus(1, BaseTime + 1, 500'000'000), fileStatus(1, BaseTime + 2),
         2'000'000'000, false},
        {"FAT, two seconds later", fileStatus(1, BaseTime + 2), fileStatus(1, BaseTime), 2'000'000'000, true},
        {"centuries apart", fileStatus(1, Year1800), fileStatus(1, std::int64_t(1) << 62), 1, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timesApart(c.source, c.copy, c.step), c.apart) << c.name;
}
