// Verification of backups by content: a corrupted copy whose size and time still match is found and,
// with repair, copied again; what cannot be read or compared never passes for a match; the backup folder
// is read as a run reads it, never through a link. And the SHA-256 that the comparison rests on.

#include "engine/BackupVerifier.h"
#include "engine/Sha256.h"
#include "settings/ItemFolders.h"

#include "EngineTestSupport.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct FileTime
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};

FileTime fileTime(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Changes one byte of the file in place and puts its last-write time back: size and time say nothing.
void flipByteKeepingTime(const QString &path, qint64 offset)
{
    const FileTime before = fileTime(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_TRUE(file.putChar(static_cast<char>(byte ^ 0x20)));
    file.close();
    setMtime(path, before.seconds, before.nanoseconds);
}

QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

QString hex(const std::optional<Sha256::Digest> &digest)
{
    if (!digest)
        return QStringLiteral("(none)");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest->data()), static_cast<qsizetype>(digest->size())).toHex());
}

} // namespace

class BackupVerifierTest : public EngineTest
{
protected:
    void SetUp() override
    {
        temp.writeFile(QStringLiteral("source/a.txt"), "alpha");
        temp.writeFile(QStringLiteral("source/sub/big.bin"), patterned(3 * 1024 * 1024 + 17));
        temp.writeFile(QStringLiteral("source/sub/deeper/c.txt"), "gamma");
        backUpOnce();
    }

    void backUpOnce()
    {
        ASSERT_TRUE(backup());
        ASSERT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        log.messages.clear();
    }

    QString differsLine(const QString &relative) const
    {
        return QStringLiteral("..content differs from the source: ") + targetFile(relative);
    }
    std::string messages() const { return log.messages.join(u'\n').toStdString(); }
    QString attic() const { return atticFolderOf(m_source, m_target, settings.options.dontcreatedir); }

    BackupVerifier verifier{settings, state, host, activityLog, clock};
};

TEST_F(BackupVerifierTest, FindsAByteFlippedWithSizeAndTimeKeptAndRepairMendsIt)
{
    const QString big = QStringLiteral("sub/big.bin");
    flipByteKeepingTime(targetFile(big), 2 * 1024 * 1024 + 5);
    const QByteArray corrupted = contentOf(targetFile(big));

    // Without repair nothing is written.
    EXPECT_FALSE(verifier.verifyItem(0, false));
    EXPECT_EQ(messagesStartingWith(QStringLiteral("..content differs")), QStringList{differsLine(big)}) << messages();
    EXPECT_EQ(verifier.counts().compared, 3);
    EXPECT_EQ(verifier.counts().differing, 1);
    EXPECT_EQ(verifier.counts().unreadable, 0);
    EXPECT_EQ(contentOf(targetFile(big)), corrupted);

    // Repair copies the file again as a run copies: content, time, mode, and its folder's time.
    QFile::setPermissions(sourceFile(big), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const FileTime folderTime = fileTime(sourceFile(QStringLiteral("sub")));
    log.messages.clear();
    EXPECT_FALSE(verifier.verifyItem(0, true)); // something differed, repaired or not
    EXPECT_TRUE(log.messages.contains(differsLine(big))) << messages();
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..1/1 files copied again"))) << messages();
    EXPECT_EQ(verifier.counts().copiedAgain, 1);
    EXPECT_EQ(contentOf(targetFile(big)), contentOf(sourceFile(big)));
    EXPECT_EQ(fileMode(targetFile(big)), 0640u);
    EXPECT_EQ(fileTime(targetFile(big)).nanoseconds, fileTime(sourceFile(big)).nanoseconds);
    EXPECT_EQ(fileTime(targetFile(QStringLiteral("sub"))).seconds, folderTime.seconds);
    EXPECT_EQ(fileTime(targetFile(QStringLiteral("sub"))).nanoseconds, folderTime.nanoseconds);
    EXPECT_EQ(filesBelow(itemFolder()),
              (QStringList{QStringLiteral("a.txt"), big, QStringLiteral("sub/deeper/c.txt")}));
    // The copy it replaced went into the attic, as a run's would: the source may have been the damaged side.
    EXPECT_EQ(filesBelow(attic()), QStringList{QStringLiteral("2026-01-01 120000/") + big});
    EXPECT_EQ(contentOf(attic() + QStringLiteral("/2026-01-01 120000/") + big), corrupted);

    log.messages.clear();
    EXPECT_TRUE(verifier.verifyItem(0, false)) << messages();
    EXPECT_EQ(verifier.counts().compared, 3);
    EXPECT_EQ(verifier.counts().differing, 0);
}

TEST_F(BackupVerifierTest, ComparesOnlyPairsOfEqualSizeAndTime)
{
    // A source changed since the backup, and one the backup lacks: the next run copies them; not a fault.
    temp.writeFile(QStringLiteral("source/a.txt"), "alpha, longer now");
    temp.writeFile(QStringLiteral("source/new.txt"), "new");
    EXPECT_TRUE(verifier.verifyItem(0, true)) << messages();
    EXPECT_EQ(verifier.counts().compared, 2);
    EXPECT_EQ(verifier.counts().notCompared, 2);
    EXPECT_EQ(verifier.counts().copiedAgain, 0);
    EXPECT_EQ(contentOf(targetFile(QStringLiteral("a.txt"))), "alpha");
    EXPECT_FALSE(QFileInfo::exists(targetFile(QStringLiteral("new.txt"))));
}

TEST_F(BackupVerifierTest, UnreadableFilesAreFailuresNeverMatches)
{
    runUnprivileged(temp.path(), [&] {
        for (const QString &path :
             {targetFile(QStringLiteral("a.txt")), sourceFile(QStringLiteral("sub/deeper/c.txt"))})
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
        EXPECT_FALSE(verifier.verifyItem(0, true));
        QStringList lines = messagesStartingWith(QStringLiteral("..cannot verify "));
        QStringList expected{QStringLiteral("..cannot verify ") + targetFile(QStringLiteral("a.txt")) +
                                 QStringLiteral(": ") + qt_error_string(EACCES),
                             QStringLiteral("..cannot verify ") + sourceFile(QStringLiteral("sub/deeper/c.txt")) +
                                 QStringLiteral(": ") + qt_error_string(EACCES)};
        lines.sort();
        expected.sort();
        EXPECT_EQ(lines, expected) << messages();
        EXPECT_EQ(verifier.counts().compared, 1);
        EXPECT_EQ(verifier.counts().unreadable, 2);
        EXPECT_EQ(verifier.counts().copiedAgain, 0);
    });
}

TEST_F(BackupVerifierTest, NeverFollowsALinkInTheBackup)
{
    // Outside the backup, a file that holds what the source holds, at the source's time, behind a link
    // where the backup's copy was: no copy of the source, so neither compared nor written through.
    const QString outside = writeAt(temp.filePath(QStringLiteral("outside/a.txt")), "alpha");
    const FileTime sourceTime = fileTime(sourceFile(QStringLiteral("a.txt")));
    setMtime(outside, sourceTime.seconds, sourceTime.nanoseconds);
    QFile::remove(targetFile(QStringLiteral("a.txt")));
    makeLink(outside, targetFile(QStringLiteral("a.txt")));
    flipByteKeepingTime(sourceFile(QStringLiteral("a.txt")), 0);
    EXPECT_TRUE(verifier.verifyItem(0, true)) << messages();
    EXPECT_EQ(verifier.counts().compared, 2);
    EXPECT_EQ(verifier.counts().notCompared, 1);
    EXPECT_EQ(contentOf(outside), "alpha");

    // A link standing for the item's own folder is refused, as a run refuses it.
    const QString moved = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().rename(itemFolder(), moved));
    makeLink(moved, itemFolder());
    log.messages.clear();
    EXPECT_FALSE(verifier.verifyItem(0, true));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("The backup folder ") + itemFolder() +
                                      QStringLiteral(" is a link, not a folder. Skipping.")))
        << messages();
    EXPECT_EQ(verifier.counts().compared, 0);
}

