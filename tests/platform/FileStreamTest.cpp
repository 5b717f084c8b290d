/*
 * Tests the file stream that counts the bytes it reads and writes, reports progress after each
 * transfer and lets a callback abort one, holds back transfers to a bytes-per-second limit, and
 * reports totals when destroyed. Clock and pause are injected through small subclasses so that the
 * timing cases run without sleeping. Most tests build the stream, set its callbacks, run transfers
 * and then check the counters, the events and what is on disk.
 */
#include "platform/FileStream.h"

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

namespace {

// Creates or truncates the file, opens it for reading and writing, and shares it with no other
// stream; most tests use this combination.
constexpr quint32 CreateExclusive = FileModeCreate | FileModeShareExclusive | FileModeOpenReadWrite;

// Moves on by a fixed step every time it is read, so each transfer seems to take that long.
class SteppingClock final : public Clock
{
public:
    // Each reading of elapsedMs advances by step, so two successive readings differ by exactly
    // step; the rate-limit cases take that difference as how long the transfer took.
    explicit SteppingClock(qint64 step) : m_step(step) {}
    // A fixed moment, so nothing in the tests depends on the wall time.
    QDateTime now() const override { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); }
    qint64 elapsedMs() const override
    {
        // The current reading is returned before the advance, so the first call yields 1000, the
        // next 1000 + step, and so on.
        const qint64 reading = m_now;
        m_now += m_step;
        return reading;
    }

private:
    qint64 m_step;
    mutable qint64 m_now = 1000;
};

// Records the waits of the rate limit instead of sleeping.
class RecordingStream final : public FileStream
{
public:
    using FileStream::FileStream;
    // The waits the stream asked for, in milliseconds and in call order; empty means the limit
    // never held anything back.
    std::vector<qint64> pauses;

protected:
    void pause(qint64 ms) override { pauses.push_back(ms); }
};

// Copy of the arguments of one onProgress call, so they can be checked after the writes.
struct Event
{
    QString filename;
    qint64 pos;
    qint64 size;
    QString uniqueId;
};

} // namespace

// Reported size is the forced size when one is given and the real file size otherwise: the new
// file reports 1000 though only 500 bytes are written, the 5000-byte file reports 5000 when
// nothing is forced, and 7000 when 7000 is forced.
TEST(FileStream, ReportsPositionAndForcedOrActualSize)
{
    TempDir dir;
    const QString existing = dir.writeFile(QStringLiteral("existing.bin"), QByteArray(5000, 'x'));
    struct Case
    {
        QString file;
        quint32 flags;
        qint64 forced;
        qint64 expectedSize;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("new.bin")), CreateExclusive, 1000, 1000},
        {existing, FileModeOpenReadWrite, 0, 5000},
        {existing, FileModeOpenReadWrite, 7000, 7000},
    };
    for (const Case &c : cases) {
        // Arguments are the path, the open flags, the byte-per-second limit (0 for none) and the
        // forced size (0 for none).
        FileStream stream(c.file, c.flags, 0, c.forced);
        ASSERT_TRUE(stream.isOpen()) << qPrintable(stream.errorString());
        std::vector<Event> events;
        stream.onProgress = [&](const QString &f, qint64 pos, qint64 size, const QString &id) {
            events.push_back({f, pos, size, id});
        };
        EXPECT_EQ(stream.write(QByteArray(300, 'a')), 300);
        EXPECT_EQ(stream.write(QByteArray(200, 'b')), 200);
        // One event per write, and the position is cumulative: 300 after the first write and 300 +
        // 200 = 500 after the second.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].pos, 300);
        EXPECT_EQ(events[1].pos, 500);
        for (const Event &e : events) {
            EXPECT_EQ(e.size, c.expectedSize) << qPrintable(c.file);
            EXPECT_EQ(e.filename, c.file);
            EXPECT_EQ(e.uniqueId, stream.uniqueId());
        }
        EXPECT_EQ(stream.bytesWritten(), 500);
        EXPECT_EQ(stream.bytesRead(), 0);
    }
}

// Creating over an existing 4000-byte file starts it empty, and reads report the running position
// after every call.
TEST(FileStream, CreateReplacesAFileAndReadsCountAndFireAtTheEnd)
{
    TempDir dir;
    const QString file = dir.writeFile(QStringLiteral("f.bin"), QByteArray(4000, 'o'));
    {
        FileStream stream(file, CreateExclusive, 0, 0);
        ASSERT_TRUE(stream.isOpen());
        EXPECT_EQ(stream.size(), 0);
        stream.write(QByteArray("hello world"));
    }
    // The closing brace destroyed the stream, so the written bytes are on disk before this read.
    EXPECT_EQ(readWholeFile(file), QByteArray("hello world"));

    FileStream stream(file, FileModeOpenRead | FileModeShareDenyWrite, 0, 0);
    ASSERT_TRUE(stream.isOpen());
    std::vector<qint64> positions;
    stream.onProgress = [&](const QString &, qint64 pos, qint64 size, const QString &) {
        positions.push_back(pos);
        EXPECT_EQ(size, 11);
    };
    char buffer[8];
    EXPECT_EQ(stream.read(buffer, 8), 8);
    // Only 11 bytes exist, so after the first 8 the second read gets the remaining 3.
    EXPECT_EQ(stream.read(buffer, 8), 3);
    EXPECT_EQ(stream.read(buffer, 8), 0); // at the end: no bytes, the event still fires
    // The third entry repeats 11 because the read at the end moved nothing.
    EXPECT_EQ(positions, (std::vector<qint64>{8, 11, 11}));
    EXPECT_EQ(stream.bytesRead(), 11);
}

