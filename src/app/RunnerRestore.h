#pragma once

// The commands of quillstow-run that get files back: --restore (the caller holds the data folder's lock, as
// for a run, so no run changes the backup meanwhile) and --list-versions. The work is the restore core's;
// these parse nothing more and print what it reports.

struct RunnerOptions;
class SettingsModel;

int restoreFiles(const RunnerOptions &options, const SettingsModel &settings);
int listVersions(const RunnerOptions &options, const SettingsModel &settings);
