#pragma once

#include "update/InternetUpdateSettings.h"
#include "update/UpdateClient.h"

#include <QString>
#include <QStringList>

#include <array>

// The update window's flows without the window: the check for a newer build of the installer, the
// change notes, the download, the signature check and the start of the installer. It reports through
// an UpdateHost (the window, or the terminal of the command-line runner). It is used from one thread at
// a time: the runner's own, or for the window a worker thread (UpdateWorker).
class UpdateFlow
{
public:
    // How the last flow ended, for callers that turn it into an exit code.
    enum class Outcome
    {
        NotRun,
        CheckFailed, // the server's build could not be retrieved
        NoUpdate,
        UpdateAvailable,   // check-only: found, not downloaded
        UpdateRefused,     // the server's build is newer than ours but older than one accepted before
        DownloadFailed,    // the installer download was refused or incomplete
        DownloadAborted,   // the connection was lost or went silent during the installer download
        InstallerSaved,    // downloaded and verified; the user chose not to run it
        InstallerRejected, // downloaded; refused and deleted (its signature did not verify), or it did not start
        InstallerStarted,  // downloaded, verified and started; the program ends
        PackageOpened,     // downloaded, verified and handed to the package installer; the program goes on
        Cancelled,         // ended by the cancel flag (the window closed, the program ends)
    };

    // Reads InternetUpdate.ini from dataFolder once; build is the program's own build number.
    UpdateFlow(UpdateHost &host, const QString &dataFolder, int build, const Clock &clock = SystemClock::instance(),
               const QLocale &locale = QLocale::system());

    // The program's version numbers (major, minor, release, build), the fourth of them and the version
    // text " [a.b.c.d]".
    static std::array<int, 4> programVersion();
    static int programBuild();
    static QString programVersionText();

    UpdateClient &client() { return m_client; }
    // While the flag is set the flow's requests fail at once and it ends without further questions.
    void setCancelFlag(const std::atomic<bool> *cancelled) { m_client.setCancelFlag(cancelled); }
    const InternetUpdateSettings &settings() const { return m_settings; }
    // The change notes land in a private folder made here for each fetch; by default in the system's
    // temporary folder.
    void setTempFolder(const QString &folder);

    // The change notes as the message shows them: at most MaxNotesLinesShown lines and
    // MaxNotesCharactersShown characters, ended with "…" when cut.
    static constexpr qsizetype MaxNotesLinesShown = 40;
    static constexpr qsizetype MaxNotesCharactersShown = 4000;
    static QString changeNotesText(const QStringList &notes);

    // Check only: true when the server has a newer build that the full flow would not refuse. False at
    // once while a flow runs.
    bool UpdateAvailable();
    // The full flow as the window's activation runs it: check, notes, download, run.
    void checkAndInstall();
    void runUpdateCheck();
    bool checkingUpdates() const { return fupdating; }
    bool downloading() const { return m_client.downloading(); }
    Outcome outcome() const { return m_outcome; }
    // The installer the last flow downloaded and verified, in the data folder; empty when none was.
    const QString &installerFile() const { return m_installerFile; }
    // An installer package (.deb) is installed by the system's package installer, never executed.
    static bool isInstallerPackage(const QString &installerFile);

    // Downloads AIndividualFile into ATargetFolder when the server's copy has a later day.
    bool updateIndividualFile(const QString &AIndividualFile, const QString &ATargetFolder, bool AShowMessages);

private:
    void log(const QString &text);
    // False, saying so in the log, when InternetUpdate.ini names no update server.
    bool serverConfigured();
    // True, saying so, when build is older than one whose installer was accepted before: a rollback.
    bool refusedAsRollback(int build);
    // Steps after a found update; false when the flow ends at once (no final progress).
    bool installUpdate(int build);
    void showChangeNotes();
    void offerInstaller(const QString &installerFile);
    // Fetches installerFile's detached signature to a temporary signatureFile (empty when none arrived)
    // and checks downloadedFile's content against it.
    bool signatureAccepted(const QString &downloadedFile, const QString &installerFile, int build,
                           QString &signatureFile, QString &reason);
    bool startInstaller(const QString &installerFile);
    // Hands a package installer over; false when nobody took it.
    bool openPackage(const QString &installerFile);

    static constexpr QLatin1StringView SignatureSuffix{".sig"};
    // A signature is 64 bytes; anything much larger is not one.
    static constexpr qint64 MaxSignatureFileSize = 4096;

    UpdateHost &m_host;
    UpdateClient m_client;
    InternetUpdateSettings m_settings;
    Outcome m_outcome = Outcome::NotRun;
    QString m_installerFile;

    QString finstallerfile;
    QString fappnotesfile;
    bool fruninstaller = true;
    bool frunconfirmation = true;
    bool fupdating = false;
    int fbuild = 0;
    QString fmainpath;
    QString ftempfolder;
    bool fcheckforupdates = false;
    bool fupdateavailable = false;
};
