/*
 * Tests UpdateClient against a local UpdateServer with scripted replies. A RecordingHost collects
 * the client's log lines, progress values and captions, and a FakeClock makes every time prefix
 * read 12:00:00. Each test scripts replies per command and argument, then calls retrieveBuild,
 * retrieveDate, retrieveList or downloadFile. It checks the result, the host's records, the
 * requests the server saw and the files left in a temporary folder. The cases cover status lines,
 * malformed numbers, list parsing, size limits, timeouts, where a file lands and how refused or
 * broken downloads leave the folder.
 */
#include "update/UpdateClient.h"

#include "QtPrinters.h"
#include "RecordingHost.h"
#include "platform/FileRoutines.h"
#include "platform/FileStream.h"
#include "support/TempDir.h"
#include "support/UpdateServer.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

namespace {

// Short enough that a silent or stalled server fails in well under a second.
constexpr int ShortReadTimeoutMs = 300;

class UpdateClientTest : public ::testing::Test
{
protected:
    UpdateClientTest()
    {
        client.setServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("QuillstowUpdate"));
        // Both read-timeout values are ShortReadTimeoutMs.
        client.setDeadlines({5000, ShortReadTimeoutMs, ShortReadTimeoutMs, 64 * 1024});
    }

    // A path inside the temporary folder. With no argument it ends in a slash and serves as a
    // folder target for downloadFile.
    QString target(const QString &relative = QString()) const { return dir.path() + u'/' + relative; }

    UpdateServer server;
    RecordingHost host;
    FakeClock clock;
    // Declared after host and clock, since it is built from references to them and members are
    // initialised in declaration order.
    UpdateClient client{host, clock, QLocale::c()};
    TempDir dir;
};

// Everything in a folder, hidden names too.
QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included so that dot-prefixed part files show up. The list is
    // sorted by name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A 50 MB file whose bytes differ from block to block.
QByteArray largeContent()
{
    // Byte i is (i·7 + i/4096) mod 256, so each 4096-byte block is shifted by one from the block
    // before it. A block written at the wrong offset therefore changes the content.
    QByteArray content(50 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return content;
}

} // namespace

TEST_F(UpdateClientTest, EveryStatusWithAndWithoutMessages)
{
    struct Case
    {
        QByteArray reply; // the whole reply; the server closes after it
        bool accepted;
        QString logText;
    };
    // Only YES with a number is accepted. A lowercase yes is an unknown response, and an empty
    // reply counts as the server closing the connection.
    const Case cases[] = {
        {"YES\r\n7\r\n", true, QString()},
        {"HDR\r\n", false, QStringLiteral("Header check failed")},
        {"ERR\r\n", false, QStringLiteral("Error occured while checking update")},
        {"FNF\r\n", false, QStringLiteral("File was not found on server")},
        {"UCM\r\n", false, QStringLiteral("Unknown command reply from server")},
        {"yes\r\n7\r\n", false, QStringLiteral("Unknown response from server")},
        {"", false, QStringLiteral("No response from server: Connection closed by the update server.")},
    };
    for (const Case &c : cases) {
        for (const bool quiet : {false, true}) {
            server.setReply("GETBUILD", {}, {c.reply, {}, -1, false});
            host.lines.clear();
            int build = -1;
            EXPECT_EQ(client.retrieveBuild(QStringLiteral("setup.exe"), build, quiet), c.accepted)
                << c.reply.constData() << " quiet " << quiet;
            EXPECT_EQ(build, c.accepted ? 7 : -1);
            // A quiet call logs nothing, and an accepted build logs nothing in either mode.
            const QStringList expected = quiet || c.logText.isEmpty() ? QStringList() : QStringList{c.logText};
            EXPECT_EQ(host.texts(), expected) << c.reply.constData() << " quiet " << quiet;
        }
    }
    const auto requests = server.requests();
    // All 7 × 2 = 14 calls reached the server, each carrying the configured header, the command
    // and the file name as its argument.
    ASSERT_EQ(requests.size(), std::size(cases) * 2);
    EXPECT_EQ(requests[0].header, QByteArray("QuillstowUpdate"));
    EXPECT_EQ(requests[0].command, QByteArray("GETBUILD"));
    EXPECT_EQ(requests[0].argument, QByteArray("setup.exe"));
    EXPECT_FALSE(client.downloading());
}

