#include "app/RunnerOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

const QString AllName = QStringLiteral("all");
const QString ItemName = QStringLiteral("item");
const QString SourceName = QStringLiteral("source");
const QString ListName = QStringLiteral("list");
const QString WatchName = QStringLiteral("watch");
const QString SettingsName = QStringLiteral("settings");
const QString YesName = QStringLiteral("yes");
const QString AllowMassDeleteName = QStringLiteral("allow-mass-delete");
const QString HelpName = QStringLiteral("help");
const QString VersionName = QStringLiteral("version");

struct OptionText
{
    QString name;
    QString valueName;
    QString description;
};

const OptionText Options[] = {
    {SettingsName, QStringLiteral("FILE"), QStringLiteral("use this settings file; its folder is the data folder")},
    {AllName, {}, QStringLiteral("back up every item, in list order")},
    {ItemName, QStringLiteral("N"), QStringLiteral("back up item N (numbered as --list numbers them)")},
    {SourceName, QStringLiteral("PATH"), QStringLiteral("back up the first item whose source folder is PATH")},
    {YesName, {}, QStringLiteral("answer every question so that the backup goes on, except a mass deletion")},
    {AllowMassDeleteName, {}, QStringLiteral("let synchronisation delete much or all of a backup without asking")},
    {ListName, {}, QStringLiteral("list the items: number, source, target, type, interval, last backup")},
    {WatchName, {}, QStringLiteral("stay running and start due items once a second, as the desktop program does")},
    {HelpName, {}, QStringLiteral("show this help")},
    {VersionName, {}, QStringLiteral("show the version")},
};

void addOptions(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionText &option : Options)
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
}

} // namespace

QString runnerUsage()
{
    QString text = QStringLiteral("Usage: quillstow-run [--settings FILE] (--all | --item N | --source PATH) [--yes]\n"
                                  "                    [--allow-mass-delete]\n"
                                  "       quillstow-run --list [--settings FILE]\n"
                                  "       quillstow-run --watch [--settings FILE] [--yes] [--allow-mass-delete]\n"
                                  "       quillstow-run (--check-update | --update) [--settings FILE] [--yes]\n"
                                  "       quillstow-run --help | --version\n"
                                  "\n"
                                  "Runs Quillstow backup items without a window; log lines go to standard output.\n"
                                  "\n"
                                  "Options:\n");
    for (const OptionText &option : Options) {
        const QString name =
            QStringLiteral("--") + option.name + (option.valueName.isEmpty() ? QString() : u' ' + option.valueName);
        text += QStringLiteral("  ") + name.leftJustified(21) + option.description + u'\n';
    }
    text += QStringLiteral("\n"
                           "Without --yes, questions are asked on a terminal; without one the backup takes the way\n"
                           "that changes nothing. When synchronisation would delete every entry of a backup, or\n"
                           "more than maxdeletepercent percent of its files (and more than 10), it asks first:\n"
                           "--yes does not answer that question (a missing disk looks like an empty source), only\n"
                           "--allow-mass-delete does; unanswered, nothing is deleted and the copy goes on.\n"
                           "Ctrl-C or SIGTERM stops a running backup; with --watch it then ends the program with\n"
                           "status 0.\n"
                           "\n"
                           "Exit status: 0 every backup went through; 1 a backup failed or was not done, or a step\n"
                           "ended with failures (a file not copied or deleted, a folder not read, a question left\n"
                           "unanswered, an item refused); 2 usage error; 3 another Quillstow is running;\n"
                           "130 interrupted.\n");
    return text;
}

bool parseRunnerOptions(const QStringList &arguments, RunnerOptions &options, QString &error)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("quillstow-run")} + arguments)) {
        error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().front();
        return false;
    }
    options = RunnerOptions{};
    options.settingsFile = parser.value(SettingsName);
    options.yes = parser.isSet(YesName);
    options.allowMassDelete = parser.isSet(AllowMassDeleteName);
    if (parser.isSet(HelpName)) {
        options.command = RunnerOptions::Command::Help;
        return true;
    }
    if (parser.isSet(VersionName)) {
        options.command = RunnerOptions::Command::Version;
        return true;
    }
    if (parser.isSet(SettingsName) && options.settingsFile.isEmpty()) {
        error = QStringLiteral("--settings needs a file name.");
        return false;
    }

    const int selections = int(parser.isSet(AllName)) + int(parser.isSet(ItemName)) + int(parser.isSet(SourceName)) +
                           int(parser.isSet(ListName)) + int(parser.isSet(WatchName));
    if (selections != 1) {
        error = selections == 0 ? QStringLiteral("Say what to do: --all, --item N, --source PATH, --list or --watch.")
                                : QStringLiteral("Use only one of --all, --item, --source, --list and --watch.");
        return false;
    }
    if (parser.isSet(ListName)) {
        if (options.yes || options.allowMassDelete) {
            error = QStringLiteral("--yes and --allow-mass-delete go with a backup, not with --list.");
            return false;
        }
        options.command = RunnerOptions::Command::List;
        return true;
    }

    if (parser.isSet(WatchName)) {
        options.command = RunnerOptions::Command::Watch;
        return true;
    }
    options.command = RunnerOptions::Command::Run;
    if (parser.isSet(AllName)) {
        options.selection = RunnerOptions::Selection::All;
    } else if (parser.isSet(ItemName)) {
        options.selection = RunnerOptions::Selection::Item;
        bool ok = false;
        options.item = parser.value(ItemName).toInt(&ok);
        if (!ok || options.item < 1) {
            error = QStringLiteral("--item needs a whole number of 1 or more, not \"") + parser.value(ItemName) + u'"';
            return false;
        }
    } else {
        options.selection = RunnerOptions::Selection::Source;
        options.source = parser.value(SourceName);
        if (options.source.isEmpty()) {
            error = QStringLiteral("--source needs a folder.");
            return false;
        }
    }
    return true;
}
