// The copy of one file: through a temporary file renamed over an earlier copy, at its name when new.

#include "engine/AttributeCopier.h"
#include "engine/FileCopy.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns a QString path into the local file name bytes that the POSIX calls below take.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Counts hidden and system entries too, but not "." and "..". A temporary file left behind by a
// copy therefore shows up in the list.
QStringList folderContents(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The stat result is not checked. On failure st stays zeroed, so both times read as 0 and the
// expectations fail rather than read stray values.
struct timespec modificationTime(const QString &path)
{
    struct stat st = {};
    ::stat(native(path).constData(), &st);
    return st.st_mtim;
}

} // namespace

// The source is 3 MiB plus three bytes, 3145731 in all. Every progress report must carry that
// total and a written count larger than the one before. The last report must reach the total. Mode
// 0750 and the nanosecond part of the time must reach the copy as well.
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
    // Only the copy's own name may remain in the folder, with no temporary file beside it.
    EXPECT_EQ(folderContents(temp.filePath(QStringLiteral("t"))), QStringList{QStringLiteral("data.bin")});
}

// Each target is made read-only (0444) before the copy, once under a plain name and once under a
// dot name. The copy must still replace it. An empty progress function is accepted.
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

// The 24 MiB source makes the copy report more than once. The callback agrees on the first report
// (1 < 2) and refuses on the second (2 < 2). The result is then ECANCELED, with exactly two
// reports, so no report follows the refusal.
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
    // The cancelled copy leaves no temporary file next to the old target.
    EXPECT_EQ(folderContents(temp.filePath(QStringLiteral("t"))), QStringList{QStringLiteral("big.bin")});
}

// A copy of a file that did not exist before is refused at its first report. It must leave the
// target folder completely empty.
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

