// Listing a tree into a FileList, the entry text form and its accessors, and the small path routines.

#include "engine/FileList.h"
#include "engine/BuildFileList.h"
#include "engine/FileCopy.h"
#include "engine/EngineRoutines.h"
#include "support/TempDir.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Decodes each entry's relative path bytes as UTF-8, in list order.
QStringList relativePaths(const FileList &list)
{
    QStringList paths;
    for (qsizetype i = 0; i < list.count(); ++i) {
        const std::string rel = list.relativePath(i);
        paths.append(QString::fromUtf8(rel.data(), static_cast<qsizetype>(rel.size())));
    }
    return paths;
}

} // namespace

// root() gains a trailing slash. A folder that does not exist gives an empty list, not an error.
TEST(buildFileList, EmptyFolderAndMissingFolderGiveNoEntries)
{
    TempDir temp;
    FileList list;
    buildFileList(list, temp.path());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.root(), temp.path() + u'/');

    buildFileList(list, temp.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(list.isEmpty());
}

// The folder entry's text starts with its full path followed by '|'. Its size is 0, and attribute
// bit 16 marks it as a folder.
TEST(buildFileList, OneEmptySubFolderIsOneFolderEntryOfSizeZero)
{
    TempDir temp;
    temp.makeDir(QStringLiteral("empty"));
    FileList list;
    buildFileList(list, temp.path());
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.isFolder(0));
    const QString text = list.entryText(0);
    EXPECT_TRUE(text.startsWith(temp.path() + QStringLiteral("/empty|"))) << text.toStdString();
    EXPECT_EQ(entrySize(text), 0);
    EXPECT_EQ(list.attributes(0) & 16u, 16u);
}

// The list holds six entries: a, a/b, a/b/deep.txt, a/top.txt, c and c/other.txt. For each folder,
// the entries right after it that start with its path must be all such entries, so none of them
// lies elsewhere in the list.
TEST(buildFileList, FolderEntryComesRightBeforeItsContents)
{
    TempDir temp;
    temp.writeFile(QStringLiteral("a/b/deep.txt"), "1");
    temp.writeFile(QStringLiteral("a/top.txt"), "2");
    temp.writeFile(QStringLiteral("c/other.txt"), "3");
    FileList list;
    buildFileList(list, temp.path());
    const QStringList paths = relativePaths(list);
    ASSERT_EQ(paths.size(), 6);
    for (const QString &folder : {QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("c")}) {
        const qsizetype at = paths.indexOf(folder);
        ASSERT_GE(at, 0);
        // Everything below the folder follows it without a gap.
        qsizetype below = 0;
        for (qsizetype i = at + 1; i < paths.size() && paths[i].startsWith(folder + u'/'); ++i)
            ++below;
        qsizetype total = 0;
        for (const QString &p : paths)
            total += p.startsWith(folder + u'/') ? 1 : 0;
        EXPECT_EQ(below, total) << folder.toStdString();
    }
}

TEST(buildFileList, EntryTextCarriesTimeSizeAndAttributes)
{
    TempDir temp;
    // The dot name makes the file hidden, and owner and group read without write make it
    // read-only.
    const QString file = temp.writeFile(QStringLiteral(".hidden"), "12345");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
    setMtime(file, 1'700'000'000, 500'000'000);
    FileList list;
    buildFileList(list, temp.path());
    ASSERT_EQ(list.count(), 1);
    const QString text = list.entryText(0);
    EXPECT_EQ(entryPathOf(text), file);
    EXPECT_EQ(entrySize(text), 5);
    // The entry text's time matches list.time. The nanosecond part is kept in the status.
    EXPECT_NEAR(entryTime(text), list.time(0), 1e-9);
    EXPECT_EQ(list.status(0).mtimeNsec, 500'000'000u);
    // read-only 1, hidden 2, archive 32
    EXPECT_TRUE(text.endsWith(QStringLiteral("|35|"))) << text.toStdString();
}

// The size is 5 GiB plus 7 bytes, 5368709127, which does not fit in 32 bits. Both the list and the
// entry text must hold it exactly.
TEST(buildFileList, FileOverFourGibibytesHasItsExactSize)
{
    TempDir temp;
    const QString file = temp.filePath(QStringLiteral("huge.bin"));
    const std::int64_t size = (std::int64_t(5) << 30) + 7;
    const int fd = ::open(QFile::encodeName(file).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0); // sparse: takes no disk space
    ::close(fd);
    FileList list;
    buildFileList(list, temp.path());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.size(0), size);
    EXPECT_EQ(entrySize(list.entryText(0)), size);
}