TEST_F(UpdateClientTest, LogLinesCarryTheTimeOfDay)
{
    // The first call, with every flag on, gets the fake clock's time prefix and also sets the
    // caption. The second, with every flag off, is logged exactly as given.
    client.addToUpdateLog(QStringLiteral("hello"), true, true, true, true);
    client.addToUpdateLog(QStringLiteral("plain"), false, false, false, false);
    EXPECT_EQ(host.lines, (QStringList{QStringLiteral("12:00:00> hello"), QStringLiteral("plain")}));
    EXPECT_EQ(host.caption, QStringLiteral("hello"));
}

// A build or date line is a number or a malformed reply: read as 0, junk would say "no update" for a
// server that never said so, and read up to a NUL, "9\0..." would say 9.
TEST_F(UpdateClientTest, BuildAndDateLines)
{
    struct Case
    {
        QByteArray line;
        int number; // -1: malformed
    };
    // Only plain decimal digits within int range are accepted, with blanks around them allowed. A
    // sign, an inner blank, a trailing letter, an embedded NUL, an escape sequence or 2147483648
    // (one past the largest int) makes the line malformed.
    const Case cases[] = {
        {"1234", 1234},
        {" 77\t", 77}, // blanks around the digits
        {"0", 0},
        {"2147483647", 2147483647},
        {QByteArray("9\0junk", 6), -1},
        {QByteArray("9\0", 2), -1},
        {"12a", -1},
        {"", -1},
        {"-5", -1},
        {"+5", -1},
        {"1 2", -1},
        {"2147483648", -1},
        {"5\x1b[2J", -1},
    };
    for (const Case &c : cases) {
        for (const QByteArray &command : {QByteArray("GETBUILD"), QByteArray("GETDATE")}) {
            // The line is percent-encoded in the trace so that its NUL and escape bytes stay
            // readable.
            SCOPED_TRACE((command + ' ' + c.line.toPercentEncoding()).toStdString());
            server.setReply(command, {}, UpdateServer::Reply::lines({"YES", c.line}));
            host.lines.clear();
            int number = -1;
            const bool read = command == "GETBUILD" ? client.retrieveBuild(QStringLiteral("setup.exe"), number, false)
                                                    : client.retrieveDate(QStringLiteral("setup.exe"), number, false);
            EXPECT_EQ(read, c.number >= 0);
            // On a malformed line the number stays -1.
            EXPECT_EQ(number, c.number);
            if (c.number >= 0) {
                EXPECT_TRUE(host.lines.isEmpty()) << host.lines.join(u'\n').toStdString();
                continue;
            }
            const QString what = command == "GETBUILD" ? QStringLiteral("build number") : QStringLiteral("date");
            ASSERT_EQ(host.texts().size(), 1);
            EXPECT_TRUE(host.texts()[0].startsWith(QStringLiteral("Malformed %1 from server: \"").arg(what)))
                << host.texts()[0].toStdString();
        }
    }
    // The line is quoted as the log shows it: its NUL and escape visible, a long one cut.
    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", QByteArray("9\0\x1b[2J", 6)}));
    host.lines.clear();
    int build = -1;
    EXPECT_FALSE(client.retrieveBuild(QStringLiteral("setup.exe"), build, false));
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Malformed build number from server: \"9\\x00\\x1b[2J\".")});
    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", QByteArray(5000, '7') + 'x'}));
    host.lines.clear();
    EXPECT_FALSE(client.retrieveBuild(QStringLiteral("setup.exe"), build, false));
    // The 5001-byte line is cut to its first 40 characters, followed by an ellipsis.
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Malformed build number from server: \"") + QString(40, u'7') +
                                        QChar(0x2026) + QStringLiteral("\".")});
    // Quiet: the same refusal without a word.
    host.lines.clear();
    EXPECT_FALSE(client.retrieveBuild(QStringLiteral("setup.exe"), build, true));
    EXPECT_TRUE(host.lines.isEmpty());
    EXPECT_EQ(build, -1);
}