// A missing source gives ENOENT and leaves an existing target as it was. A missing target folder
// gives ENOENT too.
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
    // The template's XXXXXX is replaced by a unique name, and QTemporaryDir removes the folder
    // when it goes out of scope.
    QTemporaryDir other(QStringLiteral("/dev/shm/quillstow-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString source = temp.writeFile(QStringLiteral("f.bin"), filled(5 << 20, 'z'));
    setMtime(source, 1'500'000'000, 42);
    const QString target = other.filePath(QStringLiteral("f.bin"));
    ASSERT_EQ(copyFileReplacing(native(source), native(target), {}), 0);
    EXPECT_EQ(readWholeFile(target), readWholeFile(source));
    // The nanosecond part of the time must survive the fallback path as well.
    EXPECT_EQ(modificationTime(target).tv_nsec, 42);
}

// copyTemporaryName makes a name from a number. isCopyLeftoverName accepts that name only together
// with the same number.
TEST(FileCopy, LeftoverNamesAreThoseACopyMadeInThatVeryFolder)
{
    const std::string made = copyTemporaryName(4242);
    EXPECT_TRUE(isCopyLeftoverName(made, 4242)) << made;
    // The same name in another folder is a user's file (a backup of a backup holding a leftover).
    EXPECT_FALSE(isCopyLeftoverName(made, 4243)) << made;
    std::string otherCheck = made;
    // Flips the low bit of the character just before ".partial". The test expects this one-bit
    // change to be rejected.
    otherCheck[otherCheck.size() - std::string(".partial").size() - 1] ^= 1;
    // Also rejected: a fixed-pattern name, the name without its first character, the name with an
    // extra character, and the name cut to 20 characters.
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
        // These steps build a sparse file. "head" sits at offset 0 and "middle" at 3 MiB, and the
        // file is extended to 5 MiB. This leaves one hole between the two pieces of data and
        // another at the end.
        const int fd = ::open(native(sparse).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "middle", 6, 3 << 20), 6);
        ASSERT_EQ(::ftruncate(fd, 5 << 20), 0);
        ::close(fd);
    }
    const QString plain = temp.writeFile(QStringLiteral("s/plain.txt"), filled(300 * 1024, 'p'));
    const QString folderPath = temp.makeDir(QStringLiteral("t"));
    // Stands in for the copy's write call. It flips bit 0x40 of the last byte of every chunk, so
    // the disk ends up holding something other than what the copy meant to write.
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
    // With read-back, corruption is caught as CopyReadBackDiffers, both for a new copy and over an
    // earlier one. Without read-back, the corrupted copy still reports 0.
    const Case cases[] = {
        {"sparse, read back", sparse, {.readBack = true, .write = {}}, true, 0},
        {"plain, read back", plain, {.readBack = true, .write = {}}, false, 0},
        {"corrupted, read back, replacing", plain, {.readBack = true, .write = corrupting}, true, CopyReadBackDiffers},
        {"corrupted, read back, new", sparse, {.readBack = true, .write = corrupting}, false, CopyReadBackDiffers},
        {"corrupted, not read back", plain, {.readBack = false, .write = corrupting}, false, 0},
    };
    for (const Case &c : cases) {
        const QString target = folderPath + QStringLiteral("/copy");
        // Each case starts either with no file at the copy's name or with one holding "earlier".
        QFile::remove(target);
        if (c.earlierCopy)
            temp.writeFile(QStringLiteral("t/copy"), "earlier");
        CopySource source;
        ASSERT_EQ(source.open(native(c.source)), 0);
        // The folder is opened as a directory descriptor. copyFileInto then places the copy by the
        // name "copy" inside it.
        const FolderHandle folder(::open(native(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Passes true for the caller knowing of an earlier copy, also in the cases that have none.
        EXPECT_EQ(copyFileInto(source, folder, "copy", {}, nullptr, true, nullptr, &c.checks), c.result) << c.what;
        // Shows that the corruption really reaches the disk when nothing reads it back.
        if (c.result == 0 && c.checks.write) {
            EXPECT_NE(readWholeFile(target), readWholeFile(c.source)) << c.what; // what read-back is there for
        } else if (c.result == 0) {
            EXPECT_EQ(readWholeFile(target), readWholeFile(c.source)) << c.what;
        } else {
            // A failed read-back leaves the earlier copy whole, or nothing at all when there was
            // none.
            EXPECT_EQ(folderContents(folderPath), c.earlierCopy ? QStringList{QStringLiteral("copy")} : QStringList{})
                << c.what;
            if (c.earlierCopy) {
                EXPECT_EQ(readWholeFile(target), QByteArray("earlier")) << c.what;
            }
        }
    }
}

TEST(FileCopy, ANewFileIsWrittenAtItsNameAndOneThatFailsLeavesNothingThere)
{
    TempDir temp;
    const QString sourcePath = temp.writeFile(QStringLiteral("s/data.txt"), filled(40'000, 'n'));
    ::chmod(native(sourcePath).constData(), 0640);
    setMtime(sourcePath, 1'600'000'000, 5);
    const QString folderPath = temp.makeDir(QStringLiteral("t"));
    const QString target = folderPath + QStringLiteral("/copy");

    // What stood at the copy's name while its data was written.
    struct Seen
    {
        bool exists = false;
        QByteArray content;
        unsigned mode = 0;
        std::int64_t mtime = 0;
    };
    enum class Fault
    {
        None,
        DiskFull,
        SourceChanged,
        Cancelled,
    };
    struct Case
    {
        const char *what;
        bool earlierCopy;
        bool listed; // the caller knows of the earlier copy
        Fault fault;
    };
    // The last two cases put a file at the name that the caller does not know of (listed is
    // false). It must stay whole just like a known earlier copy.
    const Case cases[] = {
        {"new", false, false, Fault::None},
        {"new, disk full", false, false, Fault::DiskFull},
        {"new, source changed", false, false, Fault::SourceChanged},
        {"new, cancelled", false, false, Fault::Cancelled},
        {"replacing", true, true, Fault::None},
        {"replacing, disk full", true, true, Fault::DiskFull},
        {"name taken since the listing", true, false, Fault::None},
        {"name taken since the listing, disk full", true, false, Fault::DiskFull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder and the source are rebuilt for every case, because the SourceChanged case
        // overwrites the source during its copy.
        QDir(folderPath).removeRecursively();
        temp.makeDir(QStringLiteral("t"));
        if (c.earlierCopy)
            temp.writeFile(QStringLiteral("t/copy"), "earlier");
        temp.writeFile(QStringLiteral("s/data.txt"), filled(40'000, 'n'));
        setMtime(sourcePath, 1'600'000'000, 5);

        std::optional<Seen> seen;
        // On the first call, the hook records the target's state. In the SourceChanged case it
        // rewrites the source during the copy. DiskFull fails every write past offset 0 with
        // ENOSPC, so the first chunk lands before the failure. Each call writes only half of what
        // it is given, for example 20,000 of 40,000 bytes. The copy must therefore handle short
        // writes, and max with 1 keeps a one-byte chunk moving.
        const CopyChecks checks{.readBack = false, .write = [&](int fd, const void *data, std::size_t size, off_t offset) {
                                    if (!seen) {
                                        struct stat st;
                                        seen.emplace();
                                        seen->exists = ::stat(native(target).constData(), &st) == 0;
                                        seen->content = readWholeFile(target);
                                        seen->mode = st.st_mode & 07777;
                                        seen->mtime = st.st_mtim.tv_sec;
                                    }
                                    if (c.fault == Fault::SourceChanged)
                                        temp.writeFile(QStringLiteral("s/data.txt"), "changed meanwhile");
                                    if (c.fault == Fault::DiskFull && offset > 0) {
                                        errno = ENOSPC;
                                        return ssize_t(-1);
                                    }
                                    // Half of the data per call, so that a failing disk fails with part written.
                                    return ::pwrite(fd, data, std::max<std::size_t>(1, size / 2), offset);
                                }};
        // Only the Cancelled case refuses, at the first progress report.
        const CopyProgressFn progress = [&](std::int64_t, std::int64_t) { return c.fault != Fault::Cancelled; };
        CopySource source;
        ASSERT_EQ(source.open(native(sourcePath)), 0);
        const FolderHandle folder(::open(native(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int result = copyFileInto(source, folder, "copy", progress, nullptr, c.listed, nullptr, &checks);

        // The hook ran in every case, the cancelled one included, so data was being written before
        // any outcome was decided.
        ASSERT_TRUE(seen.has_value());
        if (c.earlierCopy) {
            // The earlier copy stays whole at its name until the new one is complete.
            EXPECT_EQ(seen->content, QByteArray("earlier"));
        } else {
            // Written at its name, private and with a time other than the source's until it is complete.
            EXPECT_TRUE(seen->exists);
            // A new file being written carries mode 0600 and a time other than the source's. A
            // half-written copy therefore never shows the source's time.
            EXPECT_EQ(seen->mode, 0600u);
            EXPECT_NE(seen->mtime, 1'600'000'000);
        }
        // Maps each fault to the result the copy must return.
        const int expected = c.fault == Fault::None            ? 0
                             : c.fault == Fault::DiskFull      ? ENOSPC
                             : c.fault == Fault::SourceChanged ? SourceChangedWhileCopied
                                                               : ECANCELED;
        EXPECT_EQ(result, expected);
        // On success, the copy must carry the source's content, mode 0640 and time to the
        // nanosecond, with no other entry left. On failure, an earlier copy stays as it was, or
        // the folder is left empty.
        if (result == 0) {
            EXPECT_EQ(readWholeFile(target), filled(40'000, 'n'));
            EXPECT_EQ(fileMode(target), 0640u);
            EXPECT_EQ(modificationTime(target).tv_sec, 1'600'000'000);
            EXPECT_EQ(modificationTime(target).tv_nsec, 5);
            EXPECT_EQ(folderContents(folderPath), QStringList{QStringLiteral("copy")});
        } else if (c.earlierCopy) {
            EXPECT_EQ(readWholeFile(target), QByteArray("earlier"));
            EXPECT_EQ(folderContents(folderPath), QStringList{QStringLiteral("copy")});
        } else {
            EXPECT_TRUE(folderContents(folderPath).isEmpty());
        }
    }
}

TEST(FileCopy, ANewFileGetsItsSourcesOwnerAndModeWhateverItsFolderGives)
{
    TempDir temp;
    const QString plain = temp.makeDir(QStringLiteral("t/plain"));
    const QString inherits = temp.makeDir(QStringLiteral("t/inherits"));
    const QString sourcePath = temp.writeFile(QStringLiteral("s/f.txt"), "content");
    setMtime(sourcePath, 1'500'000'000, 77);
    // Only root can give the folder another group. With the set-group-ID bit in 02775, new entries
    // there take OtherGroup unless the copy sets the group itself.
    if (::geteuid() == 0) {
        // A folder whose new entries take its group rather than the maker's.
        ASSERT_EQ(::chown(native(inherits).constData(), 0, OtherGroup), 0);
        ASSERT_EQ(::chmod(native(inherits).constData(), 02775), 0);
    }
    struct Case
    {
        uid_t user;
        gid_t group;
        mode_t mode;
    };
    // Combinations of owner, group and mode, checked in a plain folder and in the group-inheriting
    // one.
    const Case cases[] = {{0, 0, 0644}, {OtherUser, OtherGroup, 0640}, {0, OtherGroup, 0600}, {OtherUser, 0, 0777}};
    // AttributeCopier is built with or without keeping owners. Each copy in both folders must get
    // the source's mode and time.
    const auto copyAll = [&](bool keepOwners) {
        AttributeCopier attributes(keepOwners);
        for (const QString &folderPath : {plain, inherits}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(folderPath.toStdString() + " " + std::to_string(c.user) + ":" + std::to_string(c.group));
                QFile::remove(folderPath + QStringLiteral("/f.txt"));
                if (keepOwners) {
                    ASSERT_EQ(::chown(native(sourcePath).constData(), c.user, c.group), 0);
                }
                ASSERT_EQ(::chmod(native(sourcePath).constData(), c.mode), 0);
                CopySource source;
                ASSERT_EQ(source.open(native(sourcePath)), 0);
                const FolderHandle folder(::open(native(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                ASSERT_EQ(copyFileInto(source, folder, "f.txt", {}, nullptr, false, &attributes), 0);
                const QString copy = folderPath + QStringLiteral("/f.txt");
                struct stat st = {};
                ASSERT_EQ(::stat(native(copy).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, c.mode);
                EXPECT_EQ(st.st_mtim.tv_sec, 1'500'000'000);
                EXPECT_EQ(st.st_mtim.tv_nsec, 77);
                // Without owners to keep, the copy belongs to the user running it.
                EXPECT_EQ(st.st_uid, keepOwners ? c.user : ::geteuid());
                if (keepOwners) {
                    EXPECT_EQ(st.st_gid, c.group);
                }
            }
        }
    };
    // Only root can change owners, so the run that keeps owners needs root.
    if (::geteuid() == 0)
        copyAll(true);
    // Without owners to keep, the copy is the user's own, and its mode is still the source's.
    runUnprivileged(temp.path(), [&] { copyAll(false); });
}