TEST(FileStream, FailedOpenLeavesTheStreamClosedAndTheFileAlone)
{
    TempDir dir;
    FileStream missing(dir.filePath(QStringLiteral("missing.bin")), FileModeOpenRead, 0, 0);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.bin"))));

    // A file held by an exclusive stream cannot be created anew, and its content survives the attempt.
    const QString file = dir.filePath(QStringLiteral("held.bin"));
    FileStream holder(file, CreateExclusive, 0, 0);
    ASSERT_TRUE(holder.isOpen());
    holder.write(QByteArray("kept"));
    // While the holder keeps its exclusive handle, this create must fail before truncating, which
    // the unchanged content proves.
    FileStream second(file, CreateExclusive, 0, 0);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(readWholeFile(file), QByteArray("kept"));
}

// Another user's link at the name must not make the stream write where the link points.
TEST(FileStream, CreatingNeverFollowsALink)
{
    TempDir dir;
    const QString victim = dir.writeFile(QStringLiteral("victim.txt"), "precious");
    const QString link = dir.filePath(QStringLiteral("planted.txt"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    // One link points at an existing file and the other at a name that does not exist yet; both
    // must be refused.
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("would-be-created.txt")), dangling));
    for (const QString &name : {link, dangling}) {
        // Both the plain create and the create-new form are tried on each link.
        for (const quint32 flags : {CreateExclusive, CreateExclusive | FileModeCreateNew}) {
            FileStream stream(name, flags, 0, 0);
            EXPECT_FALSE(stream.isOpen()) << qPrintable(name) << " " << flags;
            EXPECT_FALSE(stream.errorString().isEmpty());
        }
        // The link itself is left in place and is not replaced by a regular file.
        EXPECT_TRUE(QFileInfo(name).isSymLink());
    }
    EXPECT_EQ(readWholeFile(victim), QByteArray("precious"));
    // Following the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("would-be-created.txt"))));
}

TEST(FileStream, CreateNewMakesAPrivateFileOrFails)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("private.part"));
    {
        FileStream stream(file, CreateExclusive | FileModeCreateNew, 0, 0);
        ASSERT_TRUE(stream.isOpen()) << qPrintable(stream.errorString());
        EXPECT_EQ(stream.write(QByteArray("secret")), 6);
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so only owner read
    // and write may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The name is taken now: a second new file fails and the first keeps its content.
    FileStream again(file, CreateExclusive | FileModeCreateNew, 0, 0);
    EXPECT_FALSE(again.isOpen());
    EXPECT_EQ(readWholeFile(file), QByteArray("secret"));
}

