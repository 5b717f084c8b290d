#pragma once

#include <QString>

// The state of a backup run that the main window (or the runner) owns and the engine reads and sets.
struct RunState
{
    bool running = false;
    bool abort = false;
    bool paused = false;
    QString activeBackupName;
    QString lastCopyErrorMsg;
};
