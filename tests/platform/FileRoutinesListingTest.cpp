/*
 * Checks listing files by a mask into a string list, the separator-joined detail entries such a
 * listing can produce, and parsing those entries back. It also checks decoding text files into
 * lines and loading a line list under a time limit. A fixture builds one folder tree for the
 * listing tests, which compare the returned byte totals and the listed paths. The tree has known
 * file sizes, a read-only file, a dot file, a folder whose name matches the mask, and a link from
 * a sub-folder back to the root. The retry tests swap in a clock that moves on by a fixed step per
 * reading, so the moment of giving up can be checked exactly.
 */
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Files of several sizes, a folder link back to the root and one to a sibling, and names that the
// ";" detail form has to survive.
class ListFilesTree : public ::testing::Test
{
protected:
    // Sizes 1, 3, 5, 7 and 11 differ, so any returned total shows which files were counted.
    // folder.zip is a folder that matches every zip mask and must never be listed, and notes.txt
    // matches none of the masks.
    void SetUp() override
    {
        tmp.writeFile(QStringLiteral("root/a.zip"), "123");
        tmp.writeFile(QStringLiteral("root/B.ZIP"), "12345");
        tmp.writeFile(QStringLiteral("root/.hidden.zip"), "1");
        tmp.writeFile(QStringLiteral("root/notes.txt"), "ignored by the mask");
        tmp.writeFile(QStringLiteral("root/sub/c.zip"), "1234567");
        tmp.writeFile(QStringLiteral("root/sub/deeper/d;e.zip"), "12345678901");
        tmp.makeDir(QStringLiteral("root/folder.zip"));
        root = tmp.filePath(QStringLiteral("root"));
        // sub/loop points back at root, so a recursive listing that followed folder links would
        // not end, or would list every file again under sub/loop.
        QFile::link(root, root + QStringLiteral("/sub/loop"));
        // Clearing the owner's write bit is what the detail test expects to read back as the
        // read-only attribute of B.ZIP.
        QFile::setPermissions(root + QStringLiteral("/B.ZIP"), QFile::ReadOwner | QFile::ReadGroup);
    }

    TempDir tmp;
    QString root;
};

} // namespace

TEST_F(ListFilesTree, ListsMatchingFilesOnlyWithFullPaths)
{
    QStringList list;
    // "*.ZIP" also matches a.zip and .hidden.zip, so matching ignores case and dot files are
    // included. The total is 3 + 5 + 1 = 9, and folder.zip is left out.
    EXPECT_EQ(listFiles(list, root, QStringLiteral("*.ZIP"), QChar(), false, QString()), 3 + 5 + 1);
    list.sort();
    EXPECT_EQ(list, QStringList({root + QStringLiteral("/.hidden.zip"), root + QStringLiteral("/B.ZIP"),
                                 root + QStringLiteral("/a.zip")}));

    // The base folder only shapes detail entries; plain entries stay full paths.
    list.clear();
    // A trailing slash on the folder is accepted. "?.zip" takes exactly one character before the
    // dot, so only a.zip and B.ZIP match, giving 3 + 5 = 8.
    EXPECT_EQ(listFiles(list, root + QStringLiteral("/"), QStringLiteral("?.zip"), QChar(), false, root), 8);
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(list.contains(root + QStringLiteral("/a.zip")));
}

TEST_F(ListFilesTree, RecursionAddsEntriesButNotTotalsAndNeverLoops)
{
    // The entry already in the list must survive, so listing appends rather than replacing.
    QStringList list{QStringLiteral("kept")};
    // Totals of sub-folders stay their own; the link back to the root is not followed.
    EXPECT_EQ(listFiles(list, root, QStringLiteral("*.zip"), QChar(), true, QString()), 9);
    // After sorting, "kept" comes last because every listed path starts with "/". Exactly five zip
    // files are listed, one per real file.
    list.sort();
    EXPECT_EQ(list, QStringList({root + QStringLiteral("/.hidden.zip"), root + QStringLiteral("/B.ZIP"),
                                 root + QStringLiteral("/a.zip"), root + QStringLiteral("/sub/c.zip"),
                                 root + QStringLiteral("/sub/deeper/d;e.zip"), QStringLiteral("kept")}));
}

