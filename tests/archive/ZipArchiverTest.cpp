/*
 * Exercises ZipArchiver on real folder trees: each test packs the fixture's backup folder into
 * archives/backup.zip, mostly through pack(), then reads the result back with readZipEntries,
 * ZipArchiveReader or the raw bytes. The fixture stamps every file with BaseTime, so a second pack
 * sees nothing newer unless a test changes a time or a file. Tests cover stored versus deflated
 * entries, time fields, updates, progress and abort, locked or vanishing files, names that are no
 * UTF-8, and links or other files put at the archive's path. Permission cases run through
 * runUnprivileged, whose child checks its own results.
 */
#include "NoAccessOverride.h"
#include "ZipEntries.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include "archive/ZipArchiveReader.h"
#include "archive/ZipArchiver.h"
#include "archive/ZipTimeFields.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>

#include <zip.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// 2010-09-24 14:05:09 UTC and some nanoseconds that the NTFS field keeps to 100 ns.
constexpr PosixTime BaseTime{1285337109, 123456789};

// Sets access and modification time to the same value; flag 0 follows a link at path. A failing
// ASSERT here ends only this helper, not the calling test.
void setModified(const QString &path, const PosixTime &time)
{
    const timespec times[2] = {{static_cast<time_t>(time.seconds), time.nanoseconds},
                               {static_cast<time_t>(time.seconds), time.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Lists every entry but . and .., hidden ones included, so a leftover temporary file beside the
// archive would show up.
QStringList folderContents(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Threads of this process: the archiver's helpers must all be gone when it returns.
int threadCount()
{
    // Counts the entries of the Linux folder /proc/self/task, one per thread of this process.
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Text that deflates well, so that a stored entry and a deflated one are easy to tell apart.
QByteArray compressible(int size, char seed)
{
    QByteArray data;
    // Lines differ only in their running byte count, which deflate shrinks well: with seed 'r' the
    // first line is "line r0" plus a newline, 8 bytes, so the second is "line r8".
    while (data.size() < size)
        data += QByteArray("line ") + seed + QByteArray::number(data.size()) + '\n';
    // The last line may overshoot, so the result is cut to exactly size bytes.
    return data.left(size);
}

// Each test gets a fresh TempDir holding backup/, the tree to pack, and archives/, where the
// archive goes, so the archive lies outside the tree unless a test puts it there.
class ZipArchiverTest : public ::testing::Test
{
protected:
    QString root() const { return m_dir.filePath(QStringLiteral("backup")); }
    QString archivePath() const { return m_dir.filePath(QStringLiteral("archives/backup.zip")); }

    // Writes a file under backup/ and stamps its modification time, BaseTime unless given, so that
    // a repeated pack sees the file as unchanged.
    QString writeBackupFile(const QString &relative, const QByteArray &content, const PosixTime &time = BaseTime)
    {
        const QString path = m_dir.writeFile(QStringLiteral("backup/") + relative, content);
        setModified(path, time);
        return path;
    }

    void SetUp() override
    {
        // archives/ starts empty so tests can check that a failed pack leaves nothing in it.
        m_dir.makeDir(QStringLiteral("archives"));
        writeBackupFile(QStringLiteral("readme.txt"), compressible(3000, 'r'));
        writeBackupFile(QStringLiteral(".hidden"), "secret settings");
        writeBackupFile(QStringLiteral("sub/photo.jpg"), compressible(3000, 'p'));
        writeBackupFile(QStringLiteral("sub/deeper/tool.exe"), compressible(3000, 't'));
        // The only folder without files, and so the only one expected to get an entry of its own.
        m_dir.makeDir(QStringLiteral("backup/sub/empty"));
    }

    // Uses a fresh archiver on each call; add creates the archive when it is missing and updates
    // it otherwise.
    ZipAddResult pack()
    {
        ZipArchiver archiver;
        return archiver.add(archivePath(), root());
    }

    TempDir m_dir;
};

TEST_F(ZipArchiverTest, StoresTreeRelativeToRootWithHiddenFilesAndEmptyFolders)
{
    const ZipAddResult result = pack();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.archiveSize, QFileInfo(archivePath()).size());

    const auto entries = readZipEntries(archivePath());
    // Folders that hold files get no entries of their own; only the empty folder appears, with a
    // trailing slash.
    EXPECT_EQ(entries.keys(),
              (QStringList{".hidden", "readme.txt", "sub/deeper/tool.exe", "sub/empty/", "sub/photo.jpg"}));
    EXPECT_TRUE(entries.value("sub/empty/").value("is_dir").toBool());
    EXPECT_EQ(entries.value(".hidden").value("content").toString(), "secret settings");
    EXPECT_EQ(entries.value("readme.txt").value("content").toString().toLatin1(), compressible(3000, 'r'));
    for (const QJsonObject &entry : entries)
        EXPECT_TRUE(entry.value("data_ok").toBool()) << entry.value("name").toString().toStdString();

    // Unix mode in the high word (what unzip restores), DOS attributes in the low byte.
    const auto attributes = [&](const char *name) { return entries.value(name).value("external_attr").toInteger(); };
    struct stat readme;
    ASSERT_EQ(::stat(QFile::encodeName(root() + "/readme.txt").constData(), &readme), 0);
    // The upper 16 bits carry the whole st_mode, file type and permission bits, as stat reports
    // it.
    EXPECT_EQ(attributes("readme.txt") >> 16, readme.st_mode & 0xFFFF);
    // 0x22 is the hidden bit 0x02 plus the archive bit 0x20, expected for the leading dot; plain
    // files carry only 0x20 and folders the directory bit 0x10.
    EXPECT_EQ(attributes(".hidden") & 0xFF, 0x22);
    EXPECT_EQ(attributes("readme.txt") & 0xFF, 0x20);
    EXPECT_EQ(attributes("sub/empty/") & 0xFF, 0x10);
    EXPECT_TRUE((attributes("sub/empty/") >> 16) & S_IFDIR);
}

TEST_F(ZipArchiverTest, StoresListedExtensionsAndDeflatesTheRest)
{
    // Every file here deflates well, so a stored method can only come from the name. The match
    // ignores case, takes dvr-ms whole with its hyphen, and judges backup.tar.gz by gz alone.
    writeBackupFile(QStringLiteral("Loud.MP3"), compressible(3000, 'm'));
    writeBackupFile(QStringLiteral("show.dvr-ms"), compressible(3000, 'd'));
    writeBackupFile(QStringLiteral("backup.tar.gz"), compressible(3000, 'g'));
    writeBackupFile(QStringLiteral("noextension"), compressible(3000, 'n'));
    ASSERT_TRUE(pack().ok());

    constexpr int Stored = 0;
    constexpr int Deflated = 8;
    const auto entries = readZipEntries(archivePath());
    const std::pair<const char *, int> expected[] = {{"sub/photo.jpg", Stored},         {"Loud.MP3", Stored},
                                                     {"show.dvr-ms", Stored},           {"backup.tar.gz", Stored},
                                                     {"sub/deeper/tool.exe", Deflated}, {"readme.txt", Deflated},
                                                     {"noextension", Deflated}};
    for (const auto &[name, method] : expected)
        EXPECT_EQ(entries.value(name).value("method").toInt(-1), method) << name;
}

TEST_F(ZipArchiverTest, StoresWhatDeflatingDoesNotShrink)
{
    // A fixed seed makes the noise, and so the outcome, the same on every run.
    QRandomGenerator random(7);
    const auto noise = [&](int size) {
        QByteArray data(size, Qt::Uninitialized);
        // fillRange fills size / 4 words; both sizes used are multiples of 4, so every byte is
        // written.
        random.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
        return data;
    };
    // Past the first megabyte the decision is made on the start of the file.
    writeBackupFile(QStringLiteral("noise.txt"), noise(2000));
    // 3 << 20 is 3,145,728 bytes, well past the first megabyte, so these two are judged on their
    // start: the noise stays stored and the text is deflated.
    writeBackupFile(QStringLiteral("large-noise.dat"), noise(3 << 20));
    writeBackupFile(QStringLiteral("large-text.dat"), compressible(3 << 20, 'l'));
    // An empty file is expected to be stored, since deflating zero bytes cannot shrink it.
    writeBackupFile(QStringLiteral("empty.txt"), QByteArray());
    ASSERT_TRUE(pack().ok());

    const auto entries = readZipEntries(archivePath());
    const std::pair<const char *, int> expected[] = {
        {"noise.txt", 0}, {"large-noise.dat", 0}, {"large-text.dat", 8}, {"empty.txt", 0}};
    for (const auto &[name, method] : expected) {
        EXPECT_EQ(entries.value(name).value("method").toInt(-1), method) << name;
        EXPECT_TRUE(entries.value(name).value("data_ok").toBool()) << name;
    }
    // The bound is 4,718,592 bytes: with about 3 MiB of noise stored, the 3 MiB of text and the
    // rest must together deflate below 1.5 MiB.
    EXPECT_LT(QFileInfo(archivePath()).size(), 3 * (3 << 20) / 2);
}

TEST_F(ZipArchiverTest, ManySmallAndSomeLargeFilesReadBackIdentical)
{
    QRandomGenerator random(11);
    QMap<QString, QByteArray> written;
    const auto add = [&](const QString &name, const QByteArray &content) {
        writeBackupFile(name, content);
        written.insert(name, content);
    };
    // 300 small files over seven folders d0 to d6, with sizes from 1 to 39,999 bytes; i = 9, for
    // example, gives many/d2/file9.txt with seed 'j'.
    for (int i = 0; i < 300; ++i)
        add(QStringLiteral("many/d%1/file%2.txt").arg(i % 7).arg(i),
            compressible(random.bounded(1, 40000), char('a' + i % 26)));
    QByteArray noise(3 << 20, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    add(QStringLiteral("large/noise.bin"), noise);                       // stored after the trial
    add(QStringLiteral("large/text.log"), compressible(2 << 20, 'x'));   // deflated past the trial
    add(QStringLiteral("large/bigger.log"), compressible(6 << 20, 'y')); // more than is read ahead
    add(QStringLiteral("large/photo.png"), compressible(500000, 'z'));   // stored by its name
    add(QStringLiteral("empty.txt"), QByteArray());
    const ZipAddResult result = pack();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // Every file is readable here, so none may be left out.
    EXPECT_TRUE(result.skipped.empty());

    // Reads back through the project's own reader as well, chunk by chunk, to compare every byte.
    ZipArchiveReader reader(archivePath());
    ASSERT_TRUE(reader.isOpen()) << reader.error().toStdString();
    int files = 0;
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        const QString name = QString::fromUtf8(entry.name);
        // Folders and the set-up's files are not in written and are passed over.
        if (entry.folder || !written.contains(name))
            continue;
        QByteArray content;
        // The content may come in several chunks; returning true asks for the rest.
        const QString error = reader.read(entry.index, [&](const char *data, std::size_t size) {
            content.append(data, static_cast<qsizetype>(size));
            return true;
        });
        EXPECT_TRUE(error.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(content == written.value(name)) << name.toStdString();
        ++files;
    }
    // Each written file must have been found and compared once.
    EXPECT_EQ(files, written.size());

    const auto entries = readZipEntries(archivePath());
    for (const QString &name : written.keys())
        EXPECT_TRUE(entries.value(name).value("data_ok").toBool()) << name.toStdString();
    const std::pair<const char *, int> methods[] = {{"large/noise.bin", 0},
                                                    {"large/text.log", 8},
                                                    {"large/bigger.log", 8},
                                                    {"large/photo.png", 0},
                                                    {"many/d0/file0.txt", 8}};
    for (const auto &[name, method] : methods)
        EXPECT_EQ(entries.value(name).value("method").toInt(-1), method) << name;
}

// A name is stored only when the part after its last dot is listed, in any case, and that dot lies
// in the final path component. So the one-letter z counts and zz does not, a bare gif has no dot,
// and photo.jpg.txt ends in txt.
TEST(ZipStoredSuffix, MatchesOnlyTheLastExtensionOfTheFileName)
{
    EXPECT_TRUE(ZipArchiver::isStoredSuffix("a/b/PICTURE.JPEG"));
    EXPECT_TRUE(ZipArchiver::isStoredSuffix("x.z"));
    EXPECT_FALSE(ZipArchiver::isStoredSuffix("x.zz"));
    EXPECT_FALSE(ZipArchiver::isStoredSuffix("gif"));
    EXPECT_FALSE(ZipArchiver::isStoredSuffix("old.zip/notes"));
    EXPECT_FALSE(ZipArchiver::isStoredSuffix("photo.jpg.txt"));
}

TEST_F(ZipArchiverTest, WritesDosNtfsAndExtendedTimes)
{
    // One hour after the modification time and with no nanoseconds, so that the access time can be
    // told apart in the NTFS field.
    const PosixTime accessed{BaseTime.seconds + 3600, 0};
    const QString tool = root() + QStringLiteral("/sub/deeper/tool.exe");
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{static_cast<time_t>(accessed.seconds), 0},
                               {static_cast<time_t>(BaseTime.seconds), BaseTime.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tool).constData(), times, 0), 0);
    // The empty folder gets the same time checks as the file below.
    setModified(root() + QStringLiteral("/sub/empty"), BaseTime);
    ASSERT_TRUE(pack().ok());

    // NTFS times count 100 ns ticks since 1601, and 11644473600 is the number of seconds from then
    // to the Unix epoch. The nanoseconds 123456789 become 1234567 ticks, with the last two digits
    // dropped.
    const qint64 ntfsTicks = (BaseTime.seconds + 11644473600LL) * 10000000LL + BaseTime.nanoseconds / 100;
    const auto entries = readZipEntries(archivePath());
    for (const char *name : {"sub/deeper/tool.exe", "sub/empty/"}) {
        SCOPED_TRACE(name);
        const QJsonObject entry = entries.value(name);
        // The NTFS field is expected only in the central directory, 32 bytes long; -1 means the
        // local header has none.
        EXPECT_EQ(extraFieldSize(entry, "central", NtfsExtraFieldId), 32);
        EXPECT_EQ(extraFieldMtime(entry, "central", NtfsExtraFieldId), ntfsTicks);
        EXPECT_EQ(extraFieldSize(entry, "local", NtfsExtraFieldId), -1);
        // The extended time field holds whole seconds, so the nanoseconds are gone in both
        // headers.
        for (const char *where : {"central", "local"})
            EXPECT_EQ(extraFieldMtime(entry, where, ExtendedTimeExtraFieldId), BaseTime.seconds) << where;
        // 9 is a flag byte and two four-byte times, 5 a flag byte and one, so the central copy
        // carries one time less than the local one.
        EXPECT_EQ(extraFieldSize(entry, "local", ExtendedTimeExtraFieldId), 9);
        EXPECT_EQ(extraFieldSize(entry, "central", ExtendedTimeExtraFieldId), 5);
        // The DOS time is local time in two-second steps.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(BaseTime.seconds).toLocalTime();
        const QJsonArray dos = entry.value("date_time").toArray();
        EXPECT_EQ(QDateTime(QDate(dos[0].toInt(), dos[1].toInt(), dos[2].toInt()),
                            QTime(dos[3].toInt(), dos[4].toInt(), dos[5].toInt())),
                  local.addSecs(-(local.time().second() % 2)));
    }
    // The access time set above must appear in one of the tool's central fields, in ticks with no
    // sub-second part.
    const QJsonArray toolNtfs = entries.value("sub/deeper/tool.exe").value("central").toArray();
    EXPECT_TRUE(std::any_of(toolNtfs.begin(), toolNtfs.end(), [&](const QJsonValue &field) {
        return field.toObject().value("atime").toInteger() == (accessed.seconds + 11644473600LL) * 10000000LL;
    }));
}

TEST_F(ZipArchiverTest, UpdateAddsNewReplacesOlderAndKeepsTheRest)
{
    writeBackupFile(QStringLiteral("gone.txt"), "deleted from the backup later");
    ASSERT_TRUE(pack().ok());

    // gone.txt leaves the tree but must stay in the archive: an update only adds and replaces.
    QFile::remove(root() + QStringLiteral("/gone.txt"));
    writeBackupFile(QStringLiteral("sub/new.txt"), "a new file");
    // One NTFS tick newer than its entry within the same whole second, so the comparison must see
    // sub-second times.
    writeBackupFile(QStringLiteral("readme.txt"), "changed and newer", {BaseTime.seconds, BaseTime.nanoseconds + 100});
    // Same content length, same time: the entry is not older, so it must not be repacked.
    writeBackupFile(QStringLiteral(".hidden"), "SECRET SETTINGS");
    // Older than its entry, so the packed content stays even though the file changed.
    writeBackupFile(QStringLiteral("sub/deeper/tool.exe"), "older than the entry", {BaseTime.seconds - 10, 0});
    const ZipAddResult result = pack();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    const auto entries = readZipEntries(archivePath());
    EXPECT_EQ(entries.keys(), (QStringList{".hidden", "gone.txt", "readme.txt", "sub/deeper/tool.exe", "sub/empty/",
                                           "sub/new.txt", "sub/photo.jpg"}));
    EXPECT_EQ(entries.value("sub/new.txt").value("content").toString(), "a new file");
    EXPECT_EQ(entries.value("readme.txt").value("content").toString(), "changed and newer");
    EXPECT_EQ(entries.value(".hidden").value("content").toString(), "secret settings");
    EXPECT_EQ(entries.value("sub/deeper/tool.exe").value("content").toString().toLatin1(), compressible(3000, 't'));
    EXPECT_EQ(entries.value("gone.txt").value("content").toString(), "deleted from the backup later");
    // The replaced entry carries the new time once, not beside the old one.
    const QJsonObject readme = entries.value("readme.txt");
    EXPECT_EQ(extraFieldCount(readme, "central", NtfsExtraFieldId), 1);
    EXPECT_EQ(extraFieldCount(readme, "local", ExtendedTimeExtraFieldId), 1);
    EXPECT_EQ(extraFieldMtime(readme, "central", NtfsExtraFieldId),
              toFileTimeTicks({BaseTime.seconds, BaseTime.nanoseconds + 100}));
}

TEST_F(ZipArchiverTest, UpdateWithNothingNewLeavesTheArchiveAsItWas)
{
    ASSERT_TRUE(pack().ok());
    // With no newer file the archive must not be rewritten at all: every byte matches the first
    // pack.
    const QByteArray before = readWholeFile(archivePath());
    ASSERT_TRUE(pack().ok());
    EXPECT_EQ(readWholeFile(archivePath()), before);
}

TEST_F(ZipArchiverTest, ReportsWholeJobPercentAndTheFileBeingPacked)
{
    // An extra mebibyte to read gives enough progress for the more than 20 events checked below.
    writeBackupFile(QStringLiteral("big.txt"), compressible(1 << 20, 'b'));
    ZipArchiver archiver;
    std::vector<ZipProgressDetails> events;
    archiver.setProgressHandler([&](const ZipProgressDetails &details) { events.push_back(details); });
    ASSERT_TRUE(archiver.add(archivePath(), root()).ok());

    ASSERT_GT(events.size(), 20u);
    QSet<QString> names;
    // Percent never goes back, and item names collect every file that was announced.
    for (std::size_t i = 0; i < events.size(); ++i) {
        names.insert(events[i].itemName);
        if (i > 0) {
            EXPECT_GE(events[i].totalPerCent, events[i - 1].totalPerCent);
        }
    }
    EXPECT_EQ(events.back().totalPerCent, 100);
    EXPECT_LT(events.front().totalPerCent, 50);
    // Only the five files are named; no event names the empty folder.
    EXPECT_EQ(names, (QSet<QString>{".hidden", "readme.txt", "sub/deeper/tool.exe", "sub/photo.jpg", "big.txt"}));
}

// Entries by the bytes of their stored names.
QMap<QByteArray, QJsonObject> entriesByRawName(const QString &archivePath)
{
    QMap<QByteArray, QJsonObject> byRaw;
    for (const QJsonObject &entry : readZipEntries(archivePath))
        byRaw.insert(QByteArray::fromHex(entry.value("raw_name").toString().toLatin1()), entry);
    return byRaw;
}

// Creates a file by the raw bytes of its path. The descriptor from open goes to QFile, whose
// AutoCloseHandle makes close() close it. Times are set in whole seconds.
void writeNativeFile(const QByteArray &path, const QByteArray &content, const PosixTime &time)
{
    QFile file;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_TRUE(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    const timespec times[2] = {{static_cast<time_t>(time.seconds), 0}, {static_cast<time_t>(time.seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// QTemporaryDir removes a tree by names in UTF-16 and cannot remove names that are no UTF-8.
class NativeNamesCleanup
{
public:
    // Takes the paths deepest first because std::remove deletes a folder only once it is empty. It
    // runs when the test body ends, before the fixture's TempDir goes.
    explicit NativeNamesCleanup(QList<QByteArray> deepestFirst) : m_paths(std::move(deepestFirst)) {}
    ~NativeNamesCleanup()
    {
        for (const QByteArray &path : m_paths)
            std::remove(path.constData());
    }

private:
    QList<QByteArray> m_paths;
};

TEST_F(ZipArchiverTest, NamesThatAreNotUtf8KeepTheirBytesThroughPackingAndUpdate)
{
    const QByteArray base = QFile::encodeName(root());
    // Inner file before its folder, matching the order in which the destructor removes them.
    const NativeNamesCleanup cleanup(
        {base + "/dir\xff/inner.txt", base + "/dir\xff", base + "/empty\xfe", base + "/caf\xe9.txt"});
    ASSERT_EQ(::mkdir(base + "/dir\xff", 0755), 0);
    ASSERT_EQ(::mkdir(base + "/empty\xfe", 0755), 0);
    writeNativeFile(base + "/dir\xff/inner.txt", "inside a folder whose name is no UTF-8", BaseTime);
    writeNativeFile(base + "/caf\xe9.txt", "a Latin-1 name", BaseTime);
    const ZipAddResult first = pack();
    ASSERT_TRUE(first.ok()) << first.message.toStdString();

    auto entries = entriesByRawName(archivePath());
    EXPECT_EQ(entries.value("dir\xff/inner.txt").value("content").toString(), "inside a folder whose name is no UTF-8");
    EXPECT_EQ(entries.value("caf\xe9.txt").value("content").toString(), "a Latin-1 name");
    EXPECT_TRUE(entries.value("empty\xfe/").value("is_dir").toBool());

    // An update finds those entries again by their bytes: the changed one is replaced, none doubled.
    writeNativeFile(base + "/dir\xff/inner.txt", "changed later", {BaseTime.seconds + 10, 0});
    const ZipAddResult update = pack();
    ASSERT_TRUE(update.ok()) << update.message.toStdString();
    entries = entriesByRawName(archivePath());
    EXPECT_EQ(entries.value("dir\xff/inner.txt").value("content").toString(), "changed later");
    EXPECT_EQ(entries.value("caf\xe9.txt").value("content").toString(), "a Latin-1 name");
    // Eight entries: the set-up's five plus inner.txt, the empty folder and the Latin-1 file. The
    // folder holding inner.txt gets no entry, since it is not empty.
    EXPECT_EQ(entries.size(), 8);
}

class ZipArchiverAbortTest : public ZipArchiverTest
{
protected:
    // Enough data that the abort lands in the middle, small enough to pack in a moment.
    void addManyFiles()
    {
        // 40 files of 128 KiB each, 5 MiB in all.
        for (int i = 0; i < 40; ++i)
            writeBackupFile(QStringLiteral("many/file%1.txt").arg(i), compressible(128 * 1024, char('a' + i % 26)));
    }

    // Aborts from inside the progress handler on event number events; seen counts every event,
    // including any after the abort, for the caller. The thread count afterwards must equal the
    // one before, so add must have ended its helpers even when aborted.
    ZipAddResult packAndAbortAfter(int events, int *seen)
    {
        const int threadsBefore = threadCount();
        ZipArchiver archiver;
        archiver.setProgressHandler([&](const ZipProgressDetails &) {
            if (++*seen == events)
                archiver.abort();
        });
        const ZipAddResult result = archiver.add(archivePath(), root());
        EXPECT_EQ(threadCount(), threadsBefore);
        return result;
    }
};

TEST_F(ZipArchiverAbortTest, AbortedUpdateLeavesThePreviousArchiveByteIdentical)
{
    ASSERT_TRUE(pack().ok());
    const QByteArray before = readWholeFile(archivePath());
    addManyFiles();

    int seen = 0;
    const ZipAddResult result = packAndAbortAfter(5, &seen);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.code, ZIP_ER_CANCELLED);
    EXPECT_EQ(result.message, "Operation cancelled");
    EXPECT_LT(seen, 10); // stopped at once, not after packing everything
    // The update wrote to a separate file: the old archive is untouched and that file is gone.
    EXPECT_EQ(readWholeFile(archivePath()), before);
    EXPECT_EQ(folderContents(m_dir.filePath("archives")), QStringList{"backup.zip"});
}

TEST_F(ZipArchiverAbortTest, AbortedNewArchiveLeavesNothingBehind)
{
    addManyFiles();
    int seen = 0;
    // No archive existed before, so an aborted first pack must leave the folder empty.
    EXPECT_EQ(packAndAbortAfter(3, &seen).code, ZIP_ER_CANCELLED);
    EXPECT_EQ(folderContents(m_dir.filePath("archives")), QStringList());
}

TEST_F(ZipArchiverTest, UnwritableArchiveFolderFailsWithLibzipText)
{
    const QString folder = m_dir.filePath(QStringLiteral("archives"));
    // Read and search only, so the archive folder cannot take a temporary file.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    ZipAddResult result;
    {
        // The pack runs only while obeyPermissions is in scope.
        NoAccessOverride obeyPermissions;
        result = pack();
    }
    // Write access comes back before the checks, so that the folder can be removed with the rest
    // of the TempDir.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.code, ZIP_ER_TMPOPEN);
    // libzip's text for ZIP_ER_TMPOPEN, with the system error appended.
    EXPECT_EQ(result.message, "Failure to create temporary file: Permission denied");
    EXPECT_EQ(folderContents(folder), QStringList());
}

TEST_F(ZipArchiverTest, UnreadableFilesAndFoldersAreLeftOutAndTheRestIsArchived)
{
    ASSERT_TRUE(pack().ok());
    // Newer than its entry but unreadable: the entry keeps what was packed before.
    writeBackupFile(QStringLiteral("readme.txt"), "changed, then locked", {BaseTime.seconds + 10, 0});
    writeBackupFile(QStringLiteral("locked.txt"), "cannot be read");
    writeBackupFile(QStringLiteral("closed/inside.txt"), "in a folder that cannot be read");
    writeBackupFile(QStringLiteral("unsearchable/hidden.txt"), "listed, but cannot be reached");
    writeBackupFile(QStringLiteral("later.txt"), "readable and new");
    // Mode 0 locks the files and closes the folder to listing. 0444 lets unsearchable be listed
    // but not entered, so its file is seen and cannot be opened.
    const QList<std::pair<QString, mode_t>> modes = {
        {"readme.txt", 0}, {"locked.txt", 0}, {"closed", 0}, {"unsearchable", 0444}};
    for (const auto &[name, mode] : modes)
        ASSERT_EQ(::chmod(QFile::encodeName(root() + u'/' + name).constData(), mode), 0) << name.toStdString();

    // Permissions only bite for a non-root user, so when the suite is root the whole pack and its
    // checks run in the child.
    runUnprivileged(m_dir.path(), [&] {
        const ZipAddResult result = pack();
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(result.archiveSize, QFileInfo(archivePath()).size());
        QStringList skipped;
        for (const ZipSkippedEntry &entry : result.skipped)
            skipped << QFile::decodeName(entry.path) + QStringLiteral(": ") + entry.reason;
        skipped.sort();
        // closed is reported once as a folder, unlike unsearchable, whose file was listed and is
        // reported by itself.
        EXPECT_EQ(skipped,
                  (QStringList{root() + "/closed: Permission denied", root() + "/locked.txt: Permission denied",
                               root() + "/readme.txt: Permission denied",
                               root() + "/unsearchable/hidden.txt: Permission denied"}));
    });
    // Access comes back so that the tree can be read and removed again.
    for (const auto &[name, mode] : modes)
        ::chmod(QFile::encodeName(root() + u'/' + name).constData(), 0755);

    const auto entries = readZipEntries(archivePath());
    // locked.txt and closed are missing, while unsearchable/ still gets a folder entry of its own.
    EXPECT_EQ(entries.keys(), (QStringList{".hidden", "later.txt", "readme.txt", "sub/deeper/tool.exe", "sub/empty/",
                                           "sub/photo.jpg", "unsearchable/"}));
    // readme.txt keeps the content packed before it was locked.
    EXPECT_EQ(entries.value("readme.txt").value("content").toString().toLatin1(), compressible(3000, 'r'));
    EXPECT_EQ(entries.value("later.txt").value("content").toString(), "readable and new");
}

class ZipArchiverVanishTest : public ZipArchiverTest
{
protected:
    // Packs, and as soon as the first file is being read removes another one the archive is to read.
    ZipAddResult packWhileOneVanishes(QString *vanished)
    {
        ZipArchiver archiver;
        archiver.setProgressHandler([&](const ZipProgressDetails &details) {
            // Runs once: after the first event vanished is set, and every later event returns
            // here.
            if (!vanished->isEmpty())
                return;
            *vanished = details.itemName == QStringLiteral("readme.txt") ? QStringLiteral("sub/photo.jpg")
                                                                         : QStringLiteral("readme.txt");
            QFile::remove(root() + u'/' + *vanished);
        });
        return archiver.add(archivePath(), root());
    }

    void expectLeftOut(const ZipAddResult &result, const QString &vanished)
    {
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        // Exactly one file left out, reported by its full path and the system's error text.
        ASSERT_EQ(result.skipped.size(), 1u);
        EXPECT_EQ(QFile::decodeName(result.skipped[0].path), root() + u'/' + vanished);
        EXPECT_EQ(result.skipped[0].reason, "No such file or directory");
    }
};

TEST_F(ZipArchiverVanishTest, NewFileThatVanishesWhilePackingIsLeftOut)
{
    QString vanished;
    const ZipAddResult result = packWhileOneVanishes(&vanished);
    expectLeftOut(result, vanished);
    const auto entries = readZipEntries(archivePath());
    EXPECT_FALSE(entries.contains(vanished));
    // Four entries: the set-up's five less the removed file.
    EXPECT_EQ(entries.size(), 4);
    for (const QJsonObject &entry : entries)
        EXPECT_TRUE(entry.value("data_ok").toBool()) << entry.value("name").toString().toStdString();
}

TEST_F(ZipArchiverTest, FilesThatVanishOrAreLockedAmongManyAreLeftOutAndTheRestIsArchived)
{
    QStringList names;
    // 60 files of 20,000 to 20,059 bytes.
    for (int i = 0; i < 60; ++i) {
        names << QStringLiteral("many/file%1.txt").arg(i);
        writeBackupFile(names.back(), compressible(20000 + i, char('a' + i % 26)));
    }
    // Locking a file by mode 0 only stops a non-root reader, so the pack runs unprivileged.
    runUnprivileged(m_dir.path(), [&] {
        // Once the first file is announced, one file goes and another is locked before they are read.
        QStringList victims;
        ZipArchiver archiver;
        archiver.setProgressHandler([&](const ZipProgressDetails &details) {
            if (!victims.isEmpty())
                return;
            // Victims come from the last 40 names, never the file being announced; the first two
            // such names are taken.
            for (const QString &name : names.mid(20)) {
                if (name != details.itemName && victims.size() < 2)
                    victims << name;
            }
            // victims[0] is removed and victims[1] made unreadable by mode 0.
            QFile::remove(root() + u'/' + victims[0]);
            ::chmod(QFile::encodeName(root() + u'/' + victims[1]).constData(), 0);
        });
        const ZipAddResult result = archiver.add(archivePath(), root());
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        QStringList skipped;
        for (const ZipSkippedEntry &entry : result.skipped)
            skipped << QFile::decodeName(entry.path) + QStringLiteral(": ") + entry.reason;
        skipped.sort();
        EXPECT_EQ(skipped, (QStringList{root() + u'/' + victims[0] + QStringLiteral(": No such file or directory"),
                                        root() + u'/' + victims[1] + QStringLiteral(": Permission denied")}));

        const auto entries = readZipEntries(archivePath());
        EXPECT_EQ(entries.size(), 60 - 2 + 5); // and the set-up's four files and empty folder
        for (int i = 0; i < 60; ++i) {
            const QString &name = names[i];
            // Each file is archived exactly when it was not a victim, and then with good data.
            EXPECT_EQ(entries.contains(name), !victims.contains(name)) << name.toStdString();
            if (entries.contains(name)) {
                EXPECT_TRUE(entries.value(name).value("data_ok").toBool()) << name.toStdString();
            }
        }
    });
}

TEST_F(ZipArchiverVanishTest, ReplacedFileThatVanishesWhilePackingKeepsItsEntry)
{
    ASSERT_TRUE(pack().ok());
    // After the first pack both candidates are made 10 s newer, so the update means to replace
    // each.
    for (const char *name : {"readme.txt", "sub/photo.jpg"})
        setModified(root() + u'/' + QLatin1String(name), {BaseTime.seconds + 10, 0});
    QString vanished;
    expectLeftOut(packWhileOneVanishes(&vanished), vanished);
    const auto entries = readZipEntries(archivePath());
    // Still five entries: the vanished file's entry is kept, not dropped.
    EXPECT_EQ(entries.size(), 5);
    const char seed = vanished == QStringLiteral("readme.txt") ? 'r' : 'p';
    // The kept entry has its old content and its old time.
    EXPECT_EQ(entries.value(vanished).value("content").toString().toLatin1(), compressible(3000, seed));
    EXPECT_EQ(extraFieldMtime(entries.value(vanished), "central", ExtendedTimeExtraFieldId), BaseTime.seconds);
}

TEST_F(ZipArchiverTest, ExistingFileThatIsNoArchiveIsNeitherOverwrittenNorRemoved)
{
    // A file that is no archive sits at the archive's path.
    m_dir.writeFile(QStringLiteral("archives/backup.zip"), "not a zip archive");
    const ZipAddResult result = pack();
    EXPECT_EQ(result.code, ZIP_ER_NOZIP);
    EXPECT_EQ(result.message, "Not a zip archive");
    // The foreign file keeps its bytes.
    EXPECT_EQ(readWholeFile(archivePath()), "not a zip archive");
}

TEST_F(ZipArchiverTest, EmptyOrMissingRootMakesNoArchive)
{
    m_dir.makeDir(QStringLiteral("nothing"));
    ZipArchiver archiver;
    // An empty folder and a missing one are both refused, and neither leaves an archive or a
    // temporary file behind.
    const ZipAddResult empty = archiver.add(archivePath(), m_dir.filePath(QStringLiteral("nothing")));
    EXPECT_FALSE(empty.ok());
    EXPECT_TRUE(empty.message.startsWith("Nothing to archive in ")) << empty.message.toStdString();

    const ZipAddResult missing = archiver.add(archivePath(), m_dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.message.startsWith("Can't open folder: No such file or directory"))
        << missing.message.toStdString();
    EXPECT_EQ(folderContents(m_dir.filePath("archives")), QStringList());
}

TEST_F(ZipArchiverTest, ArchiveInsideItsOwnTreeDoesNotPackItself)
{
    ZipArchiver archiver;
    const QString inside = root() + QStringLiteral("/archives/backup.zip");
    m_dir.makeDir(QStringLiteral("backup/archives"));
    // The first pack creates the archive inside the tree it packs; the update then finds it there
    // as a file of the tree and must leave it out.
    ASSERT_TRUE(archiver.add(inside, root()).ok());
    writeBackupFile(QStringLiteral("later.txt"), "added by the update");
    ASSERT_TRUE(archiver.add(inside, root()).ok());
    const auto entries = readZipEntries(inside);
    EXPECT_FALSE(entries.contains("archives/backup.zip"));
    EXPECT_TRUE(entries.contains("later.txt"));
}

TEST_F(ZipArchiverTest, FolderLinkBackToAnAncestorIsNotFollowed)
{
    // A folder link to .. would loop if it were followed; the file link beside it is to be packed
    // with its target's content.
    ASSERT_EQ(::symlink("..", QFile::encodeName(root() + "/sub/loop").constData()), 0);
    ASSERT_TRUE(QFile::link(root() + "/readme.txt", root() + "/sub/readme-link.txt"));
    ASSERT_TRUE(pack().ok());
    const auto entries = readZipEntries(archivePath());
    EXPECT_FALSE(entries.contains("sub/loop/"));
    EXPECT_EQ(entries.value("sub/readme-link.txt").value("content").toString().toLatin1(), compressible(3000, 'r'));
}

TEST_F(ZipArchiverTest, LinkAtTheArchivesNameIsNeitherFollowedNorReplaced)
{
    // Someone who may write in the archive folder put a link where the archive goes.
    const QString elsewhere = m_dir.makeDir(QStringLiteral("elsewhere"));
    ZipArchiver other;
    ASSERT_TRUE(other.add(elsewhere + QStringLiteral("/users.zip"), root()).ok());
    const QByteArray users = readWholeFile(elsewhere + QStringLiteral("/users.zip"));
    // Links to an archive, to a missing file and to the folder itself. An empty target makes
    // pointsTo end in a slash, which cleanPath drops.
    for (const char *target : {"users.zip", "missing.zip", ""}) {
        SCOPED_TRACE(target);
        const QString pointsTo = elsewhere + u'/' + QLatin1String(target);
        // The link takes the archive's place and is removed at the end of each round.
        ASSERT_TRUE(QFile::link(pointsTo, archivePath()));

        const ZipAddResult result = pack();
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.message, archivePath() + QStringLiteral(" is a link, not an archive"));
        // The link still points where it did.
        EXPECT_EQ(QFileInfo(archivePath()).symLinkTarget(), QDir::cleanPath(pointsTo));
        // Nothing new appears in either folder, and users.zip is unchanged.
        EXPECT_EQ(folderContents(m_dir.filePath(QStringLiteral("archives"))), QStringList{"backup.zip"});
        EXPECT_EQ(folderContents(elsewhere), QStringList{"users.zip"});
        EXPECT_EQ(readWholeFile(elsewhere + QStringLiteral("/users.zip")), users);
        ASSERT_TRUE(QFile::remove(archivePath()));
    }
}

TEST_F(ZipArchiverTest, ArchiveFolderThatIsAnotherUsersLinkIsRefused)
{
    // In a folder others may write to, another user replaced "archives" by a link to the user's files.
    const QString mine = m_dir.makeDir(QStringLiteral("documents"));
    const QString shared = m_dir.makeDir(QStringLiteral("shared"));
    const QString planted = shared + QStringLiteral("/archives");
    ASSERT_TRUE(QFile::link(mine, planted));
    const QByteArray link = QFile::encodeName(planted);
    // lchown gives the link itself, not its target, to nobody, which only root may do.
    if (::lchown(link.constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "needs to run as root to give a link to another user";

    ZipArchiver archiver;
    const ZipAddResult refused = archiver.add(planted + QStringLiteral("/backup.zip"), root());
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.message, planted + QStringLiteral(" is a link owned by another user"));
    EXPECT_EQ(folderContents(mine), QStringList());

    // The user's own link (or root's) is how the user points the archive folder somewhere else.
    ASSERT_EQ(::lchown(link.constData(), ::geteuid(), ::getegid()), 0);
    const ZipAddResult made = archiver.add(planted + QStringLiteral("/backup.zip"), root());
    EXPECT_TRUE(made.ok()) << made.message.toStdString();
    EXPECT_EQ(folderContents(mine), QStringList{"backup.zip"});
}

TEST_F(ZipArchiverTest, NewArchiveIsPrivateFromItsFirstByteAndAnUpdatedOneKeepsItsMode)
{
    // With umask 022 a plain create would give 0644, so 0600 is not what the default would
    // produce.
    const mode_t savedMask = ::umask(022);
    const QString folder = m_dir.filePath(QStringLiteral("archives"));
    const auto modeOf = [](const QString &path) {
        struct stat st = {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    // The modes of the files in the archive folder while the archive is being written.
    QSet<unsigned> whileWriting;
    ZipArchiver archiver;
    // Records the mode of every file in the folder at each event, the temporary file included.
    archiver.setProgressHandler([&](const ZipProgressDetails &) {
        for (const QString &name : folderContents(folder))
            whileWriting.insert(modeOf(folder + u'/' + name));
    });

    ASSERT_TRUE(archiver.add(archivePath(), root()).ok());
    EXPECT_EQ(whileWriting, QSet<unsigned>{0600});
    EXPECT_EQ(modeOf(archivePath()), 0600u);

    // 0640 is set by hand; the update must carry it over both to its temporary file and to the
    // result.
    ASSERT_TRUE(QFile::setPermissions(archivePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    writeBackupFile(QStringLiteral("later.txt"), "makes the update write the archive again");
    whileWriting.clear();
    ASSERT_TRUE(archiver.add(archivePath(), root()).ok());
    EXPECT_EQ(whileWriting, (QSet<unsigned>{0640}));
    EXPECT_EQ(modeOf(archivePath()), 0640u);
    EXPECT_TRUE(readZipEntries(archivePath()).contains("later.txt"));
    ::umask(savedMask);
}

TEST_F(ZipArchiverTest, NameThatChangesWhileTheArchiveIsWrittenIsLeftAsItBecame)
{
    // While the archive is written, something else puts a file or a link at its name: the new archive
    // does not replace it, and its temporary file goes.
    const QString elsewhere = m_dir.writeFile(QStringLiteral("documents/letter.txt"), "the user's letter");
    // what names the round and the new file; archiveBefore packs first so that the round is an
    // update; link plants a link instead of a file.
    struct Case
    {
        const char *what;
        bool archiveBefore;
        bool link;
    };
    const Case cases[] = {
        {"update, then a file", true, false}, {"new, then a link", false, true}, {"update, then a link", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the last round left at the archive's path; for a link, the link itself
        // rather than its target.
        QFile::remove(archivePath());
        if (c.archiveBefore) {
            ASSERT_TRUE(pack().ok());
        }
        writeBackupFile(QLatin1String(c.what) + QStringLiteral(".txt"), "new in this case");
        bool planted = false;
        ZipArchiver archiver;
        // At the first event something is renamed over the archive's path. rename replaces what
        // was there in one step and frees other for the next round.
        archiver.setProgressHandler([&](const ZipProgressDetails &) {
            if (planted)
                return;
            planted = true;
            const QString other = m_dir.filePath(QStringLiteral("other"));
            if (c.link) {
                ASSERT_TRUE(QFile::link(elsewhere, other));
            } else {
                m_dir.writeFile(QStringLiteral("other"), "another file");
            }
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(archivePath()).constData()), 0);
        });
        const ZipAddResult result = archiver.add(archivePath(), root());
        ASSERT_TRUE(planted);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.message, c.link
                                      ? archivePath() + " is a link, not an archive"
                                      : archivePath() + " was changed by something else while the archive was written");
        EXPECT_EQ(QFileInfo(archivePath()).isSymLink(), c.link);
        // What was planted keeps its content, and the link still leads to the letter.
        EXPECT_EQ(readWholeFile(archivePath()), c.link ? QByteArray("the user's letter") : QByteArray("another file"));
        // Only the planted name remains; the archiver's temporary file is gone.
        EXPECT_EQ(folderContents(m_dir.filePath(QStringLiteral("archives"))), QStringList{"backup.zip"});
    }
    // The letter the link points to was never written.
    EXPECT_EQ(readWholeFile(elsewhere), "the user's letter");
}

} // namespace