// The names hold '|', the entry text's field separator, as well as ';' and non-ASCII letters. Each
// file holds its own name, so reading list.path(i) proves the path leads to the right file. find
// on the relative path must yield the same index.
TEST(buildFileList, NamesWithBarsSemicolonsAndNonAsciiLettersSurvive)
{
    TempDir temp;
    const QStringList names = {QStringLiteral("a|b.txt"), QStringLiteral("c;d.txt"), QStringLiteral("Grüße ä é.txt"),
                               QStringLiteral("日本|;.txt")};
    for (const QString &name : names)
        temp.writeFile(name, name.toUtf8());
    FileList list;
    buildFileList(list, temp.path());
    const QStringList paths = relativePaths(list);
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()), QSet<QString>(names.begin(), names.end()));
    for (qsizetype i = 0; i < list.count(); ++i) {
        EXPECT_EQ(readWholeFile(list.path(i)), QFileInfo(list.path(i)).fileName().toUtf8());
        EXPECT_EQ(list.find(list.relativePath(i)), i);
    }
}

// From a/b, "../.." leads back to the listed root, an ancestor, so the link is listed but not
// entered. "sideways" leads to a/b and is entered, but the loop inside it is not.
TEST(buildFileList, LinkBackToAnAncestorIsListedButNotDescended)
{
    TempDir temp;
    temp.writeFile(QStringLiteral("a/b/file.txt"), "x");
    ASSERT_EQ(::symlink("../..", QFile::encodeName(temp.filePath(QStringLiteral("a/b/loop"))).constData()), 0);
    ASSERT_EQ(::symlink("b", QFile::encodeName(temp.filePath(QStringLiteral("a/sideways"))).constData()), 0);
    FileList list;
    buildFileList(list, temp.path());
    const QStringList paths = relativePaths(list);
    EXPECT_TRUE(paths.contains(QStringLiteral("a/b/loop")));
    EXPECT_FALSE(paths.contains(QStringLiteral("a/b/loop/a")));
    // A link to a folder that is not an ancestor is listed as that folder, contents included.
    EXPECT_TRUE(paths.contains(QStringLiteral("a/sideways/file.txt")));
    EXPECT_FALSE(paths.contains(QStringLiteral("a/sideways/loop/a")));
}