TEST_F(UpdateClientTest, EmptyHostFailsAtOnceWithoutTheNetwork)
{
    // An empty host with a valid port: both calls fail before any connection is made.
    client.setServer(QString(), 4995, QStringLiteral("QuillstowUpdate"));
    int build = 0;
    EXPECT_FALSE(client.retrieveBuild(QStringLiteral("setup.exe"), build, false));
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Failed to connect: No update server is set.")});
    QString local;
    EXPECT_FALSE(client.downloadFile(QStringLiteral("a.txt"), target(), local, true, false, 0));
    // The quiet download adds no line of its own: the one line is still retrieveBuild's.
    EXPECT_EQ(host.lines.size(), 1);
}

TEST_F(UpdateClientTest, ListsPerMaskWithTheirNamesFiltered)
{
    // Replies are keyed by the mask. The first reply lists three names but only two match *.exe,
    // without regard to case. The second keeps only x.txt against *.TXT, and the logged counts are
    // those of the kept names.
    server.setReply("GETLIST", "*.exe", UpdateServer::Reply::lines({"YES", "3", "a.exe", "notes.txt", "B.EXE"}));
    server.setReply("GETLIST", "sub/*.TXT", UpdateServer::Reply::lines({"YES", "2", "x.txt", "y.bin"}));
    QStringList list{QStringLiteral("old")};
    EXPECT_TRUE(client.retrieveList(QStringLiteral("*.exe;sub/*.TXT;"), list, u';', false));
    // Emptied at every accepted mask: the names of the last one, matched by its file-name part.
    EXPECT_EQ(list, QStringList{QStringLiteral("x.txt")});
    EXPECT_EQ(host.texts(), (QStringList{QStringLiteral("File list request sent (*.exe)."),
                                         QStringLiteral("List of files received (2)."),
                                         QStringLiteral("File list request sent (sub/*.TXT)."),
                                         QStringLiteral("List of files received (1).")}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].argument, QByteArray("sub/*.TXT"));

    // A mask that no separator follows sends nothing.
    host.lines.clear();
    // Without a trailing separator, the single mask is never sent and the call fails with no log
    // line. The connection count stays at the two from the earlier call.
    EXPECT_FALSE(client.retrieveList(QStringLiteral("*.exe"), list, u';', false));
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(host.lines.isEmpty());
}

