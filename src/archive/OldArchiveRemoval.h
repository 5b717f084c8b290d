#pragma once

#include <QString>

#include <vector>

class ActivityLog;
class Clock;
struct SettingsOptions;

// An archive the archive step has just made whole.
struct MadeArchive
{
    QString token;        // its item's name token (archiveNameToken)
    QString backupFolder; // the folder it packs
    QString fileName;     // its name in the archive folder
};

// Deletes the old archives of the items whose archives were just made: files directly in the archive
// folder, named as isArchiveNameOf says for one of their tokens (whatever the letter case of ".zip"),
// whose time lies more than remove_older_than days from now, either way. Only regular files that are
// readable zip archives go, and only when their comment names that item's backup folder or nothing
// (as archives made before it was written): two folders whose names give the same token keep each
// other's archives. The archives just made stay whatever the limit. Links, other files, other items'
// archives and sub-folders are never touched; the folder is read without following a link another
// user planted (ArchiveFolder). Each step is reported through the log.
void removeOldArchives(const SettingsOptions &options, ActivityLog &log, const Clock &clock,
                       const std::vector<MadeArchive> &made);