TEST(buildFileList, CopyLeftoversAreRemovedOnlyWhenAskedAndOlderThanTheRun)
{
    TempDir temp;
    temp.writeFile(QStringLiteral("keep.txt"), "k");
    struct stat sub = {};
    // The leftover name is built from the sub folder's inode number, so it counts as a leftover
    // only inside that folder.
    ASSERT_EQ(::stat(QFile::encodeName(temp.makeDir(QStringLiteral("sub"))).constData(), &sub), 0);
    const std::string leftoverName = copyTemporaryName(sub.st_ino);
    const QString leftover = temp.writeFile(QStringLiteral("sub/") + QString::fromStdString(leftoverName), "half");
    // Names a user may well pick, an old leftover pattern and a leftover's copy in another folder among
    // them, are never taken for leftovers.
    temp.writeFile(QStringLiteral(".quillstow-copy-a1B2c3D4.partial"), "user file");
    temp.writeFile(QString::fromStdString(leftoverName), "a copy of a leftover from elsewhere");
    FileList list;
    buildFileList(list, temp.path());
    // Without the option nothing is removed, so the list holds keep.txt, sub, the leftover and the
    // two look-alike files.
    EXPECT_EQ(list.count(), 5);

    // A copy another run is making right now keeps its file.
    const std::int64_t now = nowForListing();
    // A cut-off earlier than the leftover's time keeps it, on disk and in the list.
    buildFileList(list, temp.path(), ListingOptions{.removeCopyLeftoversBefore = now - 60'000'000'000});
    EXPECT_EQ(list.count(), 5);
    EXPECT_TRUE(QFile::exists(leftover));

    // A cut-off at now removes the leftover from disk and from the list. The two look-alike files
    // stay, which leaves four entries.
    buildFileList(list, temp.path(), ListingOptions{.removeCopyLeftoversBefore = now});
    EXPECT_EQ(list.count(), 4);
    EXPECT_FALSE(relativePaths(list).contains(QStringLiteral("sub/") + QString::fromStdString(leftoverName)));
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST(buildFileList, PipesAreNotListed)
{
    TempDir temp;
    // A named pipe is neither file nor folder, so only "file" is listed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    temp.writeFile(QStringLiteral("file"), "f");
    FileList list;
    buildFileList(list, temp.path());
    EXPECT_EQ(relativePaths(list), QStringList{QStringLiteral("file")});
}

// For the duplicate "a", find yields the first index, 0. Lookups tell letter case apart, and the
// bare prefix "c" of "c/d" is not found. retainIf keeps the order of what is left and renumbers
// the entries, so "c/d" moves to index 1.
TEST(FileList, FindYieldsTheFirstEqualEntryAndRetainKeepsOrder)
{
    FileList list;
    list.reset(QStringLiteral("/r"));
    EXPECT_EQ(list.root(), QStringLiteral("/r/"));
    for (const char *path : {"a", "b", "a", "c/d", "C/d"})
        ASSERT_TRUE(list.append(path, FileList::Status{}));
    EXPECT_EQ(list.find("a"), 0);
    EXPECT_EQ(list.find("c/d"), 3);
    EXPECT_EQ(list.find("C/d"), 4); // letter case tells two files apart here
    EXPECT_EQ(list.find("c"), FileList::NotFound);

    list.retainIf([&](qsizetype i) { return list.relativePath(i) != "a"; });
    EXPECT_EQ(relativePaths(list), (QStringList{QStringLiteral("b"), QStringLiteral("c/d"), QStringLiteral("C/d")}));
    EXPECT_EQ(list.find("c/d"), 1);
    EXPECT_EQ(list.find("a"), FileList::NotFound);
}

TEST(FileList, PathsAreWholeAgainWhateverTheFolderEntriesAndFiltersDid)
{
    // Names are kept once per folder: every path must come back whole, also where a filter removed the
    // folder's own entry, the folder never had one, or the same name lies in several folders.
    FileList list;
    list.reset(QStringLiteral("/r"));
    const FileList::Status folder{0, 0, 0, S_IFDIR | 0755};
    const FileList::Status file{3, 0, 0, S_IFREG | 0644};
    // Bytes \xff\x01 are not valid UTF-8, and the relative path must still return them unchanged.
    const std::vector<std::pair<std::string, FileList::Status>> entries = {
        {"a", folder},       {"a/x", file}, {"a/b", folder},           {"a/b/x", file},
        {"a/b/c/d/x", file}, {"b", file},   {"z/\xff\x01 name", file}, {"a/x", file},
    };
    for (const auto &[path, status] : entries)
        ASSERT_TRUE(list.append(path, status));
    for (qsizetype i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.relativePath(i), entries[static_cast<std::size_t>(i)].first);
        if (i != 7) { // the second "a/x": a lookup yields the first
            EXPECT_EQ(list.find(entries[static_cast<std::size_t>(i)].first), i);
        }
    }
    // name(4) is the last path component of "a/b/c/d/x".
    EXPECT_EQ(list.name(4), "x");
    EXPECT_EQ(list.find("a/b/c"), FileList::NotFound); // a folder on the way, with no entry of its own
    EXPECT_EQ(list.find("x"), FileList::NotFound);
    // nativePath joins the root and the relative path.
    EXPECT_EQ(list.nativePath(3), QByteArray("/r/a/b/x"));

    // Filtering out every folder entry must still leave the file paths whole, and lookups must
    // follow the new indices.
    list.retainIf([&](qsizetype i) { return !list.isFolder(i); });
    EXPECT_EQ(relativePaths(list),
              (QStringList{QStringLiteral("a/x"), QStringLiteral("a/b/x"), QStringLiteral("a/b/c/d/x"),
                           QStringLiteral("b"), QString::fromUtf8("z/\xff\x01 name"), QStringLiteral("a/x")}));
    EXPECT_EQ(list.find("a/b/x"), 1);
    EXPECT_EQ(list.find("a/b"), FileList::NotFound);

    // What no file system can name is refused, and the list stays as it was.
    EXPECT_FALSE(list.append(std::string(300'000, 'n'), file));
    EXPECT_EQ(list.count(), 6);
}

// An entry text reads path|time|size|attributes|, with a comma as the decimal separator. A missing
// field reads as -1, and the path stays the whole text when there is no '|'. An exponent such as
// 1E-6 and a size above 32 bits are both read.
TEST(EntryAccessors, ReadTheFieldsOfAnEntryText)
{
    struct Case
    {
        QString entry;
        QString path;
        double time;
        std::int64_t size;
    };
    const Case cases[] = {
        {QStringLiteral("/x/a.txt|45000,5|1234|32|"), QStringLiteral("/x/a.txt"), 45000.5, 1234},
        {QStringLiteral("no separator"), QStringLiteral("no separator"), -1, -1},
        {QStringLiteral("/x/b|45000|"), QStringLiteral("/x/b"), 45000, -1},
        {QStringLiteral("/x/c|1E-6|5368709127|32|"), QStringLiteral("/x/c"), 1e-6, 5368709127},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(entryPathOf(c.entry), c.path);
        EXPECT_DOUBLE_EQ(entryTime(c.entry), c.time) << c.entry.toStdString();
        EXPECT_EQ(entrySize(c.entry), c.size) << c.entry.toStdString();
    }
    bool ok = true;
    // A dot instead of the comma is rejected: -1 comes back and ok becomes false. A size with a
    // unit, "12kb", fails the same way.
    EXPECT_EQ(entryTime(QStringLiteral("/x|45000.5|1|"), &ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(entrySize(QStringLiteral("/x|1|12kb|"), &ok), -1);
    EXPECT_FALSE(ok);
}

TEST(EngineUtils, StripRootLongPathAndTimeDigits)
{
    // The root is removed only as an exact, case-sensitive prefix. Otherwise the path comes back
    // unchanged.
    EXPECT_EQ(stripRoot(QStringLiteral("/data/x.txt"), QStringLiteral("/data/")), QStringLiteral("x.txt"));
    EXPECT_EQ(stripRoot(QStringLiteral("/Data/x.txt"), QStringLiteral("/data/")), QStringLiteral("/Data/x.txt"));
    EXPECT_EQ(stripRoot(QStringLiteral("/other/x.txt"), QStringLiteral("/data/")), QStringLiteral("/other/x.txt"));

    const QString longPath = QStringLiteral("/") + QString(300, u'a');
    // A 300-character path comes back unchanged.
    EXPECT_EQ(longPathOf(longPath), longPath);

    // The fraction of the day is 50709 / 86400, which is 14:05:09. The whole days, 45000, do not
    // matter. The German locale gives "140509". The US locale gives 2:05:09 on a 12-hour clock
    // without a leading zero, so "20509".
    const double afternoon = 45000.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(timeOfDayDigits(afternoon, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("140509"));
    EXPECT_EQ(timeOfDayDigits(afternoon, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("20509"));
}

TEST(EngineUtils, DriveFreeSpaceMeasuresTheNearestExistingParent)
{
    TempDir temp;
    std::int64_t free = -5;
    std::int64_t total = -5;
    // The path does not exist yet, so the space is measured on the nearest parent that does. The
    // starting values of -5 show that both outputs were written.
    ASSERT_TRUE(driveFreeSpace(temp.filePath(QStringLiteral("not/yet/there")), free, total));
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);
}
