// What a tree may hold that a run must handle with care: a link planted where the item folder belongs or
// where the backup should have a folder, a file named like a copy's leftover, folders deeper than a path can
// reach, and pipes, sockets and devices.

#include "engine/BuildFileList.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    // QFile::encodeName turns the path into the local file name bytes that the POSIX calls below
    // expect.
    return QFile::encodeName(path);
}


ino_t inodeOf(const QString &path)
{
    // If stat fails, the zeroed struct makes this return inode 0 rather than garbage.
    struct stat st = {};
    ::stat(native(path).constData(), &st);
    return st.st_ino;
}

} // namespace

class HostileTreeTest : public EngineTest
{
protected:
    void SetUp() override { settings.options.showactions = true; }
};

TEST_F(HostileTreeTest, ALinkPlantedAtTheItemFolderFailsTheItemAndTouchesNothing)
{
    // Another user of a shared target points the item folder's name at the user's documents.
    const QString documents = temp.makeDir(QStringLiteral("documents"));
    temp.writeFile(QStringLiteral("documents/letter.txt"), "precious");
    temp.writeFile(QStringLiteral("documents/notes.txt"), "mine");
    temp.writeFile(QStringLiteral("source/notes.txt"), "from the source");
    // The item folder's name becomes a link to documents. Following it with synchronisation on
    // would delete letter.txt, which is not in the source, and overwrite notes.txt.
    makeLink(documents, itemFolder());
    settings.options.synchronize = true;
    settings.options.maxdeletepercent = 0; // as a cron job allowing mass deletion runs

    EXPECT_FALSE(backup());
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("The backup folder ") + itemFolder() +
                                      QStringLiteral(" is a link, not a folder. Skipping.")))
        << log.messages.join(u'\n').toStdString();
    // No "Generating" line means the link was caught before any list was built. Both documents
    // files keep their bytes, and the link itself is left in place.
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Generating")).isEmpty());
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("documents/letter.txt"))), QByteArray("precious"));
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("documents/notes.txt"))), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(itemFolder()).isSymLink());
}

TEST_F(HostileTreeTest, TheBackupsListingNeverEntersALinkAtItsOwnName)
{
    temp.writeFile(QStringLiteral("elsewhere/file.txt"), "f");
    makeLink(temp.filePath(QStringLiteral("elsewhere")), temp.filePath(QStringLiteral("item")));
    FileList list;
    // With followRootLink off, a root that is a link is not entered. The list stays empty and is
    // flagged as an unreadable root, so a caller can tell this apart from an empty folder.
    buildFileList(list, temp.filePath(QStringLiteral("item")),
                  ListingOptions{.followLinks = false, .followRootLink = false});
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.rootUnreadable());
    // A folder the user named may be reached through a link.
    buildFileList(list, temp.filePath(QStringLiteral("item")), ListingOptions{.followLinks = false});
    EXPECT_EQ(list.count(), 1);
}

