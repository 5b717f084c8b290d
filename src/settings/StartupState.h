#pragma once

// The main window's start-up fields. The run's own fields (running, abort, paused, the active item,
// the last copy error) are in RunState.

#include <QLocale>
#include <QString>

class Clock;

struct StartupState
{
    bool firsttime = true;             // the first activation's one-time work is still to do
    bool shuttingdown = false;         // the desktop session is ending
    bool firstTimeInTimerEvent = true; // the scheduler's first tick is still to come
    double LastBackupTime = 0;         // lastbackuptime, read at start and written back at exit
    bool FirstStartup = false;         // no settings file existed at start
};

// The state at start: without a settings file a first start with LastBackupTime at zero; with one,
// lastbackuptime of section settings, the current time when it is missing or unreadable.
StartupState loadStartupState(const QString &settingsFile, const Clock &clock,
                              const QLocale &locale = QLocale::system());