TEST(FileStream, RateLimitWaitsForTheRestOfTheAllowedTime)
{
    struct Case
    {
        int bps;
        qint64 bytes;
        qint64 tookMs;
        std::vector<qint64> expectedPauses;
    };
    // Expected wait is bytes * 1000 / bps minus the time taken, and only when positive: for 500
    // bytes at 1000 B/s taking 100 ms that is 500 - 100 = 400 ms.
    const Case cases[] = {
        {1000, 500, 100, {400}}, // 500 bytes may take 500 ms
        {1000, 500, 600, {}},    // slower than the limit: no wait
        {1000, 500, 500, {}},
        {0, 500, 0, {}},           // no limit
        {4096, 10000, 10, {2431}}, // 10000 * 1000 div 4096 = 2441
        // Large blocks do not overflow: 5 MB at 1 MB/s is 5 s.
        {1048576, 5 * 1048576, 0, {5000}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        SteppingClock clock(c.tookMs);
        RecordingStream stream(dir.filePath(QStringLiteral("r.bin")), CreateExclusive, c.bps, 0, nullptr, QString(),
                               clock);
        ASSERT_TRUE(stream.isOpen());
        EXPECT_EQ(stream.write(QByteArray(c.bytes, 'r')), c.bytes);
        EXPECT_EQ(stream.pauses, c.expectedPauses) << c.bps << " " << c.bytes << " " << c.tookMs;
    }

    // A read that returns nothing never waits.
    TempDir dir;
    SteppingClock clock(0);
    // The file is written empty, so the single read finds nothing to transfer.
    RecordingStream reader(dir.writeFile(QStringLiteral("e.bin"), QByteArray()), FileModeOpenRead, 1000, 0, nullptr,
                           QString(), clock);
    char byte;
    EXPECT_EQ(reader.read(&byte, 1), 0);
    EXPECT_TRUE(reader.pauses.empty());
}

TEST(FileStream, RateLimitReallySleeps)
{
    TempDir dir;
    FileStream stream(dir.filePath(QStringLiteral("s.bin")), CreateExclusive, 1000, 0);
    QElapsedTimer timer;
    timer.start();
    stream.write(QByteArray(200, 's'));
    // 200 bytes at 1000 B/s should hold the call for 200 ms; the 190 ms bound leaves room for
    // coarse tick rounding.
    EXPECT_GE(timer.elapsed(), 190); // 200 bytes at 1000 B/s; the tick counter may round down by a few ms
}

TEST(FileStream, AbortFailsTheCallAfterTheBytesWereTransferred)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("a.bin"));
    FileStream stream(file, CreateExclusive, 0, 0);
    ASSERT_TRUE(stream.isOpen());
    int calls = 0;
    stream.onProgressAbort = [&](const QString &, qint64 pos, qint64, const QString &, bool &abort) {
        ++calls;
        // The first write reports position 3 and goes on; the second reports 6 and sets abort.
        abort = pos >= 6;
    };
    EXPECT_EQ(stream.write(QByteArray("abc")), 3);
    // Abort is decided after the transfer, so the call returns -1 although all three bytes were
    // already written, which the byte count of 6 and the file contents show.
    EXPECT_EQ(stream.write(QByteArray("def")), -1);
    EXPECT_EQ(stream.errorString(), QStringLiteral("TKel_filestream: Write aborted by user."));
    EXPECT_EQ(stream.bytesWritten(), 6);
    EXPECT_EQ(calls, 2);
    stream.flush();
    EXPECT_EQ(readWholeFile(file), QByteArray("abcdef"));

    FileStream reader(file, FileModeOpenRead, 0, 0);
    reader.onProgressAbort = [](const QString &, qint64, qint64, const QString &, bool &abort) { abort = true; };
    char buffer[4];
    EXPECT_EQ(reader.read(buffer, 4), -1);
    EXPECT_EQ(reader.errorString(), QStringLiteral("TKel_filestream: Read aborted by user."));
    // The reader aborts on its first call, yet the 4 bytes it read are still counted.
    EXPECT_EQ(reader.bytesRead(), 4);
}

TEST(FileStream, DestroyReportsTotalsAndElapsedTime)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("d.bin"));
    FakeClock clock;
    QString handedBack;
    bool fired = false;
    {
        FileStream stream(file, CreateExclusive, 0, 0, &handedBack, QStringLiteral("job-7"), clock);
        stream.write(QByteArray(100, 'd'));
        // Write 100 bytes, seek to 40 and read 10, so the position at destruction is 40 + 10 = 50
        // and the size is 100.
        stream.seek(40);
        char buffer[10];
        stream.read(buffer, 10);
        // The fake clock moves 1234 ms, which comes back as the elapsed time in the destroy
        // report.
        clock.advanceMs(1234);
        // The callback is set after all transfers; it fires only when the stream leaves the scope.
        stream.onDestroy = [&](const QString &f, qint64 pos, qint64 size, qint64 bytesRead, qint64 bytesWritten,
                               double time, const QString &id) {
            fired = true;
            EXPECT_EQ(f, file);
            EXPECT_EQ(pos, 50);
            EXPECT_EQ(size, 100);
            EXPECT_EQ(bytesRead, 10);
            EXPECT_EQ(bytesWritten, 100);
            EXPECT_EQ(time, 1234.0);
            EXPECT_EQ(id, QStringLiteral("job-7"));
        };
    }
    EXPECT_TRUE(fired);
    // A given identifier is written back through the pointer unchanged.
    EXPECT_EQ(handedBack, QStringLiteral("job-7"));
}

TEST(FileStream, RandomIdentifiersAreHandedBack)
{
    TempDir dir;
    QString first;
    QString second;
    // With no identifier given, each stream makes one itself and writes its decimal text through
    // the pointer.
    FileStream a(dir.filePath(QStringLiteral("a")), CreateExclusive, 0, 0, &first);
    FileStream b(dir.filePath(QStringLiteral("b")), CreateExclusive, 0, 0, &second);
    bool ok = false;
    const qint64 value = first.toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(value, 0);
    // Generated identifiers lie between 0 and 2147483646.
    EXPECT_LE(value, 2147483646);
    EXPECT_EQ(first, a.uniqueId());
    EXPECT_EQ(second, b.uniqueId());
}

TEST(FileStream, ElapsedTicksAcrossTheWrap)
{
    struct Case
    {
        quint32 start;
        quint32 now;
        quint32 expected;
    };
    const Case cases[] = {
        {100, 250, 150},     {7, 7, 0},           {4294967290u, 5, 10}, // 5 + (4294967295 - 4294967290)
        {4294967295u, 0, 0}, {1, 0, 4294967294u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileStream::elapsedTicks(c.start, c.now), c.expected) << c.start << " " << c.now;
}