TEST_F(UpdateClientTest, ListCountsAndEarlyEnds)
{
    struct Case
    {
        std::vector<QByteArray> reply;
        QStringList expected;
    };
    const Case cases[] = {
        {{"YES", "0", "first.txt", "second.txt"}, {QStringLiteral("first.txt")}}, // a count of 0 still reads one
        {{"YES", "5", "a.txt", "", "b.txt"}, {QStringLiteral("a.txt")}},          // an empty line ends the list
        {{"YES", "2", "a.txt", "b.txt", "c.txt"}, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
        {{"YES", "3", "a.txt"}, {QStringLiteral("a.txt")}}, // the server closes early
    };
    for (const Case &c : cases) {
        server.setReply("GETLIST", {}, UpdateServer::Reply::lines(c.reply));
        QStringList list;
        // One mask, | as the separator, and quiet mode; every case returns true.
        EXPECT_TRUE(client.retrieveList(QStringLiteral("*.txt|"), list, u'|', true));
        EXPECT_EQ(list, c.expected);
    }
    EXPECT_TRUE(host.lines.isEmpty());
}

TEST_F(UpdateClientTest, RefusedListKeepsAnEarlierResult)
{
    server.setReply("GETLIST", "*.a", UpdateServer::Reply::lines({"YES", "1", "x.a"}));
    server.setReply("GETLIST", "*.b", UpdateServer::Reply::lines({"FNF"}));
    QStringList list;
    // The second mask's FNF is logged, but the call still succeeds with the first mask's names.
    EXPECT_TRUE(client.retrieveList(QStringLiteral("*.a;*.b;"), list, u';', false));
    EXPECT_EQ(list, QStringList{QStringLiteral("x.a")});
    // mid(2) skips the two lines from the first mask.
    EXPECT_EQ(host.texts().mid(2), (QStringList{QStringLiteral("File list request sent (*.b)."),
                                                QStringLiteral("File was not found on server"),
                                                QStringLiteral("Failed to retrieve files listing.")}));
    // When no mask is accepted, the call fails.
    EXPECT_FALSE(client.retrieveList(QStringLiteral("*.b;"), list, u';', true));
}

TEST_F(UpdateClientTest, DownloadsEmptyAndLargeFilesExactly)
{
    server.setReply("GETFILE", "empty.txt", UpdateServer::Reply::file(QByteArray()));
    QString local;
    EXPECT_TRUE(client.downloadFile(QStringLiteral("empty.txt"), target(), local, false, false, 0));
    // With an empty relative part, target() ends in a slash and the file lands directly in it
    // under its own name.
    EXPECT_EQ(local, target(QStringLiteral("empty.txt")));
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_EQ(QFileInfo(local).size(), 0);
    EXPECT_EQ(host.texts(), (QStringList{QStringLiteral("Downloading empty.txt.."),
                                         QStringLiteral("empty.txt completed (") + sizeToText(0) + u')'}));

    const QByteArray content = largeContent();
    server.setReply("GETFILE", "big.bin", UpdateServer::Reply::file(content));
    host.lines.clear();
    host.progressEvents = 0;
    // Checks from inside every progress report that downloading() is true while the bytes arrive.
    bool downloadingMeanwhile = true;
    host.whileProgressing = [&] { downloadingMeanwhile = downloadingMeanwhile && client.downloading(); };
    EXPECT_TRUE(client.downloadFile(QStringLiteral("big.bin"), target(), local, false, false, 0));
    EXPECT_TRUE(downloadingMeanwhile);
    EXPECT_TRUE(readWholeFile(local) == content);
    // The 50 MB body gives more than ten progress reports. The last one is at the full size, and a
    // caption shows the full size of the full size.
    EXPECT_GT(host.progressEvents, 10);
    EXPECT_EQ(host.maximum, content.size());
    EXPECT_EQ(host.position, content.size());
    EXPECT_TRUE(
        host.captions.contains(sizeToText(content.size()) + QStringLiteral(" of ") + sizeToText(content.size())));
    EXPECT_EQ(host.texts().last(), QStringLiteral("big.bin completed (") + sizeToText(content.size()) + u')');
    EXPECT_FALSE(client.downloading());
}

TEST_F(UpdateClientTest, RefusedDownloadsAndBadSizeLines)
{
    struct Case
    {
        std::vector<QByteArray> reply;
        QStringList withMessages;
    };
    // A non-YES status logs its reason and then a download failure. A missing, empty, negative or
    // non-numeric size logs only the size failure.
    const Case cases[] = {
        {{"FNF"}, {QStringLiteral("File was not found on server"), QStringLiteral("Failed to download f.bin")}},
        {{"YES", "ERR"}, {QStringLiteral("Failed to read f.bin filesize")}},
        {{"YES", ""}, {QStringLiteral("Failed to read f.bin filesize")}},
        {{"YES"}, {QStringLiteral("Failed to read f.bin filesize")}}, // closed before the size
        {{"YES", "-5"}, {QStringLiteral("Failed to read f.bin filesize")}},
        {{"YES", "12 bytes"}, {QStringLiteral("Failed to read f.bin filesize")}},
    };
    for (const Case &c : cases) {
        for (const bool quiet : {false, true}) {
            server.setReply("GETFILE", {}, UpdateServer::Reply::lines(c.reply));
            host.lines.clear();
            QString local;
            EXPECT_FALSE(client.downloadFile(QStringLiteral("sub/f.bin"), target(), local, quiet, false, 0));
            EXPECT_EQ(host.texts(), quiet ? QStringList() : c.withMessages) << c.reply[0].constData();
            // local still names the place where the file would have landed, though nothing is
            // created there.
            EXPECT_EQ(local, target(QStringLiteral("sub/f.bin")));
            EXPECT_FALSE(QFileInfo::exists(local));
            EXPECT_FALSE(client.downloading());
        }
    }
}

TEST_F(UpdateClientTest, ConnectionLostMidFileRemovesThePartialFile)
{
    const QString earlier = dir.writeFile(QStringLiteral("setup.exe"), "earlier");
    // Announces 1000000 bytes but sends only 300000 before closing.
    UpdateServer::Reply cut = UpdateServer::Reply::file(QByteArray(1000000, 'c'));
    cut.bodyBytesToSend = 300000;
    server.setReply("GETFILE", {}, cut);
    QString local;
    QString exception;
    EXPECT_FALSE(client.downloadFile(QStringLiteral("setup.exe"), target(), local, false, false, 0, &exception));
    // The lost connection reaches the caller through the exception text; the log shows only the
    // start of the download.
    EXPECT_EQ(exception, QStringLiteral("Connection closed by the update server."));
    EXPECT_FALSE(client.downloading());
    // local names the earlier file, which keeps its content, and no part file is left beside it.
    EXPECT_EQ(local, earlier);
    EXPECT_EQ(readWholeFile(earlier), QByteArray("earlier"));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("setup.exe")});
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Downloading setup.exe..")});

    // The next request works on a connection of its own.
    server.setReply("GETFILE", {}, UpdateServer::Reply::file("whole"));
    EXPECT_TRUE(client.downloadFile(QStringLiteral("setup.exe"), target(), local, true, false, 0, &exception));
    EXPECT_TRUE(exception.isEmpty());
    EXPECT_EQ(readWholeFile(local), QByteArray("whole"));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("setup.exe")});
}

