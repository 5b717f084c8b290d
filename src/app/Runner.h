#pragma once

// What quillstow-run does once its command line is parsed: list the items, or hold the single-instance
// lock and run all, one or the chosen item through the backup engine.

#include <QString>

struct RunnerOptions;

namespace RunnerExit {
inline constexpr int Done = 0;
inline constexpr int Failed = 1;
inline constexpr int Usage = 2;
inline constexpr int AlreadyRunning = 3;
inline constexpr int Interrupted = 130;
} // namespace RunnerExit

// programFile locates the data folder when no settings file is given, as the desktop program does.
int runRunner(const RunnerOptions &options, const QString &programFile);