TEST_F(ListFilesTree, DetailEntriesReadBack)
{
    // The stamp goes on the file whose name contains the separator, so reading it back also proves
    // the name field survives the split.
    const double moment = toDays(QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10)));
    ASSERT_TRUE(setFileTimeStamp(root + QStringLiteral("/sub/deeper/d;e.zip"), moment));

    QStringList list;
    // With ";" as separator and root as base folder, each entry is a detail line whose name is
    // relative to root. There are five zip files below root, so there are five entries.
    ASSERT_EQ(listFiles(list, root, QStringLiteral("*.zip"), u';', true, root), 9);
    ASSERT_EQ(list.size(), 5);
    struct Read
    {
        QString name;
        double time = 0;
        std::int64_t size = 0;
        std::uint32_t attributes = 0;
    };
    // Keying by the parsed name sorts the keys, and a wrongly parsed name shows up as a missing
    // key.
    QMap<QString, Read> byName;
    for (const QString &entry : list) {
        Read r;
        QString error;
        // The raw entry and the parse error are printed so a failure can be read directly.
        ASSERT_TRUE(parseFileEntry(entry, u';', r.name, r.time, r.size, r.attributes, error))
            << entry.toStdString() << error.toStdString();
        byName.insert(r.name, r);
    }
    EXPECT_EQ(byName.keys(),
              QStringList({QStringLiteral(".hidden.zip"), QStringLiteral("B.ZIP"), QStringLiteral("a.zip"),
                           QStringLiteral("sub/c.zip"), QStringLiteral("sub/deeper/d;e.zip")}));
    const Read deep = byName.value(QStringLiteral("sub/deeper/d;e.zip"));
    // The tolerance of 1e-9 day is about 86 microseconds, so the time must survive its trip
    // through text almost exactly.
    EXPECT_NEAR(deep.time, moment, 1e-9);
    EXPECT_EQ(deep.size, 11);
    // Writable plain files carry only the archive flag. B.ZIP adds read-only from its cleared
    // owner write bit, and .hidden.zip adds hidden from its leading dot.
    EXPECT_EQ(deep.attributes, FileAttributeArchive);
    EXPECT_EQ(byName.value(QStringLiteral("B.ZIP")).attributes, FileAttributeArchive | FileAttributeReadOnly);
    EXPECT_EQ(byName.value(QStringLiteral(".hidden.zip")).attributes, FileAttributeArchive | FileAttributeHidden);

    // Without a base folder the name field is the full path.
    list.clear();
    // Only c.zip lies directly in sub, so exactly one entry is expected.
    listFiles(list, root + QStringLiteral("/sub"), QStringLiteral("c.zip"), u';', false, QString());
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.front().startsWith(root + QStringLiteral("/sub/c.zip;"))) << list.front().toStdString();
    // The entry ends with size 7, attributes value 32 and a closing separator; the time field sits
    // between the name and these.
    EXPECT_TRUE(list.front().endsWith(QStringLiteral(";7;32;"))) << list.front().toStdString();
}

