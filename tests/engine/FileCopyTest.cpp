// The copy of one file through a temporary file renamed over the target.

#include "engine/FileCopy.h"
#include "support/TempDir.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QStringList folderContents(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct timespec modificationTime(const QString &path)
{
    struct stat st = {};
    ::stat(native(path).constData(), &st);
    return st.st_mtim;
}

} // namespace

TEST(FileCopy, CopiesContentModeAndNanosecondTime)
{
    TempDir temp;
    const QString source = temp.writeFile(QStringLiteral("s/data.bin"), filled(3 << 20, 'd') + "end");
    ::chmod(native(source).constData(), 0750);
    setMtime(source, 1'600'000'000, 123'456'789);
    const QString target = temp.makeDir(QStringLiteral("t")) + QStringLiteral("/data.bin");

    std::int64_t lastWritten = 0;
    int reports = 0;
    ASSERT_EQ(copyFileReplacing(native(source), native(target),
                                [&](std::int64_t written, std::int64_t total) {
                                    EXPECT_EQ(total, (3 << 20) + 3);
                                    EXPECT_GT(written, lastWritten);
                                    lastWritten = written;
                                    ++reports;
                                    return true;
                                }),
              0);
    EXPECT_GE(reports, 1);
    EXPECT_EQ(lastWritten, (3 << 20) + 3);
    EXPECT_EQ(readWholeFile(target), readWholeFile(source));
    EXPECT_EQ(fileMode(target), 0750u);
    EXPECT_EQ(modificationTime(target).tv_sec, 1'600'000'000);
    EXPECT_EQ(modificationTime(target).tv_nsec, 123'456'789);
    EXPECT_EQ(folderContents(temp.filePath(QStringLiteral("t"))), QStringList{QStringLiteral("data.bin")});
}

TEST(FileCopy, ReplacesReadOnlyAndHiddenTargets)
{
    TempDir temp;
    for (const QString &name : {QStringLiteral("readonly.txt"), QStringLiteral(".hidden")}) {
        const QString source = temp.writeFile(QStringLiteral("s/") + name, "new content");
        const QString target = temp.writeFile(QStringLiteral("t/") + name, "old");
        ::chmod(native(target).constData(), 0444);
        EXPECT_EQ(copyFileReplacing(native(source), native(target), {}), 0) << name.toStdString();
        EXPECT_EQ(readWholeFile(target), QByteArray("new content"));
    }
}

TEST(FileCopy, CancelledCopyLeavesTheOldTargetWholeAndNoTemporaryFile)
{
    TempDir temp;
    const QString source = temp.writeFile(QStringLiteral("s/big.bin"), filled(24 << 20, 'n'));
    const QString target = temp.writeFile(QStringLiteral("t/big.bin"), "previous backup");
    int reports = 0;
    EXPECT_EQ(
        copyFileReplacing(native(source), native(target), [&](std::int64_t, std::int64_t) { return ++reports < 2; }),
        ECANCELED);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(readWholeFile(target), QByteArray("previous backup"));
    EXPECT_EQ(folderContents(temp.filePath(QStringLiteral("t"))), QStringList{QStringLiteral("big.bin")});
}

TEST(FileCopy, CancelledCopyOfANewFileLeavesNothing)
{
    TempDir temp;
    const QString source = temp.writeFile(QStringLiteral("s/big.bin"), filled(24 << 20, 'n'));
    const QString folder = temp.makeDir(QStringLiteral("t"));
    EXPECT_EQ(copyFileReplacing(native(source), native(folder + QStringLiteral("/big.bin")),
                                [](std::int64_t, std::int64_t) { return false; }),
              ECANCELED);
    EXPECT_TRUE(folderContents(folder).isEmpty());
}

TEST(FileCopy, MissingSourceOrFolderFailsWithoutTouchingTheTarget)
{
    TempDir temp;
    const QString target = temp.writeFile(QStringLiteral("t/f.txt"), "old");
    EXPECT_EQ(copyFileReplacing(native(temp.filePath(QStringLiteral("gone"))), native(target), {}), ENOENT);
    EXPECT_EQ(readWholeFile(target), QByteArray("old"));

    const QString source = temp.writeFile(QStringLiteral("s/f.txt"), "new");
    EXPECT_EQ(copyFileReplacing(native(source), native(temp.filePath(QStringLiteral("no/such/f.txt"))), {}), ENOENT);
}

TEST(FileCopy, CopiesAcrossFileSystems)
{
    // /dev/shm is another file system than the temporary folder: copy_file_range refuses, the fallback copies.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        GTEST_SKIP() << "no /dev/shm";
    TempDir temp;
    QTemporaryDir other(QStringLiteral("/dev/shm/quillstow-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString source = temp.writeFile(QStringLiteral("f.bin"), filled(5 << 20, 'z'));
    setMtime(source, 1'500'000'000, 42);
    const QString target = other.filePath(QStringLiteral("f.bin"));
    ASSERT_EQ(copyFileReplacing(native(source), native(target), {}), 0);
    EXPECT_EQ(readWholeFile(target), readWholeFile(source));
    EXPECT_EQ(modificationTime(target).tv_nsec, 42);
}

TEST(FileCopy, LeftoverNamesAreThoseACopyMadeInThatVeryFolder)
{
    const std::string made = copyTemporaryName(4242);
    EXPECT_TRUE(isCopyLeftoverName(made, 4242)) << made;
    // The same name in another folder is a user's file (a backup of a backup holding a leftover).
    EXPECT_FALSE(isCopyLeftoverName(made, 4243)) << made;
    std::string otherCheck = made;
    otherCheck[otherCheck.size() - std::string(".partial").size() - 1] ^= 1;
    for (const std::string &name :
         {otherCheck, std::string(".quillstow-copy-Ab12Cd34.partial"), made.substr(1), made + "1", made.substr(0, 20)})
        EXPECT_FALSE(isCopyLeftoverName(name, 4242)) << name;
}

TEST(FileCopy, ReadBackComparesWhatTheDiskHoldsWithWhatWasWritten)
{
    TempDir temp;
    // Holes in the middle and at the end read back as the zeros the copy took them for.
    const QString sparse = temp.writeFile(QStringLiteral("s/sparse.bin"), "head");
    {
        const int fd = ::open(native(sparse).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "middle", 6, 3 << 20), 6);
        ASSERT_EQ(::ftruncate(fd, 5 << 20), 0);
        ::close(fd);
    }
    const QString plain = temp.writeFile(QStringLiteral("s/plain.txt"), filled(300 * 1024, 'p'));
    const QString folderPath = temp.makeDir(QStringLiteral("t"));
    const CopyWriteFn corrupting = [](int fd, const void *data, std::size_t size, off_t offset) {
        QByteArray bytes(static_cast<const char *>(data), static_cast<qsizetype>(size));
        bytes[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 0x40);
        return ::pwrite(fd, bytes.constData(), size, offset);
    };
    struct Case
    {
        const char *what;
        QString source;
        CopyChecks checks;
        bool earlierCopy;
        int result;
    };
    const Case cases[] = {
        {"sparse, read back", sparse, {.readBack = true, .write = {}}, true, 0},
        {"plain, read back", plain, {.readBack = true, .write = {}}, false, 0},
        {"corrupted, read back, replacing", plain, {.readBack = true, .write = corrupting}, true, CopyReadBackDiffers},
        {"corrupted, read back, new", sparse, {.readBack = true, .write = corrupting}, false, CopyReadBackDiffers},
        {"corrupted, not read back", plain, {.readBack = false, .write = corrupting}, false, 0},
    };
    for (const Case &c : cases) {
        const QString target = folderPath + QStringLiteral("/copy");
        QFile::remove(target);
        if (c.earlierCopy)
            temp.writeFile(QStringLiteral("t/copy"), "earlier");
        CopySource source;
        ASSERT_EQ(source.open(native(c.source)), 0);
        const FolderHandle folder(::open(native(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_EQ(copyFileInto(source, folder, "copy", {}, nullptr, true, nullptr, &c.checks), c.result) << c.what;
        if (c.result == 0 && c.checks.write) {
            EXPECT_NE(readWholeFile(target), readWholeFile(c.source)) << c.what; // what read-back is there for
        } else if (c.result == 0) {
            EXPECT_EQ(readWholeFile(target), readWholeFile(c.source)) << c.what;
        } else {
            EXPECT_EQ(folderContents(folderPath), c.earlierCopy ? QStringList{QStringLiteral("copy")} : QStringList{})
                << c.what;
            if (c.earlierCopy) {
                EXPECT_EQ(readWholeFile(target), QByteArray("earlier")) << c.what;
            }
        }
    }
}
