/*
 * Checks the path routines: creating chains of folders, and reading the size and time stamp of the
 * first file a path or wildcard mask names. It also checks mapping a Unix file mode to attribute
 * flags and creating new empty temporary files. Each test works in its own temporary folder and
 * reads the results back through Qt's file classes.
 */
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns the names of a folder's direct entries, dot files included, so a test can show that a
// call added entries or left them alone.
QStringList treeOf(const QString &root)
{
    QStringList entries;
    QDir dir(root);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        entries << info.fileName();
    return entries;
}

} // namespace

TEST(FileRoutinesPaths, CreateFolderTreeCreatesMissingParentsOnly)
{
    TempDir tmp;
    tmp.makeDir(QStringLiteral("A/existing"));
    const QStringList before = treeOf(tmp.filePath(QStringLiteral("A")));

    // Calling on a folder that already exists succeeds with or without a trailing slash, and adds
    // nothing to it.
    EXPECT_TRUE(createFolderTree(tmp.filePath(QStringLiteral("A"))));
    EXPECT_TRUE(createFolderTree(tmp.filePath(QStringLiteral("A/"))));
    EXPECT_EQ(treeOf(tmp.filePath(QStringLiteral("A"))), before);

    // All missing levels are made in one call, and only those: B holds just C.
    EXPECT_TRUE(createFolderTree(tmp.filePath(QStringLiteral("A/B/C"))));
    EXPECT_TRUE(folderExists(tmp.filePath(QStringLiteral("A/B"))));
    EXPECT_TRUE(folderExists(tmp.filePath(QStringLiteral("A/B/C"))));
    EXPECT_EQ(treeOf(tmp.filePath(QStringLiteral("A/B"))), QStringList{QStringLiteral("C")});

    // A doubled slash and a trailing slash are both tolerated.
    EXPECT_TRUE(createFolderTree(tmp.filePath(QStringLiteral("A//D/E/"))));
    EXPECT_TRUE(folderExists(tmp.filePath(QStringLiteral("A/D/E"))));
}

TEST(FileRoutinesPaths, CreateFolderTreeFailsWhenAFileIsInTheWay)
{
    TempDir tmp;
    const QString file = tmp.writeFile(QStringLiteral("plain"), "x");
    EXPECT_FALSE(createFolderTree(file + QStringLiteral("/sub")));
    EXPECT_FALSE(createFolderTree(file)); // "already exists" is no success when it is a file
    // An empty path fails rather than standing for the current folder.
    EXPECT_FALSE(createFolderTree(QString()));
    EXPECT_FALSE(folderExists(file));
    EXPECT_FALSE(folderExists(QString()));
}

TEST(FileRoutinesPaths, CreateFolderTreeOnARelativePath)
{
    TempDir tmp;
    const QString previous = QDir::currentPath();
    // The current folder is changed so the relative path lands in the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    const bool created = createFolderTree(QStringLiteral("rel/one/two"));
    // Restored straight after the call, so later tests run in the original folder whatever the
    // results.
    QDir::setCurrent(previous);
    EXPECT_TRUE(created);
    EXPECT_TRUE(folderExists(tmp.filePath(QStringLiteral("rel/one/two"))));
}

TEST(FileRoutinesPaths, SizeAndTimeOfTheFirstMatch)
{
    TempDir tmp;
    const QString file = tmp.writeFile(QStringLiteral("data/report.TXT"), QByteArray(1234, 'x'));
    const QString folder = tmp.filePath(QStringLiteral("data"));

    EXPECT_EQ(fileSize64(file), 1234);
    EXPECT_EQ(fileSize64(folder + QStringLiteral("/*.txt")), 1234); // wildcards, case ignored
    EXPECT_EQ(fileSize64(folder + QStringLiteral("/rep?rt.*")), 1234);
    // A folder reports size 0. A path that matches nothing, the empty path included, gives -1.
    EXPECT_EQ(fileSize64(folder), 0);
    EXPECT_EQ(fileSize64(folder + QStringLiteral("/missing")), -1);
    EXPECT_EQ(fileSize64(folder + QStringLiteral("/*.doc")), -1);
    EXPECT_EQ(fileSize64(QString()), -1);

    // Half a second is included, so the round trip must keep fractions of a second. 1e-9 day is
    // about 86 microseconds.
    const double moment = toDays(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 500)));
    ASSERT_TRUE(setFileTimeStamp(file, moment));
    EXPECT_NEAR(fileTimeStamp(file), moment, 1e-9);
    EXPECT_NEAR(fileTimeStamp(folder + QStringLiteral("/*.TXT")), moment, 1e-9);
    // A missing file has time 0, and setting its time fails without creating it.
    EXPECT_EQ(fileTimeStamp(folder + QStringLiteral("/missing")), 0);
    EXPECT_FALSE(setFileTimeStamp(folder + QStringLiteral("/missing"), moment));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing")));
}

TEST(FileRoutinesPaths, AttributesFromMode)
{
    // Regular files always get the archive flag and folders the directory flag. Read-only follows
    // only a cleared owner write bit, so mode 0066 is read-only although group and others may
    // write. The dot flag adds hidden.
    const struct
    {
        mode_t mode;
        bool dot;
        std::uint32_t attributes;
    } cases[] = {
        {S_IFREG | 0644, false, FileAttributeArchive},
        {S_IFREG | 0444, false, FileAttributeArchive | FileAttributeReadOnly},
        {S_IFREG | 0600, true, FileAttributeArchive | FileAttributeHidden},
        {S_IFDIR | 0755, false, FileAttributeDirectory},
        {S_IFDIR | 0555, true, FileAttributeDirectory | FileAttributeReadOnly | FileAttributeHidden},
        {S_IFREG | 0066, false, FileAttributeArchive | FileAttributeReadOnly}, // only the owner's bit counts
    };
    // The mode is printed in octal to match how the cases are written.
    for (const auto &c : cases)
        EXPECT_EQ(attributesFromMode(c.mode, c.dot), c.attributes) << std::oct << c.mode;
}

TEST(FileRoutinesPaths, NewTempFileIsUniqueAndEmpty)
{
    // Two calls in a row must give different names. Each must be an existing empty file whose name
    // starts with '~' and that lies directly in the system temporary folder.
    const QString first = newTempFile();
    const QString second = newTempFile();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    for (const QString &path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isFile()) << path.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(u'~'));
        EXPECT_EQ(info.absolutePath(), QDir::tempPath());
        // Removed by hand because these files lie outside the test's own temporary folder.
        QFile::remove(path);
    }
}