TEST_F(ListFilesTree, MissingFolderGivesMinusThreeAndAddsNothing)
{
    QStringList list{QStringLiteral("kept")};
    // An absent path, a path naming a plain file and an empty path all give ListFilesNoFolder,
    // even with recursion on. The list keeps its one prior entry.
    EXPECT_EQ(listFiles(list, root + QStringLiteral("/nothing"), QStringLiteral("*"), QChar(), true, QString()),
              ListFilesNoFolder);
    EXPECT_EQ(listFiles(list, root + QStringLiteral("/a.zip"), QStringLiteral("*"), QChar(), true, QString()),
              ListFilesNoFolder);
    EXPECT_EQ(listFiles(list, QString(), QStringLiteral("*"), QChar(), true, QString()), ListFilesNoFolder);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

TEST(FileRoutinesListing, ParseFileEntry)
{
    // Times use a comma as the decimal mark. The second case has a name containing the separator,
    // and the fifth has text after the last separator that is ignored. So fields are expected to
    // be found by counting four separators back from the end, with the name being everything
    // before the fourth-last one. 4294967295, the largest 32-bit value, is accepted.
    const struct
    {
        const char *entry;
        const char *name;
        double time;
        std::int64_t size;
        std::uint32_t attributes;
    } good[] = {
        {"/a/b.zip;46000,5;123;32;", "/a/b.zip", 46000.5, 123, 32},
        {"/a/x;y;z.zip;46000;0;33;", "/a/x;y;z.zip", 46000, 0, 33},
        {";1;2;3;", "", 1, 2, 3},
        {"a.zip;1;2;4294967295;", "a.zip", 1, 2, 4294967295u},
        {"a.zip;1;2;3;left over", "a.zip", 1, 2, 3},
    };
    for (const auto &c : good) {
        QString name;
        double time = 0;
        std::int64_t size = 0;
        std::uint32_t attributes = 0;
        // The error starts non-empty to prove that a successful parse clears it.
        QString error = QStringLiteral("stale");
        ASSERT_TRUE(parseFileEntry(QString::fromUtf8(c.entry), u';', name, time, size, attributes, error)) << c.entry;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.entry;
        EXPECT_DOUBLE_EQ(time, c.time) << c.entry;
        EXPECT_EQ(size, c.size) << c.entry;
        EXPECT_EQ(attributes, c.attributes) << c.entry;
        EXPECT_TRUE(error.isEmpty());
    }

    // Each message names the field still being sought when too few separators were found. A dot as
    // decimal mark, a trailing letter, a negative attribute and 4294967296 (one past the 32-bit
    // range) are rejected. Message parts are joined by carriage returns.
    const struct
    {
        const char *entry;
        const char *error;
    } bad[] = {
        {"no separator", "Internal error:\rDetail item file name position was not found."},
        {"a.zip;1", "Internal error:\rDetail item time position was not found."},
        {"a.zip;1;", "Internal error:\rDetail item size position was not found."},
        {"a.zip;1;2;", "Internal error:\rDetail item attr was not found."},
        {"a.zip;1.5;2;3;", "Internal error:\r1.5\ris not valid floating point value."},
        {"a.zip;1;2k;3;", "Internal error:\r2k\ris not valid integer value."},
        {"a.zip;1;2;-3;", "Internal error:\r-3\ris not valid integer value."},
        {"a.zip;1;2;4294967296;", "Internal error:\r4294967296\ris not valid integer value."},
    };
    for (const auto &c : bad) {
        // Outputs start with marker values, so the checks below prove a failed parse changes none
        // of them.
        QString name = QStringLiteral("untouched");
        double time = -7;
        std::int64_t size = -7;
        std::uint32_t attributes = 7;
        QString error;
        EXPECT_FALSE(parseFileEntry(QString::fromUtf8(c.entry), u';', name, time, size, attributes, error)) << c.entry;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.entry;
        EXPECT_EQ(name, QStringLiteral("untouched"));
        EXPECT_EQ(time, -7);
        EXPECT_EQ(size, -7);
        EXPECT_EQ(attributes, 7u);
    }
}

TEST(FileRoutinesListing, TextFilesDecodeAndSplitLines)
{
    // Lines may break on CR LF, LF or a lone CR. A final line break adds no empty line, and an
    // empty file gives no lines. A UTF-8 byte order mark and both UTF-16 byte orders are
    // recognised and dropped.
    const struct
    {
        // QByteArray lets the UTF-16 samples hold zero bytes. They pass their length of 10 because
        // a C string would end at the first zero.
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},
        {"", {}},
        {"\xEF\xBB\xBFK\xC3\xA4se\n", {QStringLiteral("Käse")}},
        {QByteArray("\xFF\xFEK\0\xE4\0s\0e\0", 10), {QStringLiteral("Käse")}},
        {QByteArray("\xFE\xFF\0K\0\xE4\0s\0e", 10), {QStringLiteral("Käse")}},
        {"K\xE4se \x80 \x93x\x94", {QString::fromUtf8("Käse € “x”")}}, // not UTF-8: Windows-1252
    };
    TempDir tmp;
    for (const auto &c : cases) {
        const QString file = tmp.writeFile(QStringLiteral("lines.txt"), c.bytes);
        // The list starts with "old", which must be replaced rather than appended to.
        QStringList lines{QStringLiteral("old")};
        ASSERT_TRUE(readTextLines(file, lines)) << c.bytes.toHex().toStdString();
        EXPECT_EQ(lines, c.lines) << c.bytes.toHex().toStdString();
    }
}

