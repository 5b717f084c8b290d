/*
 * Turns quillstow-run's arguments into a RunnerOptions and writes its help text.
 * parseRunnerOptions registers the Options table with a QCommandLineParser and reads the switches
 * every command shares. --help and --version win outright; otherwise exactly one command option
 * must be given, and --all, --item and --source count as a backup except beside --verify.
 * parseCommand then refuses options and positional arguments that do not belong to that command,
 * and passes the command's own arguments to the smaller parse helpers, each filling options or
 * setting error and returning false. runnerUsage builds its option list from the same tables, so
 * an option's name and description are written once.
 */
#include "app/RunnerOptions.h"

#include "restore/RestoreMoment.h"
#include "restore/RestorePath.h"
#include "settings/BackupItems.h"
#include "settings/SettingsOptionKeys.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

namespace {

// Option names without their dashes. givenOf and the error messages add "--" back when they name
// an option to the user.
const QString AllName = QStringLiteral("all");
const QString ItemName = QStringLiteral("item");
const QString SourceName = QStringLiteral("source");
const QString ListName = QStringLiteral("list");
const QString JsonName = QStringLiteral("json");
const QString StatusName = QStringLiteral("status");
const QString WatchName = QStringLiteral("watch");
const QString AddName = QStringLiteral("add");
const QString ModifyName = QStringLiteral("modify");
const QString RemoveName = QStringLiteral("remove");
const QString IntervalName = QStringLiteral("interval");
const QString TimeOfDayName = QStringLiteral("time-of-day");
const QString ManualName = QStringLiteral("manual");
const QString GetName = QStringLiteral("get");
const QString SetName = QStringLiteral("set");
const QString SettingsName = QStringLiteral("settings");
const QString YesName = QStringLiteral("yes");
const QString AllowMassDeleteName = QStringLiteral("allow-mass-delete");
const QString VerifyName = QStringLiteral("verify");
const QString RepairName = QStringLiteral("repair");
const QString RestoreName = QStringLiteral("restore");
const QString ListVersionsName = QStringLiteral("list-versions");
const QString AsOfName = QStringLiteral("as-of");
const QString FromArchiveName = QStringLiteral("from-archive");
const QString ToName = QStringLiteral("to");
const QString OverwriteName = QStringLiteral("overwrite");
const QString HelpName = QStringLiteral("help");
const QString VersionName = QStringLiteral("version");

// What a manual item keeps in its interval column: it is never read.
const QString ManualInterval = QStringLiteral("0:00:00");

// One option as the parser and the help see it. An empty valueName makes the option a switch that
// takes no value.
struct OptionText
{
    QString name;
    QString valueName; // the option takes a value
    QString description;
    // The default reads valueName, which is declared and initialised first, so an entry giving
    // three texts shows its value name. --add shows "SOURCE TARGET" though it takes no value,
    // because its folders come as positional arguments.
    QString shownArguments = valueName; // what the help shows after the name
};

// The order here is the order of the help's option list.
const OptionText Options[] = {
    {SettingsName, QStringLiteral("FILE"), QStringLiteral("use this settings file; its folder is the data folder")},
    {AllName, {}, QStringLiteral("back up every item, in list order")},
    {ItemName, QStringLiteral("N"), QStringLiteral("back up item N (numbered as --list numbers them)")},
    {SourceName, QStringLiteral("PATH"), QStringLiteral("back up the first item whose source folder is PATH")},
    {YesName, {}, QStringLiteral("answer every question so that the run or --add goes on, except a mass deletion")},
    {AllowMassDeleteName, {}, QStringLiteral("let synchronisation delete much or all of a backup without asking")},
    {ListName, {}, QStringLiteral("list the items, with their last run's outcome, counts and last success")},
    {JsonName, {}, QStringLiteral("with --list: the items as a JSON array, times in ISO 8601")},
    {StatusName, {}, QStringLiteral("one line per item: whether its backups are good (see exit status)")},
    {WatchName, {}, QStringLiteral("stay running and start due items once a second, as the desktop program does")},
    {AddName,
     {},
     QStringLiteral("add an item backing up SOURCE into TARGET, with one schedule below"),
     QStringLiteral("SOURCE TARGET")},
    {ModifyName, QStringLiteral("N"),
     QStringLiteral("change item N's folders, schedule or both; its last backup stays"),
     QStringLiteral("N [SOURCE TARGET]")},
    {RemoveName, QStringLiteral("N"), QStringLiteral("remove item N; the items after it move up one number")},
    {IntervalName, QStringLiteral("H:MM:SS"),
     QStringLiteral("schedule \"Defined Interval\": every H:MM:SS (--add: 24:00:00 or more)")},
    {TimeOfDayName, QStringLiteral("H:MM:SS"), QStringLiteral("schedule \"Time of the Day\": daily at H:MM:SS")},
    {ManualName, {}, QStringLiteral("schedule \"Manual\": only when started by hand")},
    {GetName, QStringLiteral("KEY"), QStringLiteral("print the value of a settings option (keys below)")},
    {SetName, QStringLiteral("KEY=VALUE"),
     QStringLiteral("change a settings option, checked as the settings window checks it")},
    {VerifyName, {}, QStringLiteral("read the backed-up files and their sources and compare their contents")},
    {RepairName, {}, QStringLiteral("with --verify: copy every file whose backup differs again")},
    {RestoreName, QStringLiteral("N"),
     QStringLiteral("get item N's files back from its backup: all, or the PATHs (relative to the source)"),
     QStringLiteral("N [PATH...]")},
    {AsOfName, QStringLiteral("DATE-TIME"),
     QStringLiteral("with --restore: the files as they were then (the backup and its attic)")},
    {FromArchiveName, QStringLiteral("FILE"), QStringLiteral("with --restore: from this zip archive of the item")},
    {ToName, QStringLiteral("DIR"), QStringLiteral("with --restore: into DIR instead of the item's source folder")},
    {OverwriteName, {}, QStringLiteral("with --restore: replace differing files instead of restoring beside them")},
    {ListVersionsName, QStringLiteral("N"),
     QStringLiteral("list the versions the backup keeps of item N's file PATH, with time and size"),
     QStringLiteral("N PATH")},
    {HelpName, {}, QStringLiteral("show this help")},
    {VersionName, {}, QStringLiteral("show the version")},
};

// Parsed by the update commands themselves; shown with the rest.
const OptionText UpdateOptions[] = {
    {QStringLiteral("check-update"), {}, QStringLiteral("ask the update server whether a newer build exists")},
    {QStringLiteral("update"), {}, QStringLiteral("check, download and verify a newer build, and offer to install it")},
};

// The name and its shown arguments are padded to 28 columns so the descriptions line up. For
// example, "--item N" is 8 characters and gets 20 spaces. leftJustified does not cut a longer
// text, so such a text would run straight into its description.
QString helpLine(const OptionText &option)
{
    const QString name = QStringLiteral("--") + option.name +
                         (option.shownArguments.isEmpty() ? QString() : u' ' + option.shownArguments);
    return QStringLiteral("  ") + name.leftJustified(28) + option.description + u'\n';
}

void addOptions(QCommandLineParser &parser)
{
    // With this mode a single dash before a word means a long option, so "-list" acts as "--list"
    // rather than as the letters l, i, s and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Only the Options table is registered; the UpdateOptions entries appear in the help alone.
    for (const OptionText &option : Options)
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
}

// The option names given, out of names.
QStringList givenOf(const QCommandLineParser &parser, const QStringList &names)
{
    // The result follows the order of names, not of the command line. An option given twice
    // appears once, since isSet is only a yes or no.
    QStringList given;
    for (const QString &name : names) {
        if (parser.isSet(name))
            given.append(QStringLiteral("--") + name);
    }
    return given;
}

bool parseItemNumber(const QCommandLineParser &parser, const QString &name, int &number, QString &error)
{
    // toInt fails on text, on an empty value and on numbers outside int range. "0" and "-3" parse
    // but fail the test below, so "--item 0" is refused with the value quoted.
    bool ok = false;
    number = parser.value(name).toInt(&ok);
    if (ok && number >= 1)
        return true;
    error = QStringLiteral("--") + name + QStringLiteral(" needs a whole number of 1 or more, not \"") +
            parser.value(name) + u'"';
    return false;
}

// The schedule options of --add and --modify: at most one; type and interval stay empty without one.
bool parseSchedule(const QCommandLineParser &parser, RunnerOptions &options, QString &error)
{
    // Two or more are refused and named together, for example "Give one schedule, not --interval
    // and --manual."
    const QStringList given = givenOf(parser, {IntervalName, TimeOfDayName, ManualName});
    if (given.size() > 1) {
        error = QStringLiteral("Give one schedule, not ") + given.join(QStringLiteral(" and ")) + u'.';
        return false;
    }
    // The H:MM:SS text is stored as typed and not checked here. With no schedule option, itemType
    // and itemInterval stay empty: --add then refuses, and --modify changes only the folders.
    if (parser.isSet(IntervalName)) {
        options.itemType = ItemType::DefinedInterval;
        options.itemInterval = parser.value(IntervalName);
    } else if (parser.isSet(TimeOfDayName)) {
        options.itemType = ItemType::TimeOfTheDay;
        options.itemInterval = parser.value(TimeOfDayName);
    } else if (parser.isSet(ManualName)) {
        options.itemType = ItemType::Manual;
        options.itemInterval = ManualInterval;
    }
    return true;
}

// SOURCE TARGET of --add (required) and --modify (optional).
bool parseFolders(const QStringList &positional, bool required, RunnerOptions &options, QString &error)
{
    // For --modify, no positional arguments means the folders are not changed. One or three
    // arguments is an error for both commands.
    if (positional.isEmpty() && !required)
        return true;
    if (positional.size() != 2) {
        error = QStringLiteral("Give the source folder and the target folder, as two arguments.");
        return false;
    }
    if (positional[0].isEmpty() || positional[1].isEmpty()) {
        error = QStringLiteral("The source and target folders cannot be empty.");
        return false;
    }
    options.itemSource = positional[0];
    options.itemTarget = positional[1];
    return true;
}

// The PATHs of --restore and --list-versions: outside input, taken only in the normal relative form.
bool parsePaths(const QStringList &positional, RunnerOptions &options, QString &error)
{
    for (const QString &path : positional) {
        std::string normal;
        // The path is turned into local 8-bit bytes for normalRelativePath and its normal form is
        // decoded the same way. The stored PATH is therefore the normal form, not the text as
        // typed.
        if (!normalRelativePath(QFile::encodeName(path), normal)) {
            error =
                QStringLiteral("A PATH is relative to the item's source folder and has no \"..\": \"") + path + u'"';
            return false;
        }
        options.paths.append(QFile::decodeName(QByteArray::fromStdString(normal)));
    }
    return true;
}

// The options that only --restore takes.
bool parseRestore(const QCommandLineParser &parser, RunnerOptions &options, QString &error)
{
    // Outside --restore, any of these four options is an error; the message names the first of
    // them in this list's order.
    const QStringList given = givenOf(parser, {AsOfName, FromArchiveName, ToName, OverwriteName});
    if (options.command != RunnerOptions::Command::Restore) {
        if (!given.isEmpty()) {
            error = given.front() + QStringLiteral(" goes with --restore.");
            return false;
        }
        return true;
    }
    if (parser.isSet(AsOfName) && parser.isSet(FromArchiveName)) {
        error = QStringLiteral("Give --as-of or --from-archive, not both.");
        return false;
    }
    // value() is empty for an option not given, so an empty asOf, fromArchive or restoreTo means
    // "not given". That is why an explicitly empty --from-archive or --to is refused below.
    options.asOf = parser.value(AsOfName);
    // parseRestoreMoment is used only as a check here; options.asOf keeps the text as typed.
    if (parser.isSet(AsOfName) && !parseRestoreMoment(options.asOf)) {
        error =
            QStringLiteral("--as-of needs a date and time such as 2026-01-31 14:05:09, not \"") + options.asOf + u'"';
        return false;
    }
    options.fromArchive = parser.value(FromArchiveName);
    options.restoreTo = parser.value(ToName);
    options.overwrite = parser.isSet(OverwriteName);
    for (const QString &name : {FromArchiveName, ToName}) {
        if (parser.isSet(name) && parser.value(name).isEmpty()) {
            error = QStringLiteral("--") + name + QStringLiteral(" needs a path.");
            return false;
        }
    }
    return true;
}

bool parseKey(const QString &name, RunnerOptions &options, QString &error)
{
    // A null result means no such key. The error then lists every key name, so the user sees the
    // choices.
    const OptionKey *key = findOptionKey(name);
    if (!key) {
        error = QStringLiteral("Unknown settings key \"") + name + QStringLiteral("\"; the keys are: ") +
                settingsOptionNames().join(QStringLiteral(", ")) + u'.';
        return false;
    }
    // The key's own name is stored rather than the text typed, so later steps look up the name the
    // table gives.
    options.key = key->name();
    return true;
}

// Which items a backup or a verification takes: --all (the default of --verify), --item N or --source PATH.
bool parseSelection(const QCommandLineParser &parser, RunnerOptions &options, QString &error)
{
    // With none of the three given, the selection is All. That is the default for --verify; for a
    // backup, parseRunnerOptions has already made sure one of the three is set.
    const QStringList given = givenOf(parser, {AllName, ItemName, SourceName});
    if (given.size() > 1) {
        error = QStringLiteral("Use only one of ") + given.join(QStringLiteral(", ")) + u'.';
        return false;
    }
    if (parser.isSet(ItemName)) {
        options.selection = RunnerOptions::Selection::Item;
        return parseItemNumber(parser, ItemName, options.item, error);
    }
    if (parser.isSet(SourceName)) {
        options.selection = RunnerOptions::Selection::Source;
        options.source = parser.value(SourceName);
        if (options.source.isEmpty()) {
            error = QStringLiteral("--source needs a folder.");
            return false;
        }
        return true;
    }
    options.selection = RunnerOptions::Selection::All;
    return true;
}

// The checks of each command after the one command has been found.
bool parseCommand(const QCommandLineParser &parser, RunnerOptions &options, QString &error)
{
    using Command = RunnerOptions::Command;
    // Only --add and --modify (folders) and --restore and --list-versions (paths) take positional
    // arguments; any other command refuses the first one.
    const QStringList positional = parser.positionalArguments();
    const bool takesFolders = options.command == Command::Add || options.command == Command::Modify;
    const bool takesPaths = options.command == Command::Restore || options.command == Command::ListVersions;
    if (!takesFolders && !takesPaths && !positional.isEmpty()) {
        error = QStringLiteral("Unexpected argument: ") + positional.front();
        return false;
    }
    // Run and Watch are the commands that back up. --allow-mass-delete goes only with them, and
    // --yes also goes with --add, which can ask about a missing target folder.
    const bool backs = options.command == Command::Run || options.command == Command::Watch;
    if (!backs && options.allowMassDelete) {
        error = QStringLiteral("--allow-mass-delete goes with a backup or --watch.");
        return false;
    }
    if (!backs && options.command != Command::Add && options.yes) {
        error = QStringLiteral("--yes goes with a backup, --watch or --add, not with --list, --modify, --remove, "
                               "--get, --set, --restore or --list-versions.");
        return false;
    }
    if (options.json && options.command != Command::List) {
        error = QStringLiteral("--json goes with --list.");
        return false;
    }
    if (options.repair && options.command != Command::Verify) {
        error = QStringLiteral("--repair goes with --verify.");
        return false;
    }
    // parseSchedule does not look at the command, so schedule options are refused here for every
    // command but --add and --modify.
    const QStringList schedule = givenOf(parser, {IntervalName, TimeOfDayName, ManualName});
    if (!takesFolders && !schedule.isEmpty()) {
        error = schedule.front() + QStringLiteral(" goes with --add or --modify.");
        return false;
    }
    // Called for every command, not only --restore, so that --as-of, --from-archive, --to and
    // --overwrite are refused elsewhere before the switch.
    if (!parseRestore(parser, options, error))
        return false;

    switch (options.command) {
    case Command::Add:
        if (!parseFolders(positional, true, options, error) || !parseSchedule(parser, options, error))
            return false;
        // parseSchedule accepts no schedule at all, so --add demands one here.
        if (options.itemType.isEmpty()) {
            error = QStringLiteral("Give the item a schedule: --interval H:MM:SS, --time-of-day H:MM:SS or --manual.");
            return false;
        }
        return true;
    case Command::Modify:
        if (!parseItemNumber(parser, ModifyName, options.item, error) ||
            !parseFolders(positional, false, options, error) || !parseSchedule(parser, options, error))
            return false;
        // parseFolders never stores an empty source, so an empty itemSource means no folders were
        // given; with no schedule as well there is nothing to change.
        if (options.itemSource.isEmpty() && options.itemType.isEmpty()) {
            error = QStringLiteral("Say what to change: new folders (SOURCE TARGET), a schedule, or both.");
            return false;
        }
        return true;
    case Command::Remove:
        return parseItemNumber(parser, RemoveName, options.item, error);
    case Command::Restore:
        return parseItemNumber(parser, RestoreName, options.item, error) && parsePaths(positional, options, error);
    case Command::ListVersions:
        // The count is checked before the item number, so "--list-versions 2" with no PATH reports
        // the missing PATH.
        if (positional.size() != 1) {
            error = QStringLiteral("--list-versions needs one PATH, relative to the item's source folder.");
            return false;
        }
        return parseItemNumber(parser, ListVersionsName, options.item, error) && parsePaths(positional, options, error);
    case Command::Get:
        return parseKey(parser.value(GetName), options, error);
    case Command::Set: {
        // The split is at the first '=', so the value may hold '=': "--set a=b=c" gives key "a"
        // and value "b=c". "--set key=" gives an empty value, which is passed on as it is.
        const QString assignment = parser.value(SetName);
        const qsizetype equals = assignment.indexOf(u'=');
        if (equals < 0) {
            error = QStringLiteral("--set needs KEY=VALUE, not \"") + assignment + u'"';
            return false;
        }
        // The value is stored before the key is checked, but a failed key check returns false, so
        // the caller does not go on with it.
        options.value = assignment.mid(equals + 1);
        return parseKey(assignment.left(equals), options, error);
    }
    case Command::Run:
    case Command::Verify:
        return parseSelection(parser, options, error);
    case Command::List:
    case Command::Status:
    case Command::Watch:
    case Command::Help:
    case Command::Version:
        return true;
    }
    // Reached only for a command value outside the enumeration.
    return true;
}

} // namespace

