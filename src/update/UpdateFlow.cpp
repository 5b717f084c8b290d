#include "update/UpdateFlow.h"

#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "update/InstallerSignature.h"
#include "update/UpdateHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

UpdateFlow::UpdateFlow(UpdateHost &host, const QString &dataFolder, int build, const Clock &clock,
                       const QLocale &locale)
    : m_host(host), m_client(host, clock, locale), fbuild(build), fmainpath(ensureTrailingChar(dataFolder, u'/'))
{
    setTempFolder(QDir::tempPath());
    m_settings.read(fmainpath);
    m_client.setServer(m_settings.Host, m_settings.Port, m_settings.Header);
    finstallerfile = m_settings.Installer;
    fappnotesfile = m_settings.AppNotes;
}

int UpdateFlow::programBuild()
{
    return programVersion()[3];
}

QString UpdateFlow::programVersionText()
{
    const std::array<int, 4> version = programVersion();
    return QStringLiteral(" [%1.%2.%3.%4]").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]);
}

std::array<int, 4> UpdateFlow::programVersion()
{
    std::array<int, 4> version{};
    fileVersionNumbers(QCoreApplication::applicationFilePath(), version[0], version[1], version[2], version[3]);
    return version;
}

void UpdateFlow::setTempFolder(const QString &folder)
{
    ftempfolder = ensureTrailingChar(folder, u'/');
}

bool UpdateFlow::serverConfigured()
{
    // Without a host there is nobody to ask: no connection, and no failures to report.
    if (!m_settings.Host.trimmed().isEmpty())
        return true;
    log(QStringLiteral("No update server is configured."));
    return false;
}

void UpdateFlow::log(const QString &text)
{
    m_client.addToUpdateLog(text, true, true, true, true);
}

bool UpdateFlow::UpdateAvailable()
{
    if (fupdating)
        return false;
    fcheckforupdates = true;
    runUpdateCheck();
    return fupdateavailable;
}

void UpdateFlow::checkAndInstall()
{
    if (fupdating)
        return;
    fcheckforupdates = false;
    fupdateavailable = false;
    runUpdateCheck();
}

void UpdateFlow::runUpdateCheck()
{
    if (fupdating)
        return;
    fupdating = true;
    fupdateavailable = false;
    m_outcome = Outcome::NotRun;
    m_installerFile.clear();
    m_host.setUpdateProgressPosition(0);
    m_host.clearUpdateLog();
    if (!serverConfigured()) {
        m_outcome = Outcome::CheckFailed;
        fupdating = false;
        return;
    }
    log(QStringLiteral("Checking updates on %1..").arg(m_client.serverText()));

    int build = 0;
    bool finished = false;
    if (!m_client.retrieveBuild(finstallerfile, build, false)) {
        log(QStringLiteral("Failed to retrieve build number."));
        m_outcome = Outcome::CheckFailed;
    } else {
        fupdateavailable = fbuild < build;
        const QString text =
            fupdateavailable ? QStringLiteral("Update available (b%1).") : QStringLiteral("No update available (b%1).");
        log(text.arg(build));
        m_outcome = fupdateavailable ? Outcome::UpdateAvailable : Outcome::NoUpdate;
        if (fupdateavailable && refusedAsRollback(build)) {
            fupdateavailable = false;
            m_outcome = Outcome::UpdateRefused;
            finished = true;
        } else {
            finished = fcheckforupdates || !fupdateavailable || installUpdate(build);
        }
    }
    if (m_client.cancelled()) {
        finished = false;
        m_outcome = Outcome::Cancelled;
    }
    if (finished) {
        // A download left the bar counting its bytes: the end is a full bar whatever the file's size.
        m_host.setUpdateProgressMaximum(100);
        m_host.setUpdateProgressPosition(100);
    }
    m_client.disConnect();
    fupdating = false;
}

bool UpdateFlow::refusedAsRollback(int build)
{
    // A genuine installer of an older build, served once a newer one was taken, would undo its fixes. A
    // check says so too: it must not offer what the download would refuse.
    const qint64 accepted = InternetUpdateSettings::acceptedBuild(fmainpath);
    if (build >= accepted)
        return false;
    log(QStringLiteral("Update refused: build %1 is older than build %2, accepted before.").arg(build).arg(accepted));
    if (!fcheckforupdates) {
        m_host.showMessage(MessageHost::Kind::Error,
                           QStringLiteral("Download refused.\nThe update server offers build %1, older than build %2 "
                                          "accepted before.")
                               .arg(build)
                               .arg(accepted));
    }
    return true;
}

