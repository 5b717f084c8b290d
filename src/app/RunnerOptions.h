#pragma once

// The command line of quillstow-run, parsed in one place.

#include <QString>
#include <QStringList>

struct RunnerOptions
{
    enum class Command
    {
        Run,
        List,
        Status,
        Watch,
        Add,
        Modify,
        Remove,
        Get,
        Set,
        Verify,
        Restore,
        ListVersions,
        Help,
        Version,
    };
    enum class Selection
    {
        All,
        Item,
        Source,
    };

    Command command = Command::Help;
    Selection selection = Selection::All;
    QString settingsFile; // empty: the data folder as the desktop program finds it
    int item = 0;         // 1-based, as --list numbers the items (--item, --modify, --remove, --restore, ...)
    QString source;
    bool yes = false;
    bool allowMassDelete = false;
    bool json = false;   // --list as a JSON array
    bool repair = false; // --verify copies the files that differ again

    // --add and --modify: the folders (both or, for --modify, neither) and the schedule (type and interval;
    // an empty type leaves a modified item's schedule as it is).
    QString itemSource;
    QString itemTarget;
    QString itemType;
    QString itemInterval;

    // --get KEY, --set KEY=VALUE: the option's name as the settings file spells it.
    QString key;
    QString value;

    // --restore and --list-versions: paths in the normal relative form (none: every file), and where from
    // and to.
    QStringList paths;
    QString asOf;        // a moment as parseRestoreMoment reads it; empty: the backup as it is
    QString fromArchive; // an archive of the item
    QString restoreTo;   // empty: the item's source folder
    bool overwrite = false;

    // Whether the command writes the settings file (and so needs the data folder's lock).
    bool editsSettings() const;
};

// False with a message for the user when the arguments (without the program name) are not valid.
bool parseRunnerOptions(const QStringList &arguments, RunnerOptions &options, QString &error);

QString runnerUsage();