// True for the four commands that change the settings file; --get only reads it.
bool RunnerOptions::editsSettings() const
{
    return command == Command::Add || command == Command::Modify || command == Command::Remove ||
           command == Command::Set;
}

QString runnerUsage()
{
    QString text = QStringLiteral(
        "Usage: quillstow-run [--settings FILE] (--all | --item N | --source PATH) [--yes]\n"
        "                    [--allow-mass-delete]\n"
        "       quillstow-run --watch [--settings FILE] [--yes] [--allow-mass-delete]\n"
        "       quillstow-run --list [--json] [--settings FILE]\n"
        "       quillstow-run --status [--settings FILE]\n"
        "       quillstow-run --add SOURCE TARGET (--interval H:MM:SS | --time-of-day H:MM:SS | --manual)\n"
        "                    [--yes] [--settings FILE]\n"
        "       quillstow-run --modify N [SOURCE TARGET] [--interval H:MM:SS | --time-of-day H:MM:SS |\n"
        "                    --manual] [--settings FILE]\n"
        "       quillstow-run --remove N [--settings FILE]\n"
        "       quillstow-run (--get KEY | --set KEY=VALUE) [--settings FILE]\n"
        "       quillstow-run --verify [--all | --item N | --source PATH] [--repair] [--settings FILE]\n"
        "       quillstow-run --restore N [PATH...] [--as-of DATE-TIME | --from-archive FILE] [--to DIR]\n"
        "                    [--overwrite] [--settings FILE]\n"
        "       quillstow-run --list-versions N PATH [--settings FILE]\n"
        "       quillstow-run (--check-update | --update) [--settings FILE] [--yes]\n"
        "       quillstow-run --help | --version\n"
        "\n"
        "Runs Quillstow backup items without a window; log lines go to standard output.\n"
        "Manages the items and settings of the settings file through the settings window's rules.\n"
        "\n"
        "Options:\n");
    for (const OptionText &option : Options)
        text += helpLine(option);
    for (const OptionText &option : UpdateOptions)
        text += helpLine(option);
    text += QStringLiteral("\n"
                           "Without --yes, questions are asked on a terminal; without one the backup takes the way\n"
                           "that changes nothing. When synchronisation would delete every entry of a backup, or\n"
                           "more than maxdeletepercent percent of its files (and more than 10) or of its bytes\n"
                           "(and more than 1 MB), it asks first: --yes does not answer that question (a missing\n"
                           "disk looks like an empty source), only --allow-mass-delete does; unanswered, nothing\n"
                           "is deleted and the copy goes on. Deletions wait until the new and changed files are\n"
                           "in place, and are left out when a copy failed.\n"
                           "Ctrl-C or SIGTERM stops a running backup; with --watch it then ends the program with\n"
                           "status 0.\n"
                           "\n"
                           "--verify reads every file that a backup holds with its source's size and time, on both\n"
                           "sides, and compares the contents (SHA-256) of all items, or of the one --item or --source\n"
                           "names; it lists each file whose backup differs or could not be read. --repair then\n"
                           "copies those files again from the source, as a backup copies them.\n"
                           "\n"
                           "--add, --modify, --remove and --set change the settings file at once, while no other\n"
                           "Quillstow runs on it (stop the desktop program or the --watch service first). --add\n"
                           "asks before it adds an item whose target folder does not exist: --yes answers yes; with\n"
                           "nobody to ask, nothing is added. Relative folders are taken from the current folder.\n"
                           "--restore writes each file under a temporary name and renames it into place whole, with\n"
                           "its mode and time; a file that is there and differs is kept, and the restored copy is\n"
                           "placed beside it as \"name (restored YYYY-MM-DD).ext\", unless --overwrite is given.\n"
                           "A time that --list-versions shows, given to --as-of, restores that version.\n"
                           "Settings keys for --get and --set (check boxes take 1 or 0, number fields a whole\n"
                           "number):\n");
    // Wraps the key names. Each line begins with one space, and a name is added with a space
    // before it. If that would make the line longer than 88 characters, the line is written out
    // first. For example, an 80-character line and a 9-character name give 80 + 9 + 1 = 90, so the
    // name starts the next line.
    QString line = QStringLiteral(" ");
    for (const QString &name : settingsOptionNames()) {
        if (line.size() + name.size() + 1 > 88) {
            text += line + u'\n';
            line = QStringLiteral(" ");
        }
        line += u' ' + name;
    }
    // The last line is always added, so even with no keys the help ends the list with a line
    // holding one space.
    text += line + u'\n';
    text += QStringLiteral("\n"
                           "Exit status: 0 every backup went through, or the change was written; 1 a backup failed\n"
                           "or was not done, or a step ended with failures (a file not copied or deleted, a folder\n"
                           "not read, a question left unanswered, an item refused), or a change was refused by a\n"
                           "rule (the settings file is left as it was), or --verify found a file that differs or\n"
                           "could not be read (also when --repair copied it again), or a file was not restored;\n"
                           "2 usage error (also an unknown settings key or item number); 3 another Quillstow is\n"
                           "running; 130 interrupted.\n"
                           "--status: 0 every item's last run succeeded and no backup is stale (older than twice\n"
                           "its interval, 48 hours for Time of the Day, or staledays days for any item); 1\n"
                           "otherwise, also for an item that has not run yet.\n");
    return text;
}

