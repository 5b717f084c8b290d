#pragma once

#include "platform/Clock.h"
#include "update/DownloadPlacement.h"
#include "update/UpdateConnection.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>

class UpdateHost;

// What a download accepts and where its file ends up.
struct DownloadOptions
{
    // A larger announced size is refused before anything is written, and so is one above the free
    // space where the file would go; the refusal is logged whatever the flags say.
    qint64 maxSize = DefaultMaxDownloadSize;
    // Set: the complete file stays under its temporary name beside the local file, handed back here,
    // for the caller to check and then move into place (placeDownload) or delete. Otherwise it is
    // moved into place at once.
    QString *temporaryFile = nullptr;
};

// The client side of the update protocol. Each request has a connection of its own: connect, send
// the header word, the command and the argument as three lines, read the reply, disconnect. The first
// reply line is the status ("YES" accepts); the payload depends on the command. A request ends by its
// deadlines (UpdateDeadlines) however the server dribbles its reply; the client is used from one thread
// at a time, which may be a worker thread.
//
// The flags NoComments, NoMessages and NoMessage (and quiet) only silence the log lines; a refused
// request is a failure with or without them. Every log line goes to the host through addToUpdateLog.
class UpdateClient
{
public:
    static constexpr int DefaultPort = 4995;

    UpdateClient(UpdateHost &host, const Clock &clock = SystemClock::instance(),
                 const QLocale &locale = QLocale::system());

    // A port outside 1 to 65535 makes every connect fail; it is never narrowed to another port.
    void setServer(const QString &host, qint64 port, const QString &headerName);
    QString updateHost() const { return fupdatehost; }
    qint64 updatePort() const { return fupdateport; }
    // "host:port" for the log, an IPv6 address in brackets.
    QString serverText() const;
    QString headerName() const { return fheadername; }

    // How long a request may take; tests shorten them.
    void setDeadlines(const UpdateDeadlines &deadlines) { m_connection.setDeadlines(deadlines); }
    const UpdateDeadlines &deadlines() const { return m_connection.deadlines(); }
    void setResolver(HostResolver resolver) { m_connection.setResolver(std::move(resolver)); }
    // While the flag is set every request fails at once; the flag must outlive the client's use of it.
    void setCancelFlag(const std::atomic<bool> *cancelled)
    {
        m_cancelled = cancelled;
        m_connection.setCancelFlag(cancelled);
    }
    bool cancelled() const { return m_cancelled && m_cancelled->load(); }

    void addToUpdateLog(const QString &AText, bool AAddDatetime, bool AScrolltoBottom, bool AAllowProcessMessages,
                        bool AUpdateCaption);

    // Unless quiet, a failure is logged with its reason: "Failed to connect to <host> port <port>: <reason>".
    bool connectToUpdateServer(bool quiet);
    bool disConnect();
    bool yesResponse(const QString &s, bool NoComments);

    // True only when the server accepted the request and its next line is a number (digits, blanks
    // around them allowed); otherwise the reply is malformed or did not come, said in the log unless
    // NoMessages, and ABuild is left as it was.
    bool retrieveBuild(const QString &Filename, int &ABuild, bool NoMessages);
    // The same for a date line: ADate receives its whole day number.
    bool retrieveDate(const QString &AFilename, int &ADate, bool NoMessage);
    // One request per mask of AFileMask that a separator follows; AList holds the names of the last
    // accepted mask that match its file-name part.
    bool retrieveList(const QString &AFileMask, QStringList &AList, QChar ASeparator, bool NoMessages);

    // Downloads Filename into ToPath: under its file-name part with DoNotCombinePaths, else with its
    // folder part as a subfolder of ToPath. A name that would land outside ToPath (absolute, "..") is
    // refused before anything is sent. AResultFilename receives the local path (empty when refused).
    // The bytes go to a temporary file beside the local file, which replaces it only when exactly the
    // announced number of bytes arrived; otherwise the temporary file is removed and the local file
    // is left as it was. When the connection is lost or slows below the minimum rate in the middle of
    // the file, or the local file cannot be created, the result is False and exception receives the
    // reason: the download stopped abnormally. An exception text stays empty for ordinary failures.
    bool downloadFile(const QString &Filename, const QString &ToPath, QString &AResultFilename, bool NoComments,
                      bool DoNotCombinePaths, double NewDateForFile, QString *exception = nullptr,
                      const DownloadOptions &options = {});

    // May be asked from another thread than the one downloading.
    bool downloading() const { return fdownloading; }
    void reportDownloadProgress(const QString &Filename, qint64 Pos, qint64 Size, const QString &UniqueId);

    // The part after the last "/" or "\".
    static QString fileNamePart(const QString &path);
    // A relative name without ".." that stays inside the folder it is joined to.
    static bool isContainedName(const QString &name);

private:
    void log(const QString &text);
    void sendRequest(const QString &command, const QString &argument);
    // Reads the status line: true for "YES". Otherwise false, and unless NoComments the log says what the
    // server answered, or why no answer came.
    bool readStatus(bool NoComments);
    // Reads a line holding a number (what names it in the log). False, saying why unless NoMessages,
    // when none came or the line is anything else.
    bool readCount(const QString &what, int &value, bool NoMessages);
    QString localTargetFor(const QString &Filename, const QString &ToPath, bool DoNotCombinePaths) const;
    bool receiveFile(const QString &localFile, bool NoComments, double NewDateForFile, QString *exception,
                     const DownloadOptions &options);
    bool sizeAccepted(qint64 size, const QString &localFile, qint64 maxSize);

    UpdateHost &m_host;
    const Clock &m_clock;
    QLocale m_locale;
    UpdateConnection m_connection;
    const std::atomic<bool> *m_cancelled = nullptr;

    QString fupdatehost;
    qint64 fupdateport = DefaultPort;
    QString fheadername = QStringLiteral("QuillstowUpdate");
    std::atomic<bool> fdownloading = false;
};