TEST_F(UpdateClientTest, MoreBytesThanAnnouncedIsAnError)
{
    const QString earlier = dir.writeFile(QStringLiteral("f.bin"), "earlier");
    UpdateServer::Reply longer = UpdateServer::Reply::lines({"YES", "10"});
    // Announces 10 bytes and sends 18. The extra bytes fail the download with no exception text,
    // leave the earlier file as it was and leave no part file behind.
    longer.body = "0123456789and more";
    server.setReply("GETFILE", {}, longer);
    for (const bool quiet : {false, true}) {
        host.lines.clear();
        QString local;
        QString exception;
        EXPECT_FALSE(client.downloadFile(QStringLiteral("f.bin"), target(), local, quiet, false, 0, &exception));
        EXPECT_TRUE(exception.isEmpty());
        const QStringList expected = {QStringLiteral("Downloading f.bin.."), QStringLiteral("Error downloading f.bin")};
        EXPECT_EQ(host.texts(), quiet ? QStringList() : expected);
        EXPECT_EQ(readWholeFile(earlier), QByteArray("earlier"));
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("f.bin")});
    }
}

// A hostile server announces more than the disk holds or than any installer is: refused before a byte is
// written, with a line in the log even for a quiet download.
TEST_F(UpdateClientTest, SizesAboveTheLimitOrTheFreeSpaceAreRefusedBeforeWriting)
{
    // Announces 10^15 bytes, far above the limit of 2147483648 bytes that applies when no options
    // are given. The 100000 bytes that follow must never be written.
    UpdateServer::Reply endless = UpdateServer::Reply::lines({"YES", "1000000000000000"});
    endless.body = QByteArray(100000, 'e');
    server.setReply("GETFILE", "huge.bin", endless);
    server.setReply("GETFILE", "sub/huge.bin", endless);
    const QString earlier = dir.writeFile(QStringLiteral("huge.bin"), "earlier");
    for (const bool quiet : {false, true}) {
        host.lines.clear();
        QString local;
        QString exception;
        EXPECT_FALSE(client.downloadFile(QStringLiteral("huge.bin"), target(), local, quiet, false, 0, &exception));
        EXPECT_TRUE(exception.isEmpty());
        EXPECT_EQ(host.texts(),
                  QStringList{QStringLiteral("Refused to download huge.bin: 1000000000000000 bytes are more than the "
                                             "limit of 2147483648 bytes.")});
        EXPECT_EQ(readWholeFile(earlier), QByteArray("earlier"));
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("huge.bin")});
        // Refused before any progress report.
        EXPECT_EQ(host.progressEvents, 0);
    }
    // Nothing is created for it either: not even its folder.
    host.lines.clear();
    QString local;
    EXPECT_FALSE(client.downloadFile(QStringLiteral("sub/huge.bin"), target(), local, true, false, 0));
    EXPECT_EQ(host.texts().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("sub"))));

    // The limit is the caller's: up to it a file is taken, one byte more is refused.
    server.setReply("GETFILE", "ten.bin", UpdateServer::Reply::file("0123456789"));
    // The first DownloadOptions value is the size limit: the 10-byte file passes with a limit of
    // 10 and is refused with a limit of 9.
    EXPECT_TRUE(client.downloadFile(QStringLiteral("ten.bin"), target(), local, true, false, 0, nullptr, {10}));
    host.lines.clear();
    EXPECT_FALSE(client.downloadFile(QStringLiteral("ten.bin"), target(), local, true, false, 0, nullptr, {9}));
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Refused to download ten.bin: 10 bytes are more than the "
                                                       "limit of 9 bytes.")});

    // Within any limit but above the free space of the folder it would land in.
    const qint64 free = freeSpaceFor(dir.path());
    ASSERT_GT(free, 0);
    // Twice the folder's free space, so the size passes the unlimited limit but not the free-space
    // check.
    const QByteArray tooMuch = QByteArray::number(free * 2);
    server.setReply("GETFILE", "disk.bin", UpdateServer::Reply::lines({"YES", tooMuch}));
    host.lines.clear();
    const DownloadOptions unlimited{std::numeric_limits<qint64>::max()};
    EXPECT_FALSE(client.downloadFile(QStringLiteral("disk.bin"), target(), local, true, false, 0, nullptr, unlimited));
    ASSERT_EQ(host.texts().size(), 1);
    EXPECT_TRUE(host.texts()[0].startsWith(QStringLiteral("Refused to download disk.bin: ") + tooMuch +
                                           QStringLiteral(" bytes do not fit in the free space of ") + dir.path() +
                                           QStringLiteral(" (")))
        << qPrintable(host.texts()[0]);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("disk.bin"))));
}

