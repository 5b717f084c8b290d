#include "app/Runner.h"

#include "app/RunnerOptions.h"
#include "app/RunnerTerminal.h"
#include "app/RunnerWatch.h"
#include "archive/BackupArchiver.h"
#include "components/Clock.h"
#include "components/Kel_processlimit.h"
#include "components/ProcessSignals.h"
#include "engine/BackupEngine.h"
#include "engine/RunState.h"
#include "log/ActivityLog.h"
#include "settings/DataFolder.h"
#include "settings/SettingsModel.h"

#include <QFileInfo>
#include <QTextStream>

#include <csignal>

namespace {

constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;
constexpr int ColumnCount = 5;

void printError(const QString &text)
{
    QTextStream(stderr) << "quillstow-run: " << text << Qt::endl;
}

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
    if (!QFileInfo(options.settingsFile).isFile()) {
        printError(QStringLiteral("Settings file \"") + options.settingsFile + QStringLiteral("\" does not exist."));
        return false;
    }
    location = dataFolderOfSettingsFile(options.settingsFile);
    return true;
}

int listItems(const SettingsModel &settings)
{
    QTextStream out(stdout);
    for (int row = 0; row < settings.items.count(); ++row) {
        out << row + 1;
        for (int column = 0; column < ColumnCount; ++column)
            out << '\t' << settings.items.GetColValue(row, column);
        out << '\n';
    }
    out.flush();
    return RunnerExit::Done;
}

// The row to run, or -1 with the reason printed.
int chooseRow(const RunnerOptions &options, const SettingsModel &settings)
{
    const int count = settings.items.count();
    if (options.selection == RunnerOptions::Selection::Item) {
        if (options.item <= count)
            return options.item - 1;
        printError(QStringLiteral("There is no item %1: there are %2 (see --list).").arg(options.item).arg(count));
        return -1;
    }
    for (int row = 0; row < count; ++row) {
        if (settings.items.GetColValue(row, SourceColumn) == options.source)
            return row;
    }
    printError(QStringLiteral("No item has the source folder \"") + options.source +
               QStringLiteral("\" (see --list)."));
    return -1;
}

int runItems(const RunnerOptions &options, SettingsModel &settings, const QString &dataFolder)
{
    int row = -1;
    if (options.selection != RunnerOptions::Selection::All) {
        row = chooseRow(options, settings);
        if (row < 0)
            return RunnerExit::Usage;
    }

    RunState state;
    RunnerTerminal terminal(state, answersOf(options));
    Clock &clock = SystemClock::instance();
    ActivityLog log(settings.options, dataFolder, clock, &terminal);
    terminal.setLog(&log);
    BackupArchiver archiver(settings.options, log, terminal, state, clock);
    BackupEngine engine(settings, state, terminal, log, clock, &archiver);

    installInterruptHandlers();
    state.abort = interruptRequested();
    bool done = false;
    if (row < 0) {
        done = engine.BackupAll();
    } else {
        const QString source = settings.items.GetColValue(row, SourceColumn);
        done = engine.Backup(source, source, settings.items.GetColValue(row, TargetColumn));
    }
    terminal.finish();
    if (interruptRequested())
        return RunnerExit::Interrupted;
    return done && !engine.lastRunFailed() ? RunnerExit::Done : RunnerExit::Failed;
}

} // namespace

int runRunner(const RunnerOptions &options, const QString &programFile)
{
    DataLocation place;
    if (!findDataLocation(options, programFile, place))
        return RunnerExit::Usage;

    if (options.command == RunnerOptions::Command::List) {
        SettingsModel settings(place.SettingsFile);
        settings.loadsettings();
        return listItems(settings);
    }

    // Held for the whole run, so the desktop program and the runner never write the settings at once.
    TKel_processlimit instance;
    if (!lockDataFolder(instance, place)) {
        printError(QStringLiteral("Another Quillstow is running; try again when it has finished."));
        return RunnerExit::AlreadyRunning;
    }

    // A reader of the log that goes away must not end a backup half-way.
    std::signal(SIGPIPE, SIG_IGN);
    SettingsModel settings(place.SettingsFile);
    settings.loadsettings();
    if (options.command == RunnerOptions::Command::Watch)
        return runWatch(settings, place.DataFolder, answersOf(options));
    return runItems(options, settings, place.DataFolder);
}
