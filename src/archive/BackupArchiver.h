#pragma once

// The after-backup archive step: packs an item's backup folder into its zip archive in the archive
// folder and removes archives past their age, reporting through the log and the host's step bar.

#include "archive/OldArchiveRemoval.h"
#include "archive/ZipArchiver.h"
#include "engine/ArchiveSteps.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <vector>

class ActivityLog;
class Clock;
class RunHost;
struct RunState;
struct SettingsOptions;

class BackupArchiver final : public ArchiveSteps
{
public:
    // The settings are read at every call, so changes act at once. What the clock says now is taken
    // as the start of the program (or run) that archives: temporary files older than that were left by
    // one that was killed.
    BackupArchiver(const SettingsOptions &options, ActivityLog &log, RunHost &host, RunState &state, Clock &clock,
                   const QLocale &locale = QLocale::system());

    // Each line of the text names one folder; see createArchives.
    bool archiveBackupFolder(const QString &itemTargetFolder) override;
    // Archives every non-empty entry in order; true when every archive was made whole. A file or
    // folder that cannot be read is left out with a line naming it and the archive made of the rest,
    // which counts as a failure. A failure never stops the loop. What an earlier archive of the same
    // item left when it was killed is removed first.
    bool createArchives(const QStringList &folders);
    // Removes the old archives of the folders archived whole by the last createArchives, and only
    // theirs (see removeOldArchives); the archives just made stay.
    void removeExpiredArchives() override;

    // The zip component's progress event: every 20th moves the step bar and lets events through; a
    // set abort flag stops the running archive.
    void zipProgress(const ZipProgressDetails &details);

private:
    enum class Outcome
    {
        Made,
        MadeWithoutSome, // some files could not be read
        Failed,
    };

    // fileName receives the archive's name in its folder.
    Outcome createArchive(const QString &folder, QString &fileName);

    const SettingsOptions &m_options;
    ActivityLog &m_log;
    RunHost &m_host;
    RunState &m_state;
    Clock &m_clock;
    QLocale m_locale;
    QDateTime m_startedAt;
    ZipArchiver m_zip;
    // The archives made whole since the last removal.
    std::vector<MadeArchive> m_made;
    // Counts progress events over the program's life, not per archive: the first display of an
    // archive may come after fewer than 20 of its own events.
    int m_progressCounter = 0;
};