TEST_F(BackupVerifierTest, VerifiesTheTargetItselfWithDontCreateDir)
{
    settings.options.dontcreatedir = true;
    backUpOnce();
    const QString copy = m_target + QStringLiteral("/sub/deeper/c.txt");
    flipByteKeepingTime(copy, 1);
    clock.advanceDays(1); // the repair's attic run is not the backup's
    EXPECT_FALSE(verifier.verifyItem(0, true));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..content differs from the source: ") + copy)) << messages();
    EXPECT_EQ(contentOf(copy), "gamma");
    EXPECT_EQ(contentOf(attic() + QStringLiteral("/2026-01-02 120000/sub/deeper/c.txt")), "gAmma");

    // The attic inside the target is no part of the backup: a source entry of its name is neither compared
    // with it nor copied into it.
    const QString kept = attic() + QStringLiteral("/note.txt");
    writeAt(kept, "abd");
    const QString namesake = writeAt(sourceFile(InnerAtticName + QStringLiteral("/note.txt")), "abc");
    const FileTime keptTime = fileTime(kept);
    setMtime(namesake, keptTime.seconds, keptTime.nanoseconds);
    log.messages.clear();
    EXPECT_TRUE(verifier.verifyItem(0, true)) << messages();
    EXPECT_EQ(verifier.counts().compared, 3);
    EXPECT_EQ(contentOf(kept), "abd");
}

TEST(Sha256, KnownDigestsZerosAndFiles)
{
    Sha256 abc;
    abc.add("abc", 3);
    EXPECT_EQ(hex(abc.finish()), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    // Zeros added as a count hash as zeros added as bytes, across the internal block size.
    const QByteArray zeros(200'000, '\0');
    Sha256 asBytes;
    asBytes.add("x", 1);
    asBytes.add(zeros.constData(), static_cast<std::size_t>(zeros.size()));
    Sha256 asCount;
    asCount.add("x", 1);
    asCount.addZeros(zeros.size());
    EXPECT_EQ(hex(asBytes.finish()), hex(asCount.finish()));

    TempDir temp;
    const QByteArray content = patterned(2 * 1024 * 1024 + 3);
    const QString path = temp.writeFile(QStringLiteral("f"), content);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Sha256 fromFile;
    EXPECT_EQ(fromFile.addFile(fd), 0);
    EXPECT_EQ(fromFile.size(), content.size());
    Sha256 fromMemory;
    fromMemory.add(content.constData(), static_cast<std::size_t>(content.size()));
    EXPECT_EQ(hex(fromFile.finish()), hex(fromMemory.finish()));
    Sha256 cancelled;
    EXPECT_EQ(cancelled.addFile(fd, [](std::int64_t) { return false; }), ECANCELED);
    ::close(fd);
}
