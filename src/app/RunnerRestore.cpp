/*
 * Carries out --list-versions and --restore for one item. Both turn the 1-based item number into a
 * row and build the item's BackupPlace from its source and target columns. They then hand the
 * paths to the restore core. listVersions prints one tab-separated line per version, then any
 * problems. restoreFiles checks the destination, plans the restore and prints the plan, then runs
 * it with an interrupt as the cancel check and prints the outcome. The exit code is Usage for an
 * unknown item, Interrupted when cancelled, Failed for any problem, and Done otherwise.
 */
#include "app/RunnerRestore.h"

#include "app/Runner.h"
#include "app/RunnerItems.h"
#include "app/RunnerOptions.h"
#include "platform/Clock.h"
#include "platform/FileRoutines.h"
#include "platform/ProcessSignals.h"
#include "platform/VisibleText.h"
#include "restore/BackupPlace.h"
#include "restore/FileVersions.h"
#include "restore/RestoreMoment.h"
#include "restore/RestorePlan.h"
#include "restore/RestoreRun.h"
#include "settings/BackupItems.h"
#include "settings/SettingsModel.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

BackupPlace placeOfItem(const SettingsModel &settings, int row)
{
    // The place pairs the item's source and target folders with the global options, and both
    // commands find the item's files through it.
    return BackupPlace(settings.options, settings.items.getColValue(row, ItemColumn::Source),
                       settings.items.getColValue(row, ItemColumn::Target));
}

std::vector<std::string> normalPaths(const QStringList &paths)
{
    std::vector<std::string> normal;
    for (const QString &path : paths)
        normal.push_back(QFile::encodeName(path).toStdString());
    return normal;
}

QString whereText(const FileVersion &version)
{
    switch (version.kind) {
    case FileVersion::Kind::Mirror:
        return QStringLiteral("mirror");
    case FileVersion::Kind::Attic:
        return QStringLiteral("attic ") + version.where;
    case FileVersion::Kind::Archive:
        // Only the archive's name goes through visibleText, so a tab or newline in it cannot break
        // the tab-separated line.
        return QStringLiteral("archive ") + visibleText(version.where);
    }
    // Reached only for a kind value outside the three cases above.
    return {};
}

} // namespace

int listVersions(const RunnerOptions &options, const SettingsModel &settings)
{
    const int row = itemRow(options.item, settings.items);
    if (row < 0)
        return RunnerExit::Usage;
    QStringList problems;
    const std::vector<FileVersion> versions =
        listFileVersions(placeOfItem(settings, row), normalPaths(options.paths).front(), problems);
    QTextStream out(stdout);
    for (const FileVersion &version : versions)
        out << restoreMomentText(version.modified) << '\t' << version.size << '\t' << whereText(version) << '\n';
    out.flush();
    for (const QString &problem : problems)
        printRunnerError(problem);
    // An empty list with no problems still counts as a failure, so a message says why nothing was
    // printed.
    if (versions.empty() && problems.isEmpty())
        printRunnerError(QStringLiteral("The backup keeps no version of ") + visibleText(options.paths.front()) + u'.');
    // Done needs at least one version and no problems, so a partial list printed alongside
    // problems exits Failed.
    return versions.empty() || !problems.isEmpty() ? RunnerExit::Failed : RunnerExit::Done;
}

int restoreFiles(const RunnerOptions &options, const SettingsModel &settings)
{
    const int row = itemRow(options.item, settings.items);
    if (row < 0)
        return RunnerExit::Usage;
    const BackupPlace place = placeOfItem(settings, row);
    RestoreRequest request;
    request.paths = normalPaths(options.paths);
    if (!options.asOf.isEmpty())
        request.asOf = parseRestoreMoment(options.asOf);
    if (!options.fromArchive.isEmpty())
        request.archive = QDir::current().absoluteFilePath(options.fromArchive);

    RestoreOptions restore;
    // --restore-to is made absolute and cleaned: "out/../x" given in /home/u becomes /home/u/x, so
    // the conflict check compares a normal path.
    restore.destination = options.restoreTo.isEmpty() ? place.source()
                                                      : QDir::cleanPath(QDir::current().absoluteFilePath(options.restoreTo));
    restore.onConflict =
        options.overwrite ? RestoreOptions::OnConflict::Overwrite : RestoreOptions::OnConflict::KeepBoth;
    restore.today = SystemClock::instance().now().date();
    // Checked before planning, so a refused destination prints only its reason and plans nothing.
    const QString conflict = restoreDestinationConflict(place, restore.destination);
    if (!conflict.isEmpty()) {
        printRunnerError(conflict);
        return RunnerExit::Failed;
    }

    RestorePlan plan;
    QString error;
    if (!planRestore(place, request, plan, error)) {
        printRunnerError(error);
        return RunnerExit::Failed;
    }
    QTextStream out(stdout);
    // The heading names the plan's archive first, then the --as-of moment, else the plain backup.
    const QString from = !plan.archive.isEmpty() ? visibleText(plan.archive)
                         : request.asOf          ? QStringLiteral("the backup as of ") + options.asOf
                                                 : QStringLiteral("the backup");
    out << "Restoring " << plan.fileCount() << " files (" << sizeToText(plan.byteCount()) << ") from " << from
        << " into " << visibleText(restore.destination) << "..\n";
    for (const QString &problem : plan.problems)
        out << ".." << problem << '\n';
    out.flush();

    // Handlers are installed just before the run, so from here an interrupt cancels at the run's
    // next progress callback.
    installInterruptHandlers();
    RestoreRun run(place, plan, restore);
    const RestoreOutcome outcome = run.run([](const RestoreProgress &) { return !interruptRequested(); });
    for (const QString &line : outcome.lines)
        out << line << '\n';
    // Planning problems count as failures too: 2 failed copies plus 1 planning problem give 3, and
    // the exit is Failed.
    const qsizetype failed = outcome.failed + plan.problems.size();
    out << outcome.summary(static_cast<int>(plan.problems.size()))
        << (outcome.cancelled ? QStringLiteral("; interrupted.") : QStringLiteral(".")) << '\n';
    out.flush();
    // An interruption takes precedence over failures in the exit code.
    if (outcome.cancelled)
        return RunnerExit::Interrupted;
    return failed == 0 ? RunnerExit::Done : RunnerExit::Failed;
}