// While it arrives, a download is a private file under a temporary name; the name is only taken when
// the whole file is there.
TEST_F(UpdateClientTest, TheFileArrivesUnderAPrivateTemporaryName)
{
    const QByteArray content(3000000, 'p');
    server.setReply("GETFILE", {}, UpdateServer::Reply::file(content));
    QStringList seen;
    QList<uint> modes;
    // On every progress report, records each name in the folder and its permission bits. lstat is
    // used so that a symbolic link is not followed.
    host.whileProgressing = [&] {
        for (const QString &name : entriesOf(dir.path())) {
            seen.append(name);
            struct stat st;
            if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0)
                modes.append(st.st_mode & 07777);
        }
    };
    QString local;
    ASSERT_TRUE(client.downloadFile(QStringLiteral("p.bin"), target(), local, true, false, 0));
    ASSERT_FALSE(seen.isEmpty());
    seen.removeDuplicates();
    ASSERT_EQ(seen.size(), 1) << qPrintable(seen.join(u' '));
    // The part file is hidden, starts with the target's name and ends in .part.
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral(".p.bin.")) && seen[0].endsWith(QStringLiteral(".part")))
        << qPrintable(seen[0]);
    // Every entry seen while the file was arriving had mode 0600.
    for (const uint mode : modes)
        EXPECT_EQ(mode, 0600u);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("p.bin")});
    EXPECT_TRUE(readWholeFile(local) == content);
}