bool UpdateFlow::installUpdate(int build)
{
    m_host.processEvents();
    if (!m_client.connectToUpdateServer(false)) {
        log(QStringLiteral("Failed to re-connect."));
        m_outcome = Outcome::DownloadFailed;
        return false;
    }
    showChangeNotes();

    // The installer keeps a temporary name until its signature is checked: a refused download never
    // takes the place of an installer that is already there.
    QString installerFile;
    QString temporary;
    QString exception;
    const DownloadOptions options{m_settings.MaxInstallerSize, &temporary};
    if (!m_client.downloadFile(finstallerfile, fmainpath, installerFile, false, true, 0, &exception, options)) {
        if (m_client.cancelled())
            return false;
        if (!exception.isEmpty()) {
            // The download broke off: reported like any unexpected error, and the flow ends here.
            m_host.showMessage(MessageHost::Kind::Error, visibleText(exception));
            m_outcome = Outcome::DownloadAborted;
            return false;
        }
        log(QStringLiteral("Failed to download update."));
        m_outcome = Outcome::DownloadFailed;
        return true;
    }
    log(QStringLiteral("Update Downloaded."));

    QString signature;
    QString reason;
    if (!signatureAccepted(temporary, installerFile, build, signature, reason)) {
        QFile::remove(temporary);
        if (!signature.isEmpty())
            QFile::remove(signature);
        if (m_client.cancelled())
            return false;
        log(QStringLiteral("Installer signature not accepted: ") + reason + QStringLiteral("."));
        log(QStringLiteral("Download refused: the installer was deleted."));
        m_host.showMessage(MessageHost::Kind::Error,
                           QStringLiteral("Download refused.\nThe installer's signature was not accepted: ") + reason +
                               QStringLiteral(".\nThe downloaded file was deleted."));
        m_outcome = Outcome::InstallerRejected;
        return true;
    }
    // The signature goes beside the installer it vouches for.
    QString error;
    if (!placeDownload(temporary, installerFile, error) ||
        !placeDownload(signature, installerFile + SignatureSuffix, error)) {
        QFile::remove(temporary);
        QFile::remove(signature);
        m_host.showMessage(MessageHost::Kind::Error,
                           QStringLiteral("Cannot create file \"%1\". %2").arg(visibleText(installerFile), error));
        m_outcome = Outcome::DownloadAborted;
        return false;
    }
    m_installerFile = installerFile;
    if (!InternetUpdateSettings::recordAcceptedBuild(fmainpath, build))
        log(QStringLiteral("Cannot keep the accepted build %1 in %2.")
                .arg(build)
                .arg(fmainpath + QLatin1String(InternetUpdateSettings::FileName)));
    if (m_client.cancelled())
        return false;
    offerInstaller(installerFile);
    return true;
}

QString UpdateFlow::changeNotesText(const QStringList &notes)
{
    // The server's own text: its lines stay lines, but an escape sequence in one is shown, never acted
    // upon, so the notes cannot rewrite what the terminal or the log showed before them.
    QString text;
    bool full = false;
    const qsizetype lines = std::min(notes.size(), MaxNotesLinesShown);
    for (qsizetype i = 0; i < lines && !full; ++i) {
        if (i > 0) {
            full = text.size() >= MaxNotesCharactersShown;
            if (full)
                break;
            text += u'\n';
        }
        const QString line = visibleText(notes.at(i));
        const qsizetype room = MaxNotesCharactersShown - text.size();
        full = line.size() > room;
        // Cut before an escape or a surrogate pair that does not fit whole.
        text += full ? visibleText(notes.at(i), room) : line;
    }
    if (full || notes.size() > MaxNotesLinesShown)
        text += QChar(0x2026);
    return text;
}

void UpdateFlow::showChangeNotes()
{
    // A folder of our own for every fetch: nobody else can have put a file or a link at the notes'
    // name, and the folder goes with everything in it.
    QTemporaryDir folder(ftempfolder + QStringLiteral("quillstow-notes-XXXXXX"));
    if (!folder.isValid())
        return;
    // Fetched without messages: a missing or unreadable notes file leaves no trace.
    QString notesFile;
    const DownloadOptions options{m_settings.MaxNotesSize};
    if (!m_client.downloadFile(fappnotesfile, folder.path(), notesFile, true, false, 0, nullptr, options))
        return;
    QStringList notes;
    if (!QFile::exists(notesFile) || !loadListWithRetry(notesFile, &notes, true, -1))
        return;
    // Read, the private copy has served its purpose: gone for good, not kept in the user's trash.
    QFile::remove(notesFile);
    if (notes.size() > 1 && !m_client.cancelled()) {
        log(QStringLiteral("Change notes downloaded."));
        m_host.showMessage(MessageHost::Kind::Information, changeNotesText(notes));
    }
}

