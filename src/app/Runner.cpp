#include "app/Runner.h"

#include "app/RunnerItems.h"
#include "app/RunnerOptions.h"
#include "app/RunnerRestore.h"
#include "app/RunnerStatus.h"
#include "app/RunnerTerminal.h"
#include "app/RunnerWatch.h"
#include "archive/BackupArchiver.h"
#include "platform/Clock.h"
#include "platform/SingleInstanceLock.h"
#include "platform/ProcessSignals.h"
#include "engine/BackupEngine.h"
#include "engine/BackupVerifier.h"
#include "engine/RunState.h"
#include "log/ActivityLog.h"
#include "settings/DataFolder.h"
#include "settings/DataFolderTrust.h"
#include "settings/ItemStateFile.h"
#include "settings/SettingsModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <optional>

namespace {

constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;

RunnerTerminal::Answers answersOf(const RunnerOptions &options)
{
    return {.yes = options.yes, .allowMassDelete = options.allowMassDelete};
}

bool findDataLocation(const RunnerOptions &options, const QString &programFile, DataLocation &location)
{
    if (options.settingsFile.isEmpty()) {
        location = chooseDataFolder(programFile, QProcessEnvironment::systemEnvironment());
        return true;
    }
    // --add and --set may start a settings file, in a folder that is already there.
    const bool creates =
        options.command == RunnerOptions::Command::Add || options.command == RunnerOptions::Command::Set;
    const QFileInfo file(options.settingsFile);
    if (!file.isFile() && !(creates && !file.exists() && file.absoluteDir().exists())) {
        printRunnerError(QStringLiteral("Settings file \"") + options.settingsFile +
                         QStringLiteral("\" does not exist."));
        return false;
    }
    location = dataFolderOfSettingsFile(options.settingsFile);
    return true;
}

// The row to run or verify, -1 for every item; nothing, with the reason printed, when there is no such item.
std::optional<int> chooseRow(const RunnerOptions &options, const SettingsModel &settings)
{
    if (options.selection == RunnerOptions::Selection::All)
        return -1;
    const int count = settings.items.count();
    if (options.selection == RunnerOptions::Selection::Item) {
        const int row = itemRow(options.item, settings.items);
        return row < 0 ? std::nullopt : std::optional<int>(row);
    }
    for (int row = 0; row < count; ++row) {
        if (settings.items.getColValue(row, SourceColumn) == options.source)
            return row;
    }
    printRunnerError(QStringLiteral("No item has the source folder \"") + options.source +
                     QStringLiteral("\" (see --list)."));
    return std::nullopt;
}

// --list, --status and --get: read without the lock.
int readSettings(const RunnerOptions &options, const DataLocation &place)
{
    SettingsModel settings(place.SettingsFile);
    settings.loadsettings();
    ItemStateFile states(place.DataFolder + stateFileName);
    if (options.command != RunnerOptions::Command::Get)
        loadItemStates(states);
    const double now = SystemClock::instance().nowDays();
    int done = RunnerExit::Done;
    switch (options.command) {
    case RunnerOptions::Command::List:
        done = listItems(settings, states, now, options.json);
        break;
    case RunnerOptions::Command::Status:
        done = printStatus(settings, states, now);
        break;
    case RunnerOptions::Command::ListVersions:
        done = listVersions(options, settings);
        break;
    default:
        done = getOption(options, settings);
        break;
    }
    // What could be read is still shown; the exit code says that it is not the whole file.
    if (settings.loadProblems.isEmpty())
        return done;
    printRunnerError(settings.loadProblemText());
    return RunnerExit::Refused;
}

// Backs up the item of the row, or every item for -1, recording each item's outcome in the state file of
// the data folder; true when everything went through.
bool backUp(int row, SettingsModel &settings, const QString &dataFolder, RunState &state, RunnerTerminal &terminal,
            ActivityLog &log, Clock &clock)
{
    BackupArchiver archiver(settings.options, log, terminal, state, clock);
    BackupEngine engine(settings, state, terminal, log, clock, &archiver);
    ItemStateFile states(dataFolder + stateFileName);
    loadItemStates(states);
    engine.setStateFile(&states);
    bool done = false;
    if (row < 0) {
        done = engine.backupAll();
    } else {
        const QString source = settings.items.getColValue(row, SourceColumn);
        done = engine.backUpItem(source, source, settings.items.getColValue(row, TargetColumn));
    }
    return done && !engine.lastRunFailed();
}

// A backup or (--verify) a verification of the chosen items, with the terminal as the host and Ctrl-C as
// Abort.
int runItems(const RunnerOptions &options, SettingsModel &settings, const QString &dataFolder)
{
    const std::optional<int> row = chooseRow(options, settings);
    if (!row)
        return RunnerExit::Usage;

    RunState state;
    RunnerTerminal terminal(state, answersOf(options));
    Clock &clock = SystemClock::instance();
    ActivityLog log(settings.options, dataFolder, clock, &terminal);
    terminal.setLog(&log);

    installInterruptHandlers();
    state.abort = interruptRequested();
    bool good = false;
    if (options.command == RunnerOptions::Command::Verify) {
        // The engine logs every file that differs or cannot be read; the exit status sums it up.
        BackupVerifier verifier(settings, state, terminal, log, clock);
        good = *row < 0 ? verifier.verifyAll(options.repair) : verifier.verifyItem(*row, options.repair);
    } else {
        good = backUp(*row, settings, dataFolder, state, terminal, log, clock);
    }
    terminal.finish();
    if (interruptRequested())
        return RunnerExit::Interrupted;
    return good ? RunnerExit::Done : RunnerExit::Failed;
}

} // namespace