TEST_F(UpdateClientTest, APortOutsideTheRangeIsAnErrorNotAnotherPort)
{
    // Narrowed to 16 bits, each of these would reach the test server or port 0.
    for (const qint64 port : {qint64(server.port()) + 65536, qint64(server.port()) - 65536, qint64(0), qint64(65536),
                              qint64(server.port()) + (qint64(1) << 32)}) {
        client.setServer(QStringLiteral("127.0.0.1"), port, QStringLiteral("QuillstowUpdate"));
        host.lines.clear();
        int build = 0;
        EXPECT_FALSE(client.retrieveBuild(QStringLiteral("setup.exe"), build, false)) << port;
        EXPECT_EQ(host.texts(), (QStringList{QStringLiteral("Port %1 is not between 1 and 65535.").arg(port),
                                             QStringLiteral("Failed to connect.")}));
        QString local;
        EXPECT_FALSE(client.downloadFile(QStringLiteral("a.txt"), target(), local, true, false, 0));
    }
    // No out-of-range port reached the test server.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(UpdateClientTest, SilentServerTimesOut)
{
    server.setReply("GETFILE", "nothing", UpdateServer::Reply::silence());
    UpdateServer::Reply stalls = UpdateServer::Reply::silence();
    stalls.head = "YES\r\n100\r\n";
    stalls.body = "only a part";
    server.setReply("GETFILE", "stalls", stalls);

    QString local;
    QString exception;
    // A server that never answers fails with a logged read timeout and no exception text.
    EXPECT_FALSE(client.downloadFile(QStringLiteral("nothing"), target(), local, false, false, 0, &exception));
    EXPECT_TRUE(exception.isEmpty());
    EXPECT_EQ(host.texts(), (QStringList{QStringLiteral("No response from server: Read timed out."),
                                         QStringLiteral("Failed to download nothing")}));

    // A server that stops in the middle of the body reports the timeout through the exception text
    // instead.
    EXPECT_FALSE(client.downloadFile(QStringLiteral("stalls"), target(), local, false, false, 0, &exception));
    EXPECT_EQ(exception, QStringLiteral("Read timed out."));
    // The folder is empty: the stalled part file was removed, and no earlier file existed.
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
    EXPECT_FALSE(client.downloading());
}

TEST_F(UpdateClientTest, WhereTheFileLands)
{
    server.setReply("GETFILE", {}, UpdateServer::Reply::file("data"));
    const QString app = dir.makeDir(QStringLiteral("data/app"));
    struct Case
    {
        QString filename;
        QString toPath;
        bool doNotCombine;
        QString expected;
    };
    // With doNotCombine only the name part is kept. Otherwise the folder part is added below
    // ToPath, with backslashes read as separators.
    const Case cases[] = {
        {QStringLiteral("sub/setup.exe"), target(QStringLiteral("data")), true,
         target(QStringLiteral("data/setup.exe"))},
        {QStringLiteral("sub/setup.exe"), target(QStringLiteral("data")), false,
         target(QStringLiteral("data/sub/setup.exe"))},
        {QStringLiteral("sub\\deeper\\notes.txt"), target(QStringLiteral("data")), false,
         target(QStringLiteral("data/sub/deeper/notes.txt"))},
        // The overlap is only looked for below the length of the name: a long folder keeps its "app" twice.
        {QStringLiteral("app/x.txt"), app, false, app + QStringLiteral("/app/x.txt")},
        // A ToPath that ends in "/" gets no second delimiter.
        {QStringLiteral("y.txt"), app + u'/', false, app + QStringLiteral("/y.txt")},
    };
    for (const Case &c : cases) {
        QString local;
        EXPECT_TRUE(client.downloadFile(c.filename, c.toPath, local, true, c.doNotCombine, 0))
            << qPrintable(c.filename);
        EXPECT_EQ(local, c.expected);
        EXPECT_EQ(readWholeFile(c.expected), QByteArray("data"));
    }
    // The request still carries the name as configured.
    EXPECT_EQ(server.requests()[0].argument, QByteArray("sub/setup.exe"));
    EXPECT_EQ(server.requests()[2].argument, QByteArray("sub\\deeper\\notes.txt"));

    // A short folder that the name begins with is shared.
    const QString previous = QDir::currentPath();
    // Moves into data so that the relative ToPath app/ can be joined with a name that begins with
    // app/.
    ASSERT_TRUE(QDir::setCurrent(target(QStringLiteral("data"))));
    QString local;
    const bool joined = client.downloadFile(QStringLiteral("app/z.txt"), QStringLiteral("app/"), local, true, false, 0);
    // Restored before any check, so the process's current folder is the same for later tests.
    QDir::setCurrent(previous);
    EXPECT_TRUE(joined);
    // local stays relative, with the shared app/ kept once, and the file lands in data/app.
    EXPECT_EQ(local, QStringLiteral("app/z.txt"));
    EXPECT_EQ(readWholeFile(app + QStringLiteral("/z.txt")), QByteArray("data"));
}

TEST_F(UpdateClientTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    server.setReply("GETFILE", {}, UpdateServer::Reply::file("evil"));
    const QString inner = dir.makeDir(QStringLiteral("inner"));
    struct Case
    {
        QString name;
        bool doNotCombine;
    };
    // Parent steps with either separator, absolute Unix paths, drive paths and names with no file
    // part are all refused before connecting, and local stays empty.
    const Case cases[] = {
        {QStringLiteral("../evil.sh"), false},
        {QStringLiteral("sub/../../evil.sh"), false},
        {QStringLiteral("sub\\..\\..\\evil.sh"), false},
        {QStringLiteral("/tmp/evil.sh"), false},
        {QStringLiteral("C:\\evil.sh"), false},
        {QStringLiteral("sub/"), true},
        {QStringLiteral("sub/.."), true},
        {QStringLiteral(".."), false},
    };
    for (const Case &c : cases) {
        host.lines.clear();
        QString local;
        EXPECT_FALSE(client.downloadFile(c.name, inner, local, false, c.doNotCombine, 0)) << qPrintable(c.name);
        EXPECT_TRUE(local.isEmpty());
        // Shown as every outside name is: a backslash doubled, so that it never reads as an escape.
        EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Invalid file name ") +
                                            QString(c.name).replace(u'\\', QStringLiteral("\\\\"))});
    }
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("evil.sh"))));

    // Placed under its name part only, a folder part cannot lead anywhere: the server gets the name as set.
    QString local;
    EXPECT_TRUE(client.downloadFile(QStringLiteral("../evil.sh"), inner, local, true, true, 0));
    EXPECT_EQ(local, inner + QStringLiteral("/evil.sh"));
    EXPECT_EQ(server.requests().back().argument, QByteArray("../evil.sh"));
}