TEST_F(HostileTreeTest, ALinkInTheBackupWhereTheSourceHasAFolderIsNamed)
{
    const QString outside = temp.makeDir(QStringLiteral("outside"));
    temp.writeFile(QStringLiteral("source/d/one.txt"), "1");
    temp.writeFile(QStringLiteral("source/d/deeper/two.txt"), "2");
    temp.writeFile(QStringLiteral("source/other.txt"), "o");
    QDir().mkpath(itemFolder());
    // The backup has a link to outside where the source has folder d. Writing one.txt or
    // deeper/two.txt through it would put files in outside.
    makeLink(outside, targetFile(QStringLiteral("d")));
    settings.options.synchronize = false;
    // The loop runs twice to show that the second run still sees the link and does not replace it.
    // Each run logs one line for d, not a failed copy per file below it, while other.txt is still
    // backed up and outside stays empty.
    settings.options.skipexceptions = true;
    for (int run = 0; run < 2; ++run) {
        log.messages.clear();
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..") + targetFile(QStringLiteral("d"))),
                  QStringList{QStringLiteral("..") + targetFile(QStringLiteral("d")) +
                              QStringLiteral(" in the backup is a link, not a folder")})
            << log.messages.join(u'\n').toStdString();
        EXPECT_TRUE(messagesStartingWith(QStringLiteral("..failed to copy")).isEmpty())
            << log.messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("other.txt"))), QByteArray("o"));
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(HostileTreeTest, AUserFileNamedLikeACopyLeftoverIsBackedUpOnceAndKept)
{
    // A backup of a backup: the source holds what a killed copy left in the source's own folder, and a
    // name in the pattern of older versions.
    const QString madeHere = QString::fromStdString(copyTemporaryName(inodeOf(m_source)));
    temp.writeFile(QStringLiteral("source/") + madeHere, "left by another backup");
    temp.writeFile(QStringLiteral("source/.quillstow-copy-Ab12Cd34.partial"), "a user's file");
    settings.options.synchronize = true;
    for (int run = 0; run < 3; ++run) {
        log.messages.clear();
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        // Only the first of the three runs copies, one "..copying" line per file. Later runs copy
        // nothing, and synchronisation must not remove either file as a leftover.
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..copying")).size(), run == 0 ? 2 : 0) << run;
        EXPECT_EQ(readWholeFile(targetFile(madeHere)), QByteArray("left by another backup"));
        EXPECT_EQ(readWholeFile(targetFile(QStringLiteral(".quillstow-copy-Ab12Cd34.partial"))),
                  QByteArray("a user's file"));
    }
}

TEST_F(HostileTreeTest, AnEmptyFolderDeeperThanAPathCanReachFailsTheItem)
{
    // Listed through open folders, but no path to it fits the system's limit.
    const std::string name(200, 'd');
    // Each folder is made and opened relative to the previous one's descriptor. Every call then
    // passes only one 200-byte name, which lets the tree grow deeper than any full path could
    // reach.
    int fd = ::open(native(m_source).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int depth = 0;
    // Each level adds 201 bytes. If PATH_MAX is 4096, the loop runs while (depth+1)*201 < 4496, so
    // it stops at depth 22, and 22*201 = 4422 bytes lie below m_source, past the limit.
    for (; (depth + 1) * (name.size() + 1) < PATH_MAX + 2 * name.size(); ++depth) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ::close(fd);
    QString deepest = m_source;
    for (int i = 0; i < depth; ++i)
        deepest += u'/' + QString::fromStdString(name);

    // The same failure is expected with and without the preview, so both ways the tree is listed
    // must name the deepest folder with the ENAMETOOLONG message.
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "with the preview" : "without the preview");
        settings.options.showchanged = preview;
        log.messages.clear();
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..cannot read folder ") + deepest + QStringLiteral(": ") +
                                          qt_error_string(ENAMETOOLONG)))
            << log.messages.join(u'\n').toStdString();
    }
}

TEST_F(HostileTreeTest, PipesSocketsAndDevicesAreNamedInTheLogAndLeftOut)
{
    temp.writeFile(QStringLiteral("source/file.txt"), "f");
    ASSERT_EQ(::mkfifo(native(sourceFile(QStringLiteral("pipe"))).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = native(sourceFile(QStringLiteral("socket")));
    // The strict comparison leaves room in sun_path for a terminating zero, which the zeroed
    // address supplies after the memcpy.
    ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<std::size_t>(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(sock);
    // mknod of a character device usually fails without root. The device is then just not checked,
    // while the pipe and socket are always checked.
    const bool device = ::mknod(native(sourceFile(QStringLiteral("null"))).constData(), S_IFCHR | 0600,
                                makedev(1, 3)) == 0; // needs root

    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..skipped named pipe ") + sourceFile(QStringLiteral("pipe")) +
                                      QStringLiteral(": not a file or folder")))
        << log.messages.join(u'\n').toStdString();
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..skipped socket ") + sourceFile(QStringLiteral("socket")) +
                                      QStringLiteral(": not a file or folder")));
    if (device) {
        EXPECT_TRUE(log.messages.contains(QStringLiteral("..skipped device ") + sourceFile(QStringLiteral("null")) +
                                          QStringLiteral(": not a file or folder")));
    }
    // Hidden and system entries are listed too, so no pipe, socket or device may turn up in the
    // backup in any form. The run must still end without failure.
    EXPECT_EQ(QDir(itemFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("file.txt")});
}