bool parseRunnerOptions(const QStringList &arguments, RunnerOptions &options, QString &error)
{
    using Command = RunnerOptions::Command;
    QCommandLineParser parser;
    addOptions(parser);
    // QCommandLineParser takes the first element as the program name, so one is put before the
    // arguments. Unknown options and a missing value fail here with the parser's own message.
    if (!parser.parse(QStringList{QStringLiteral("quillstow-run")} + arguments)) {
        error = parser.errorText();
        return false;
    }
    // Resets every field, so a RunnerOptions used before carries nothing into this parse.
    options = RunnerOptions{};
    options.settingsFile = parser.value(SettingsName);
    options.yes = parser.isSet(YesName);
    options.allowMassDelete = parser.isSet(AllowMassDeleteName);
    options.json = parser.isSet(JsonName);
    options.repair = parser.isSet(RepairName);
    // --help and --version are checked before the settings check and the command count, so "--help
    // --list" shows the help instead of refusing two options.
    if (parser.isSet(HelpName)) {
        options.command = Command::Help;
        return true;
    }
    if (parser.isSet(VersionName)) {
        options.command = Command::Version;
        return true;
    }
    if (parser.isSet(SettingsName) && options.settingsFile.isEmpty()) {
        error = QStringLiteral("--settings needs a file name.");
        return false;
    }

    // Maps each command option to its command. --all, --item and --source all mean Run, and only
    // the option named by the user tells them apart, in parseSelection.
    const struct
    {
        const QString &name;
        Command command;
    } commands[] = {
        {AllName, Command::Run},         {ItemName, Command::Run},
        {SourceName, Command::Run},      {ListName, Command::List},
        {StatusName, Command::Status},   {WatchName, Command::Watch},
        {AddName, Command::Add},         {ModifyName, Command::Modify},
        {RemoveName, Command::Remove},   {GetName, Command::Get},
        {SetName, Command::Set},         {VerifyName, Command::Verify},
        {RestoreName, Command::Restore}, {ListVersionsName, Command::ListVersions},
    };
    // With --verify, --all, --item and --source choose the items to verify.
    const bool verifies = parser.isSet(VerifyName);
    QStringList given;
    // With --verify, the three Run options are skipped, so "--verify --item 2" counts one command
    // and parseSelection later reads --item. Without --verify, "--all --item 2" counts two and is
    // refused.
    for (const auto &command : commands) {
        if (verifies && command.command == Command::Run)
            continue;
        if (parser.isSet(command.name)) {
            given.append(QStringLiteral("--") + command.name);
            options.command = command.command;
        }
    }
    // options.command holds the last match, but it is used only when exactly one command was
    // given.
    if (given.size() != 1) {
        error = given.isEmpty() ? QStringLiteral("Say what to do: --all, --item N, --source PATH, --list, --status, "
                                                 "--watch, --add, --modify, --remove, --get, --set, --verify, "
                                                 "--restore or --list-versions.")
                                : QStringLiteral("Use only one of ") + given.join(QStringLiteral(", ")) + u'.';
        return false;
    }
    // The shared switches are already set, so parseCommand can check them against the command
    // found.
    return parseCommand(parser, options, error);
}
