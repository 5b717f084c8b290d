#pragma once

class ActivityLog;
class Clock;
struct SettingsOptions;

// Deletes every "*.zip" (any letter case) directly in the archive folder whose time lies more than
// remove_older_than days from now, either way; sub-folders and other files are never touched. Each
// step is reported through the log.
void removeOldArchives(const SettingsOptions &options, ActivityLog &log, const Clock &clock);
