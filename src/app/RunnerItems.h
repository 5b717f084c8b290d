#pragma once

// The commands of quillstow-run that read or change the settings file instead of running a backup:
// --list (as lines or JSON), --get, and --add, --modify, --remove and --set, which go through the item
// editor's rules and messages and the option table, as the settings window does.

struct RunnerOptions;
class ItemStateFile;
class ListBoxLines;
class SettingsModel;

// Prints the items with what their runs came to and whether they are stale at now, one tab-separated line
// each or (json) one JSON array.
int listItems(const SettingsModel &settings, const ItemStateFile &states, double now, bool json);
// Prints the value of options.key.
int getOption(const RunnerOptions &options, const SettingsModel &settings);
// --add, --modify, --remove or --set on the loaded settings, the caller holding the data folder's lock.
// Writes the settings file only when the change was accepted.
int editSettings(const RunnerOptions &options, SettingsModel &settings);

// The 0-based row of the item numbered as --list numbers them, or -1 with the reason printed.
int itemRow(int number, const ListBoxLines &items);
