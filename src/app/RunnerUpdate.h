#pragma once

// The update commands of quillstow-run:
//   --check-update  asks the update server whether a newer build exists; exit 0 when one does, 1 when
//                   none does, 2 when the check failed (also when the server's build is older than one
//                   accepted before, which --update would refuse).
//   --update        the whole flow: check, change notes, download, signature check, and the question
//                   "Run ... now?", answered by --yes, asked on a terminal, and declined without one.
//                   A package installer (.deb) is never run: the command that installs it with apt is
//                   printed instead, whether the question was answered yes or not.
//                   Exit 0 when the installer was started or saved, 1 when there is no update, 2 on
//                   failure (also when the installer's signature was not accepted, or the build is
//                   older than one accepted before).
// Both read InternetUpdate.ini from the data folder and print the flow's log lines. They write into the
// data folder, so they hold its single-instance lock like a run: exit 3 when another Quillstow holds it.

#include "app/Runner.h"
#include "update/UpdateDeadlines.h"

#include <QString>
#include <QStringList>

class QTextStream;

struct UpdateCommandOptions
{
    bool checkOnly = true;
    bool yes = false;
    bool stdinIsTerminal = false;
    QString dataFolder;
    int build = 0;             // the program's own build number
    UpdateDeadlines deadlines; // how long the server may take; the defaults outside tests
};

namespace UpdateCommandExit {
inline constexpr int UpdateAvailable = 0; // also: installer started or saved
inline constexpr int NoUpdate = 1;
inline constexpr int Failed = 2;
inline constexpr int AlreadyRunning = RunnerExit::AlreadyRunning;
} // namespace UpdateCommandExit

// True when the arguments (without the program name) name an update command.
bool isUpdateCommand(const QStringList &arguments);
// Accepts --check-update or --update, --yes and --settings FILE (whose folder is then the data folder).
// False with a message for the user otherwise.
bool parseUpdateCommand(const QStringList &arguments, UpdateCommandOptions &options, QString &settingsFile,
                        QString &error);

int runUpdateCommand(const UpdateCommandOptions &options, QTextStream &out, QTextStream &in);

// The whole command as the program's main calls it: parse, find the data folder, run on the process's
// standard streams.
int runUpdateCommandLine(const QStringList &arguments, const QString &programFile);
