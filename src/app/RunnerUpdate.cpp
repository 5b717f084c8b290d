#include "app/RunnerUpdate.h"

#include "app/TerminalMessageHost.h"
#include "platform/SingleInstanceLock.h"
#include "platform/ShellWord.h"
#include "settings/DataFolder.h"
#include "update/UpdateFlow.h"
#include "update/UpdateHost.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>

#include <unistd.h>

namespace {

const QString CheckOption = QStringLiteral("--check-update");
const QString UpdateOption = QStringLiteral("--update");

// A package is installed by apt, with the administrator's rights that quillstow-run does not ask for.
void printInstallCommand(QTextStream &out, const QString &packageFile)
{
    out << "Install the update with: sudo apt install " << shellQuoted(packageFile) << Qt::endl;
}

// The flow's window on a terminal: log lines and messages are printed, questions are answered as the
// terminal's message host answers them, and a package is "opened" by printing the command that installs it.
class TerminalUpdateHost final : public UpdateHost
{
public:
    TerminalUpdateHost(QTextStream &out, QTextStream &in, bool yes, bool terminal)
        : m_out(out), m_messages(out, in, yes, terminal)
    {
    }

    void addUpdateLogLine(const QString &line, bool) override { m_out << line << Qt::endl; }
    void showMessage(Kind kind, const QString &text) override { m_messages.showMessage(kind, text); }
    bool confirm(const QString &question) override { return m_messages.confirm(question); }
    bool openPackage(const QString &packageFile) override
    {
        printInstallCommand(m_out, packageFile);
        return true;
    }

private:
    QTextStream &m_out;
    TerminalMessageHost m_messages;
};

int exitCodeFor(UpdateFlow::Outcome outcome)
{
    switch (outcome) {
    case UpdateFlow::Outcome::UpdateAvailable:
    case UpdateFlow::Outcome::InstallerStarted:
    case UpdateFlow::Outcome::InstallerSaved:
    case UpdateFlow::Outcome::PackageOpened:
        return UpdateCommandExit::UpdateAvailable;
    case UpdateFlow::Outcome::NoUpdate:
        return UpdateCommandExit::NoUpdate;
    case UpdateFlow::Outcome::NotRun:
    case UpdateFlow::Outcome::CheckFailed:
    case UpdateFlow::Outcome::UpdateRefused:
    case UpdateFlow::Outcome::DownloadFailed:
    case UpdateFlow::Outcome::DownloadAborted:
    case UpdateFlow::Outcome::InstallerRejected:
    case UpdateFlow::Outcome::Cancelled:
        break;
    }
    return UpdateCommandExit::Failed;
}

} // namespace

bool isUpdateCommand(const QStringList &arguments)
{
    return arguments.contains(CheckOption) || arguments.contains(UpdateOption);
}

bool parseUpdateCommand(const QStringList &arguments, UpdateCommandOptions &options, QString &settingsFile,
                        QString &error)
{
    int commands = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == CheckOption || argument == UpdateOption) {
            options.checkOnly = argument == CheckOption;
            ++commands;
        } else if (argument == u"--yes") {
            options.yes = true;
        } else if (argument == u"--settings" && i + 1 < arguments.size()) {
            settingsFile = arguments.at(++i);
        } else {
            error = QStringLiteral("Unexpected argument \"%1\" for an update command.").arg(argument);
            return false;
        }
    }
    if (commands != 1) {
        error = QStringLiteral("Give either --check-update or --update.");
        return false;
    }
    return true;
}

int runUpdateCommand(const UpdateCommandOptions &options, QTextStream &out, QTextStream &in)
{
    TerminalUpdateHost host(out, in, options.yes, options.stdinIsTerminal);
    UpdateFlow flow(host, options.dataFolder, options.build);
    flow.client().setDeadlines(options.deadlines);
    if (options.checkOnly)
        flow.UpdateAvailable();
    else
        flow.checkAndInstall();
    // Saved rather than run: apt installs a package whenever the user likes, so say how.
    if (flow.outcome() == UpdateFlow::Outcome::InstallerSaved && UpdateFlow::isInstallerPackage(flow.installerFile()))
        printInstallCommand(out, flow.installerFile());
    return exitCodeFor(flow.outcome());
}

int runUpdateCommandLine(const QStringList &arguments, const QString &programFile)
{
    UpdateCommandOptions options;
    QString settingsFile;
    QString error;
    QTextStream err(stderr);
    if (!parseUpdateCommand(arguments, options, settingsFile, error)) {
        err << "quillstow-run: " << error << Qt::endl;
        return UpdateCommandExit::Failed;
    }
    const DataLocation place = settingsFile.isEmpty()
                                   ? chooseDataFolder(programFile, QProcessEnvironment::systemEnvironment())
                                   : dataFolderOfSettingsFile(settingsFile);
    options.dataFolder = place.DataFolder;
    if (!QFileInfo(options.dataFolder).isDir()) {
        err << "quillstow-run: the data folder \"" << options.dataFolder << "\" does not exist." << Qt::endl;
        return UpdateCommandExit::Failed;
    }
    // The update commands write into the data folder (the installer, its signature): held like a run. And
    // InternetUpdate.ini names the server and the keys installers are checked with: it is read only from a
    // folder that is the user's own.
    SingleInstanceLock instance;
    QString refusal;
    switch (openDataFolder(instance, place, refusal)) {
    case DataFolderLock::Taken:
        break;
    case DataFolderLock::HeldElsewhere:
        err << "quillstow-run: Another Quillstow is running; try again when it has finished." << Qt::endl;
        return UpdateCommandExit::AlreadyRunning;
    case DataFolderLock::Failed:
        err << "quillstow-run: " << refusal << Qt::endl;
        return UpdateCommandExit::Failed;
    }
    options.stdinIsTerminal = ::isatty(STDIN_FILENO) == 1;
    options.build = UpdateFlow::programBuild();
    QTextStream out(stdout);
    QTextStream in(stdin);
    return runUpdateCommand(options, out, in);
}
