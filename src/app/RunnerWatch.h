#pragma once

// quillstow-run --watch: stays resident like the desktop program, ticking once a second and starting
// the due items with the normal run, until SIGINT or SIGTERM.

#include "app/RunnerTerminal.h"

#include <QString>

class SettingsModel;

// The caller holds the single-instance lock. Returns the exit code (0 after an interrupt, once a
// running backup has done its final steps).
int runWatch(SettingsModel &settings, const QString &dataFolder, RunnerTerminal::Answers answers);
