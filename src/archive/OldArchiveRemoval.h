#pragma once

#include <QStringList>

class ActivityLog;
class Clock;
struct SettingsOptions;

// Deletes the archives of the given name tokens (ArchiveNameToken) directly in the archive folder
// whose time lies more than remove_older_than days from now, either way: files named as
// IsArchiveNameOf says, whatever the letter case of ".zip". Other files, other items' archives and
// sub-folders are never touched. Each step is reported through the log.
void removeOldArchives(const SettingsOptions &options, ActivityLog &log, const Clock &clock,
                       const QStringList &archiveTokens);
