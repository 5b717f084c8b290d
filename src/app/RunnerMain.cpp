/*
 * Entry point of quillstow-run. It builds the Qt core application and hands update commands to
 * their own handler before any other parsing. All other arguments are parsed into RunnerOptions.
 * Help and version are answered here, and every other command goes to runRunner together with the
 * program's path. A parse failure prints the error and the usage text to standard error and
 * returns the usage status.
 */
#include "app/Runner.h"
#include "app/RunnerOptions.h"
#include "app/RunnerUpdate.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillstow-run"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLSTOW_VERSION_TEXT));
    // mid(1) drops the program name, because parseRunnerOptions puts its own name in front before
    // parsing.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (isUpdateCommand(args))
        return runUpdateCommandLine(args, QCoreApplication::applicationFilePath());

    RunnerOptions options;
    QString error;
    if (!parseRunnerOptions(args, options, error)) {
        QTextStream(stderr) << "quillstow-run: " << error << "\n\n" << runnerUsage();
        return RunnerExit::Usage;
    }
    // Only Help and Version are answered here. Every other command leaves the switch and is
    // carried out by runRunner.
    switch (options.command) {
    case RunnerOptions::Command::Help:
        QTextStream(stdout) << runnerUsage();
        return RunnerExit::Done;
    case RunnerOptions::Command::Version:
        QTextStream(stdout) << "quillstow-run " << QCoreApplication::applicationVersion() << Qt::endl;
        return RunnerExit::Done;
    case RunnerOptions::Command::List:
    case RunnerOptions::Command::Status:
    case RunnerOptions::Command::Run:
    case RunnerOptions::Command::Watch:
    case RunnerOptions::Command::Add:
    case RunnerOptions::Command::Modify:
    case RunnerOptions::Command::Remove:
    case RunnerOptions::Command::Get:
    case RunnerOptions::Command::Set:
    case RunnerOptions::Command::Verify:
    case RunnerOptions::Command::Restore:
    case RunnerOptions::Command::ListVersions:
        break;
    }
    return runRunner(options, QCoreApplication::applicationFilePath());
}
