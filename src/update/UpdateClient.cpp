/*
 * Talks to the update server over a line protocol and downloads its files. Each request opens its
 * own connection, sends the header name, a command and an argument as three lines, expects "YES"
 * followed by the reply's data, and then disconnects. downloadFile first maps the server's name to
 * a local path that stays inside the target folder. receiveFile then checks the announced size
 * against the limit and the free space, writes to a temporary file beside the target, and moves it
 * into place only when exactly that many bytes arrived. Progress and messages go to the
 * UpdateHost, which also gets the chance to process events.
 */
#include "update/UpdateClient.h"

#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "platform/FileStream.h"
#include "platform/VisibleText.h"
#include "update/DownloadPlacement.h"
#include "update/UpdateHost.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

// Turns a status other than YES into a log message; any code not listed gets the generic message.
QString statusText(const QString &status)
{
    if (status == u"HDR")
        return QStringLiteral("Header check failed");
    if (status == u"ERR")
        return QStringLiteral("Error occured while checking update");
    if (status == u"FNF")
        return QStringLiteral("File was not found on server");
    if (status == u"UCM")
        return QStringLiteral("Unknown command reply from server");
    return QStringLiteral("Unknown response from server");
}

// Anything that does not parse, or parses outside the int range, gives 0.
int lineToInt(const QString &line)
{
    std::int64_t value = 0;
    if (!textToInt64(line.trimmed(), value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

// A build or day number: decimal digits with blanks around them allowed, nothing else, that fit an int.
bool countFromLine(const QString &line, int &value)
{
    const QString digits = line.trimmed();
    // Only digits pass, so "-5", "+5" and "12a" are refused; " 42 " gives 42, and 3000000000 is
    // refused as above INT_MAX.
    const bool onlyDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                             [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    std::int64_t parsed = 0;
    if (!onlyDigits || !textToInt64(digits, parsed) || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// A reason as the end of a sentence.
QString sentenceEnd(const QString &reason)
{
    // This keeps a reason that already ends with a period from getting a second one.
    return reason.endsWith(u'.') ? reason : reason + u'.';
}

// How much of a malformed reply line a log line quotes.
constexpr qsizetype QuotedReplyLength = 40;

} // namespace

UpdateClient::UpdateClient(UpdateHost &host, const Clock &clock, const QLocale &locale)
    : m_host(host), m_clock(clock), m_locale(locale)
{
}

void UpdateClient::setServer(const QString &host, qint64 port, const QString &headerName)
{
    fupdatehost = host;
    fupdateport = port;
    fheadername = headerName;
}

void UpdateClient::addToUpdateLog(const QString &AText, bool AAddDatetime, bool AScrolltoBottom,
                                  bool AAllowProcessMessages, bool AUpdateCaption)
{
    // Names of the server's files and of the update settings go into these lines.
    const QString text = visibleText(AText);
    // The prefix is the clock's current time as timeToText formats it for the client's locale.
    const QString line = AAddDatetime ? timeToText(m_clock.nowDays(), m_locale) + QStringLiteral("> ") + text : text;
    m_host.addUpdateLogLine(line, AScrolltoBottom);
    if (AUpdateCaption)
        m_host.setUpdateProgressCaption(text);
    if (AAllowProcessMessages)
        m_host.processEvents();
}

void UpdateClient::log(const QString &text)
{
    addToUpdateLog(text, true, true, true, true);
}

bool UpdateClient::connectToUpdateServer(bool quiet)
{
    // An open connection is reused as it is; the quiet flag only silences the log.
    if (m_connection.isConnected()) {
        if (!quiet)
            log(QStringLiteral("Already connected."));
        return true;
    }
    // Checked before the narrowing to quint16 below, where 70000 would otherwise become 4464 and
    // reach another port.
    if (fupdateport < 1 || fupdateport > 65535) {
        if (!quiet) {
            log(QStringLiteral("Port %1 is not between 1 and 65535.").arg(fupdateport));
            log(QStringLiteral("Failed to connect."));
        }
        return false;
    }
    QString error;
    if (!m_connection.connectTo(fupdatehost, static_cast<quint16>(fupdateport), error)) {
        if (quiet)
            return false;
        // Without a host, the error is logged on its own, since there is no host or port to name.
        if (fupdatehost.isEmpty())
            log(QStringLiteral("Failed to connect: ") + sentenceEnd(error));
        else
            log(QStringLiteral("Failed to connect to %1 port %2: %3")
                    .arg(fupdatehost, QString::number(fupdateport), sentenceEnd(error)));
        return false;
    }
    return true;
}

QString UpdateClient::serverText() const
{
    // An IPv6 address holds colons of its own: in brackets, as a URL writes it.
    const bool bareIPv6 = fupdatehost.contains(u':') && !fupdatehost.startsWith(u'[');
    // With the default port, "::1" becomes "[::1]:4995"; a name without a colon, or an address
    // already in brackets, is used as it is.
    return (bareIPv6 ? u'[' + fupdatehost + u']' : fupdatehost) + u':' + QString::number(fupdateport);
}

bool UpdateClient::disConnect()
{
    m_connection.disconnect();
    return true;
}

bool UpdateClient::yesResponse(const QString &s, bool NoComments)
{
    // Only the exact text YES counts as success; the flag decides whether the reason is logged.
    if (s == u"YES")
        return true;
    if (!NoComments)
        log(statusText(s));
    return false;
}

bool UpdateClient::readStatus(bool NoComments)
{
    const QString status = m_connection.readLine();
    // A read error means no line arrived, and in that case the status is not interpreted at all.
    if (!m_connection.readError().isEmpty()) {
        if (!NoComments)
            log(QStringLiteral("No response from server: ") + m_connection.readError());
        return false;
    }
    return yesResponse(status, NoComments);
}

bool UpdateClient::readCount(const QString &what, int &value, bool NoMessages)
{
    const QString line = m_connection.readLine();
    if (!m_connection.readError().isEmpty()) {
        if (!NoMessages)
            log(QStringLiteral("No %1 from server: %2").arg(what, m_connection.readError()));
        return false;
    }
    if (!countFromLine(line, value)) {
        // Quoted as the log shows it: a NUL, an escape sequence or a line break is made visible there.
        const QString quoted = line.size() > QuotedReplyLength ? line.left(QuotedReplyLength) + QChar(0x2026) : line;
        if (!NoMessages)
            log(QStringLiteral("Malformed %1 from server: \"%2\".").arg(what, quoted));
        return false;
    }
    return true;
}

void UpdateClient::sendRequest(const QString &command, const QString &argument)
{
    // A line that does not go out shows as a missing status line: no response.
    for (const QString &line : {fheadername, command, argument}) {
        // The first write that fails stops the request, so no later line follows a missing one.
        if (!m_connection.writeLine(line))
            return;
    }
}

bool UpdateClient::retrieveBuild(const QString &Filename, int &ABuild, bool NoMessages)
{
    if (!connectToUpdateServer(NoMessages))
        return false;
    sendRequest(QStringLiteral("GETBUILD"), Filename);
    // The build line is read only after a YES status, and the connection is closed whatever the
    // outcome, so each call starts a new one.
    const bool result = readStatus(NoMessages) && readCount(QStringLiteral("build number"), ABuild, NoMessages);
    disConnect();
    return result;
}

bool UpdateClient::retrieveDate(const QString &AFilename, int &ADate, bool NoMessage)
{
    if (!connectToUpdateServer(NoMessage))
        return false;
    sendRequest(QStringLiteral("GETDATE"), AFilename);
    // This is the same exchange as retrieveBuild, using GETDATE, and the reply is a day number.
    const bool result = readStatus(NoMessage) && readCount(QStringLiteral("date"), ADate, NoMessage);
    disConnect();
    return result;
}

bool UpdateClient::retrieveList(const QString &AFileMask, QStringList &AList, QChar ASeparator, bool NoMessages)
{
    QStringList masks;
    // Each mask in the list gets its own connection and request.
    splitText(AFileMask, masks, ASeparator);
    bool result = false;
    for (const QString &mask : std::as_const(masks)) {
        // A connect failure ends the whole call, which returns true if an earlier mask already
        // succeeded.
        if (!connectToUpdateServer(NoMessages))
            return result;
        sendRequest(QStringLiteral("GETLIST"), mask);
        if (!NoMessages)
            log(QStringLiteral("File list request sent (") + mask + QStringLiteral(")."));
        if (!readStatus(NoMessages)) {
            if (!NoMessages)
                log(QStringLiteral("Failed to retrieve files listing."));
            disConnect();
            continue;
        }
        // The list is cleared for each mask that gets a YES, so after several masks it holds the
        // names of the last such mask.
        AList.clear();
        // A count line that does not parse gives 0, but the loop below still reads one name,
        // because it checks the count only after each line.
        const int expected = lineToInt(m_connection.readLine());
        const QString namePattern = fileNamePart(mask);
        int received = 0;
        do {
            const QString name = m_connection.readLine();
            // An empty line ends the listing early, before the announced count is reached.
            if (name.isEmpty())
                break;
            ++received;
            // Each name is matched against the file-name part of the mask, with any folder of the
            // mask removed.
            if (maskMatchesText(namePattern, name, true))
                AList.append(name);
        } while (received < expected);
        if (!NoMessages)
            log(QStringLiteral("List of files received (") + QString::number(AList.size()) + QStringLiteral(")."));
        result = true;
        disConnect();
    }
    return result;
}

QString UpdateClient::fileNamePart(const QString &path)
{
    // Either separator counts: for "a\b/c.txt" the part is "c.txt". With neither present, the
    // index is -1 and the whole string is returned.
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

bool UpdateClient::isContainedName(const QString &name)
{
    const bool driveLetter = name.size() >= 2 && name.at(1) == u':';
    // Absolute names, and names that start with a drive letter such as C:, are refused.
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || driveLetter)
        return false;
    const QString last = fileNamePart(name);
    // A name ending in a separator has an empty last part and is refused, just like a bare "." or
    // "..".
    if (last.isEmpty() || last == u"." || last == u"..")
        return false;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    // Any ".." component, with either separator, is refused: "docs\..\x" fails, while "docs/./x"
    // passes.
    return !parts.contains(QStringLiteral(".."));
}

QString UpdateClient::localTargetFor(const QString &Filename, const QString &ToPath, bool DoNotCombinePaths) const
{
    // Only what is used locally must stay inside ToPath: the name part alone, or the whole name.
    const QString name = DoNotCombinePaths ? fileNamePart(Filename) : Filename;
    // An empty result tells downloadFile that the name was refused.
    if (!isContainedName(name))
        return QString();
    const QString folder = ensureTrailingChar(ToPath, u'/');
    if (DoNotCombinePaths)
        return folder + name;
    // The server's names may use "\" between folders; locally the folders are separated by "/".
    return joinOverlapping(folder, QString(Filename).replace(u'\\', u'/'));
}

bool UpdateClient::downloadFile(const QString &Filename, const QString &ToPath, QString &AResultFilename,
                                bool NoComments, bool DoNotCombinePaths, double NewDateForFile, QString *exception,
                                const DownloadOptions &options)
{
    // Outputs are cleared first, so a failed call leaves no value from an earlier one.
    if (options.temporaryFile)
        options.temporaryFile->clear();
    if (exception)
        exception->clear();
    if (ToPath.isEmpty() || Filename.isEmpty() || fheadername.isEmpty()) {
        if (!NoComments)
            log(QStringLiteral("Insufficient request data"));
        return false;
    }
    const QString localFile = localTargetFor(Filename, ToPath, DoNotCombinePaths);
    // This is set even when empty, so the caller sees the refused result too.
    AResultFilename = localFile;
    if (localFile.isEmpty()) {
        if (!NoComments)
            log(QStringLiteral("Invalid file name ") + Filename);
        return false;
    }

    if (!connectToUpdateServer(NoComments))
        return false;
    // fdownloading is true only for the length of the transfer.
    fdownloading = true;
    sendRequest(QStringLiteral("GETFILE"), Filename);
    const bool result = receiveFile(localFile, NoComments, NewDateForFile, exception, options);
    disConnect();
    fdownloading = false;
    return result;
}

bool UpdateClient::sizeAccepted(qint64 size, const QString &localFile, qint64 maxSize)
{
    // Logged whatever the caller's flags say: a server that announces too much is worth a trace.
    const QString refused = QStringLiteral("Refused to download ") + fileNamePart(localFile) + QStringLiteral(": ") +
                            QString::number(size) + QStringLiteral(" bytes ");
    // With the default limit of 2147483648 bytes, an announced size of 3000000000 is refused here.
    if (size > maxSize) {
        log(refused + QStringLiteral("are more than the limit of ") + QString::number(maxSize) +
            QStringLiteral(" bytes."));
        return false;
    }
    const QString folder = QFileInfo(localFile).absolutePath();
    const qint64 free = freeSpaceFor(folder);
    // An unknown free space (-1) does not refuse the download.
    if (free >= 0 && size > free) {
        log(refused + QStringLiteral("do not fit in the free space of ") + folder + QStringLiteral(" (") +
            QString::number(free) + QStringLiteral(" bytes)."));
        return false;
    }
    return true;
}

bool UpdateClient::receiveFile(const QString &localFile, bool NoComments, double NewDateForFile, QString *exception,
                               const DownloadOptions &options)
{
    const QString name = fileNamePart(localFile);
    if (!readStatus(NoComments)) {
        if (!NoComments)
            log(QStringLiteral("Failed to download ") + name);
        return false;
    }
    const QString sizeLine = m_connection.readLine();
    std::int64_t size = -1;
    // The size line must parse as a non-negative number; an ERR reply in its place is a failure
    // too.
    if (sizeLine == u"ERR" || !textToInt64(sizeLine.trimmed(), size) || size < 0) {
        if (!NoComments)
            log(QStringLiteral("Failed to read ") + name + QStringLiteral(" filesize"));
        return false;
    }
    if (!sizeAccepted(size, localFile, options.maxSize))
        return false;
    if (!NoComments)
        log(QStringLiteral("Downloading ") + name + QStringLiteral(".."));

    const QString folder = QFileInfo(localFile).absolutePath();
    // The target's folder may not exist yet, for example when the server's name includes
    // subfolders.
    if (!folderExists(folder) && !createFolderTree(folder)) {
        log(QStringLiteral("Cannot create target folder ") + folder + QStringLiteral("."));
        return false;
    }

    QString temporary;
    QString error;
    // The announced size is passed as the stream's forced size, so progress events report it as
    // the total from the first byte.
    std::unique_ptr<FileStream> stream = createTemporaryBeside(localFile, size, temporary, error);
    if (!stream) {
        if (exception)
            *exception = QStringLiteral("Cannot create file \"%1\". %2").arg(localFile, error);
        return false;
    }
    stream->onProgress = [this](const QString &f, qint64 pos, qint64 total, const QString &id) {
        reportDownloadProgress(f, pos, total, id);
    };
    const auto discard = [&] {
        // The stream is closed before its file is removed.
        stream.reset();
        QFile::remove(temporary);
    };
    if (!m_connection.readBytes(*stream, size, error)) {
        discard();
        if (exception)
            *exception = error;
        return false;
    }
    // More bytes than announced is as wrong as fewer: the server does not send what it said.
    if (stream->size() != size || m_connection.hasMoreInput()) {
        discard();
        if (!NoComments)
            log(QStringLiteral("Error downloading ") + name);
        return false;
    }
    stream.reset();
    // The date is set on the temporary file, so the target already carries it when it appears.
    if (NewDateForFile != 0)
        setFileTimeStamp(temporary, NewDateForFile);
    // A caller that asks for the temporary file receives it here and the target is left untouched;
    // moving the file into place is then the caller's step.
    if (options.temporaryFile) {
        *options.temporaryFile = temporary;
    } else if (!placeDownload(temporary, localFile, error)) {
        // A failed rename removes the temporary file and leaves the target as it was.
        QFile::remove(temporary);
        if (exception)
            *exception = QStringLiteral("Cannot create file \"%1\". %2").arg(localFile, error);
        return false;
    }
    if (!NoComments)
        log(name + QStringLiteral(" completed (") + sizeToText(size) + QStringLiteral(")"));
    return true;
}

void UpdateClient::reportDownloadProgress(const QString &Filename, qint64 Pos, qint64 Size, const QString &UniqueId)
{
    Q_UNUSED(Filename);
    Q_UNUSED(UniqueId);
    // This runs each time the stream reports progress; processEvents at the end lets the host
    // handle pending events, such as a repaint, during the transfer.
    m_host.setUpdateProgressMaximum(Size);
    m_host.setUpdateProgressCaption(sizeToText(Pos) + QStringLiteral(" of ") + sizeToText(Size));
    m_host.setUpdateProgressPosition(Pos);
    m_host.processEvents();
}