namespace {

// A clock that moves on by a fixed step each time it is read.
class SteppingClock final : public Clock
{
public:
    explicit SteppingClock(qint64 stepMs) : m_stepMs(stepMs) {}
    // now() gives a null date-time.
    QDateTime now() const override { return {}; }
    // Each call adds one step before returning, so with a 1000 ms step the readings are 1000,
    // 2000, 3000 and so on. mutable lets the const override advance the count.
    qint64 elapsedMs() const override { return m_elapsedMs += m_stepMs; }
    // Returns the last value handed out without advancing it.
    qint64 lastReading() const { return m_elapsedMs; }

private:
    qint64 m_stepMs;
    mutable qint64 m_elapsedMs = 0;
};

// Exists as a regular file and opens, but reading it fails: address 0 of the process is never mapped.
const QString UnreadableFile = QStringLiteral("/proc/self/mem");

} // namespace

TEST(FileRoutinesListing, LoadListWithRetry)
{
    TempDir tmp;
    const QString file = tmp.writeFile(QStringLiteral("notes.txt"), "first\r\nsecond\r\n");
    QStringList list{QStringLiteral("old")};
    // A limit of -1 selects the default limit. The file's two CR LF lines replace the old content.
    EXPECT_TRUE(loadListWithRetry(file, &list, true, -1));
    EXPECT_EQ(list, QStringList({QStringLiteral("first"), QStringLiteral("second")}));

    EXPECT_FALSE(loadListWithRetry(tmp.filePath(QStringLiteral("missing.txt")), &list, true, -1));
    EXPECT_FALSE(loadListWithRetry(tmp.path(), &list, true, -1)); // a folder is no file
    // A null list pointer gives false rather than loading anything.
    EXPECT_FALSE(loadListWithRetry(file, nullptr, true, -1));

    QStringList ignored;
    // Guards the next test: readTextLines must really fail on this file, or the retry loop would
    // never run up to its limit.
    ASSERT_FALSE(readTextLines(UnreadableFile, ignored));
}

TEST(FileRoutinesListing, LoadListWithRetryGivesUpAfterItsLimit)
{
    const struct
    {
        int limitMs;
        bool retry;
    } cases[] = {{3000, true}, {3000, false}, {-1, true}, {-1, false}};
    for (const auto &c : cases) {
        SteppingClock clock(1000);
        QStringList list{QStringLiteral("old")};
        // Every case must fail and leave the list empty, whether or not a retry is asked for.
        EXPECT_FALSE(loadListWithRetry(UnreadableFile, &list, c.retry, c.limitMs, clock));
        EXPECT_TRUE(list.isEmpty());
        // It stops at the first reading past the limit: one step beyond it, counted from the first reading.
        const qint64 limit = c.limitMs < 0 ? LoadListDefaultLimitMs : c.limitMs;
        // Worked for 3000: readings go 1000 to 5000, that is 0 to 4000 ms after the first. 4000 is
        // the first past 3000, so the last reading is 5000, and 5000 - 1000 = 3000 + 1000. The
        // retry flag does not move that point.
        EXPECT_EQ(clock.lastReading() - 1000, limit + 1000) << c.limitMs << " " << c.retry;
    }
}