void UpdateFlow::offerInstaller(const QString &installerFile)
{
    const QString folder = QFileInfo(installerFile).absolutePath();
    const QString name = UpdateClient::fileNamePart(installerFile);
    if (fruninstaller &&
        (!frunconfirmation || m_host.confirm(QStringLiteral("Run ") + visibleText(name) + QStringLiteral(" now?")))) {
        if (isInstallerPackage(installerFile)) {
            if (openPackage(installerFile))
                return;
        } else if (startInstaller(installerFile)) {
            m_outcome = Outcome::InstallerStarted;
            m_host.quitApplication();
            return;
        }
        log(QStringLiteral("Failed to execute installer. Update saved to ") + folder);
        m_host.showMessage(MessageHost::Kind::Error,
                           QStringLiteral("Failed to execute installer.\nUpdate saved to\n") + visibleText(folder));
        m_host.exploreFolder(folder);
        m_outcome = Outcome::InstallerRejected;
        return;
    }
    log(QStringLiteral("Update saved to ") + folder);
    m_host.showMessage(MessageHost::Kind::Information, QStringLiteral("Update saved to\n") + visibleText(folder));
    m_outcome = Outcome::InstallerSaved;
}

bool UpdateFlow::signatureAccepted(const QString &downloadedFile, const QString &installerFile, int build,
                                   QString &signatureFile, QString &reason)
{
    // Fetched under a temporary name too, so that the signature of an installer already here stays
    // with it until this one has passed.
    QString fetched;
    const DownloadOptions options{MaxSignatureFileSize, &signatureFile};
    if (!m_client.downloadFile(finstallerfile + SignatureSuffix, fmainpath, fetched, true, true, 0, nullptr, options)) {
        reason = QStringLiteral("no signature could be downloaded");
        return false;
    }
    // The signed text names the installer as it is stored here and the build the server announced.
    return verifyInstallerSignature(downloadedFile, UpdateClient::fileNamePart(installerFile), build, signatureFile,
                                    parseTrustedKeys(m_settings.TrustedKeys), reason);
}

bool UpdateFlow::isInstallerPackage(const QString &installerFile)
{
    return installerFile.endsWith(QStringLiteral(".deb"), Qt::CaseInsensitive);
}

bool UpdateFlow::openPackage(const QString &installerFile)
{
    // Installing needs the system's consent, which the package installer asks for; the file stays a plain
    // file, and the program keeps running: the package replaces it on disk, not in memory.
    if (!m_host.openPackage(installerFile))
        return false;
    log(QStringLiteral("Update handed to the package installer: ") + installerFile);
    m_outcome = Outcome::PackageOpened;
    return true;
}

bool UpdateFlow::startInstaller(const QString &installerFile)
{
    // Made executable only now: verified, placed, and the user wants it run; for the owner alone.
    if (!QFile::setPermissions(installerFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ExeUser))
        return false;
    return QProcess::startDetached(installerFile, {}, QFileInfo(installerFile).absolutePath());
}

bool UpdateFlow::updateIndividualFile(const QString &AIndividualFile, const QString &ATargetFolder, bool AShowMessages)
{
    Q_UNUSED(AShowMessages); // the same lines are written either way
    m_host.clearUpdateLog();
    if (!serverConfigured())
        return false;
    log(QStringLiteral("Checking updates for ") + AIndividualFile + QStringLiteral(".."));
    const QString localFile = ensureTrailingChar(ATargetFolder, u'/') + UpdateClient::fileNamePart(AIndividualFile);
    // Kept a double: a file time far outside the range of an int must not wrap around.
    const double localDay = std::trunc(fileTimeStamp(localFile));

    int serverDay = 0;
    if (!m_client.retrieveDate(AIndividualFile, serverDay, false)) {
        log(QStringLiteral("Failed to retrieve date."));
        return false;
    }
    if (localDay >= serverDay) {
        log(QStringLiteral("No updates available."));
        return false;
    }
    log(QStringLiteral("Downloading update.."));
    QString downloaded;
    QString exception;
    if (!m_client.downloadFile(AIndividualFile, QFileInfo(localFile).absolutePath(), downloaded, false, false, 0,
                               &exception)) {
        if (!exception.isEmpty()) {
            m_host.showMessage(MessageHost::Kind::Error, visibleText(exception));
            return false;
        }
        log(QStringLiteral("Failed to download ") + AIndividualFile + QStringLiteral("."));
        return false;
    }
    log(QStringLiteral("Update downloaded to ") + ATargetFolder + QStringLiteral("."));
    return true;
}
