#pragma once

#include <QString>

// The after-backup archive step as the run sees it. The archive component implements it; a host
// that does not archive passes none.
class ArchiveSteps
{
public:
    virtual ~ArchiveSteps() = default;

    // Packs the item's target folder into its dated zip archive; true on success.
    virtual bool archiveBackupFolder(const QString &itemTargetFolder) = 0;
    // Removes the archives older than the configured number of days.
    virtual void removeExpiredArchives() = 0;
};