TEST_F(UpdateClientTest, LocalFailures)
{
    server.setReply("GETFILE", {}, UpdateServer::Reply::file("content"));
    QString local;
    // An empty ToPath is refused at once, with a message about the request data.
    EXPECT_FALSE(client.downloadFile(QStringLiteral("a.txt"), QString(), local, false, false, 0));
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Insufficient request data")});

    // A file where the folder should be: the folder cannot be created, and that is logged even when quiet.
    host.lines.clear();
    dir.writeFile(QStringLiteral("blocker"), "x");
    EXPECT_FALSE(
        client.downloadFile(QStringLiteral("sub/a.txt"), target(QStringLiteral("blocker")), local, true, false, 0));
    EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Cannot create target folder ") +
                                        target(QStringLiteral("blocker/sub")) + u'.'});

    // A folder where the file should be: the file cannot take its place, reported as an exception, and
    // the folder and the temporary file are gone.
    host.lines.clear();
    // A folder with a file inside it takes the target's name; the folder and the file must both
    // survive.
    const QString blocked = dir.makeDir(QStringLiteral("room/taken.txt"));
    dir.writeFile(QStringLiteral("room/taken.txt/inside"), "kept");
    QString exception;
    EXPECT_FALSE(client.downloadFile(QStringLiteral("taken.txt"), target(QStringLiteral("room")), local, true, false, 0,
                                     &exception));
    EXPECT_TRUE(exception.contains(blocked)) << qPrintable(exception);
    EXPECT_EQ(readWholeFile(blocked + QStringLiteral("/inside")), QByteArray("kept"));
    EXPECT_EQ(entriesOf(target(QStringLiteral("room"))), QStringList{QStringLiteral("taken.txt")});
    EXPECT_FALSE(client.downloading());

    // A file in use by another stream is replaced in one step: its holder goes on reading its own content.
    const QString held = target(QStringLiteral("held.txt"));
    // Created with exclusive sharing and kept open for read and write during the download.
    FileStream holder(held, FileModeCreate | FileModeShareExclusive | FileModeOpenReadWrite, 0, 0);
    holder.write("mine");
    EXPECT_TRUE(client.downloadFile(QStringLiteral("held.txt"), dir.path(), local, true, false, 0, &exception));
    EXPECT_EQ(readWholeFile(held), QByteArray("content"));
    holder.seek(0);
    EXPECT_EQ(holder.readAll(), QByteArray("mine"));
}

TEST_F(UpdateClientTest, NewDateIsSetOnTheDownloadedFile)
{
    server.setReply("GETFILE", {}, UpdateServer::Reply::file("dated"));
    const double day = 45000.5; // 13 March 2023, 12:00 local time
    QString local;
    EXPECT_TRUE(client.downloadFile(QStringLiteral("dated.txt"), dir.path(), local, true, false, day));
    // The time stamp, in the same day-number form, must match to within one second, which is
    // 1/86400 of a day.
    EXPECT_NEAR(fileTimeStamp(local), day, 1.0 / 86400);
}
