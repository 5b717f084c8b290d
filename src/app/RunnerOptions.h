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
        Watch,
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
    int item = 0;         // 1-based, as --list numbers the items
    QString source;
    bool yes = false;
    bool allowMassDelete = false;
};

// False with a message for the user when the arguments (without the program name) are not valid.
bool parseRunnerOptions(const QStringList &arguments, RunnerOptions &options, QString &error);

QString runnerUsage();
