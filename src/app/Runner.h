#pragma once

// What quillstow-run does once its command line is parsed: list the items or print a setting, or hold the
// single-instance lock and change the items or settings, or run all, one or the chosen item through the
// backup engine.

#include <QString>

class ItemStateFile;
struct RunnerOptions;

namespace RunnerExit {
inline constexpr int Done = 0;
inline constexpr int Failed = 1;
inline constexpr int Usage = 2;
// The data folder is not the user's own, its lock cannot be used, or the settings file cannot be read as
// it is: nothing was done.
inline constexpr int Refused = 2;
inline constexpr int AlreadyRunning = 3;
inline constexpr int Interrupted = 130;
} // namespace RunnerExit

// A line on standard error, after the program's name.
void printRunnerError(const QString &text);
// Reads what the runs of the items came to; what cannot be read is said, and counts as not run yet.
void loadItemStates(ItemStateFile &states);

// programFile locates the data folder when no settings file is given, as the desktop program does.
int runRunner(const RunnerOptions &options, const QString &programFile);