void printRunnerError(const QString &text)
{
    QTextStream(stderr) << "quillstow-run: " << text << Qt::endl;
}

void loadItemStates(ItemStateFile &states)
{
    QString error;
    if (!states.load(&error))
        printRunnerError(QStringLiteral("The state file \"") + states.path() + QStringLiteral("\" cannot be read (") +
                         error + QStringLiteral("); every item counts as not run yet."));
}

int runRunner(const RunnerOptions &options, const QString &programFile)
{
    DataLocation place;
    if (!findDataLocation(options, programFile, place))
        return RunnerExit::Usage;

    using Command = RunnerOptions::Command;
    if (options.command == Command::List || options.command == Command::Status || options.command == Command::Get ||
        options.command == Command::ListVersions) {
        // Read without the lock, but only from a data folder that is the user's own.
        const QString untrusted = untrustedDataFolderReason(place);
        if (!untrusted.isEmpty()) {
            printRunnerError(untrusted);
            return RunnerExit::Refused;
        }
        return readSettings(options, place);
    }

    // Held for the whole run, so the desktop program and the runner never write the settings at once.
    SingleInstanceLock instance;
    QString refusal;
    switch (openDataFolder(instance, place, refusal)) {
    case DataFolderLock::Taken:
        break;
    case DataFolderLock::HeldElsewhere:
        printRunnerError(QStringLiteral("Another Quillstow is running; try again when it has finished."));
        return RunnerExit::AlreadyRunning;
    case DataFolderLock::Failed:
        printRunnerError(refusal);
        return RunnerExit::Refused;
    }

    // A reader of the log that goes away must not end a backup half-way.
    std::signal(SIGPIPE, SIG_IGN);
    SettingsModel settings(place.SettingsFile);
    settings.loadsettings();
    // A file that cannot be read as it is neither runs nor changes: which items it meant is not known.
    if (!settings.loadProblems.isEmpty()) {
        printRunnerError(settings.loadProblemText());
        return RunnerExit::Refused;
    }
    if (options.command == RunnerOptions::Command::Watch)
        return runWatch(settings, place.DataFolder, answersOf(options));
    if (options.editsSettings())
        return editSettings(options, settings);
    // Under the lock, as a run: no run changes the backup while files are read from it.
    if (options.command == Command::Restore)
        return restoreFiles(options, settings);
    return runItems(options, settings, place.DataFolder);
}
