#pragma once

// One backup run of one item, and the run over all items. The run owns its two file lists; it reads the
// live settings model, reports through the activity log and the host, and keeps its flags in a RunState
// that whoever hosts it owns.

#include "platform/FolderIdentity.h"
#include "settings/ItemRunState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class ActivityLog;
class ArchiveSteps;
class Clock;
class FileList;
class ItemStateFile;
class RunHost;
class SettingsModel;
enum class RunEnd;
struct RunState;

class BackupEngine
{
public:
    // archive may be null: the after-backup archive step is then skipped.
    BackupEngine(SettingsModel &settings, RunState &state, RunHost &host, ActivityLog &log, Clock &clock,
                 ArchiveSteps *archive = nullptr);

    // Runs the item whose source and target are Asource and Atarget; backupname is the name shown and
    // asked about. True when the run went through all its steps (also when single files failed).
    bool backUpItem(const QString &backupname, const QString &Asource, const QString &Atarget);
    // Every item in list order. True when every backUpItem call returned true.
    bool backupAll();

    // Whether the last backUpItem or backupAll call left anything undone: a run that did not go through, a
    // step that ended with failures, a question that could not be asked, an item refused.
    bool lastRunFailed() const { return m_lastRunFailed; }

    // Where each run of an item is recorded when it ends; none by default.
    void setStateFile(ItemStateFile *states) { m_states = states; }
    // What the last backUpItem call came to; nothing when it ran no item (a run already going on, an abort
    // before it started, an item not in the list).
    const std::optional<ItemRunRecord> &lastRecord() const { return m_lastRecord; }

    // The name of the item's sub-folder in the target: the source's ASCII letters and digits, or empty
    // with dontcreatedir.
    QString sourceFolderName(const QString &source) const;

    // How a run learns whether its backup folder tells names apart by letter case (folderNameCase unless
    // replaced, as a test does to stand for a file system it cannot mount).
    void setNameCaseProbe(std::function<NameCase(const QByteArray &folder)> probe) { m_nameCase = std::move(probe); }

private:
    bool runSteps(const QString &backupname, const QString &Asource, const QString &Atarget);
    bool runGuardedSteps(int row, const QString &Asource, const QString &Atarget, qint64 startMs);
    void archiveAfterBackup(const QString &itemTargetFolder);
    // The run's last line: how it ended and the time since startMs.
    void logRunEnd(RunEnd end, qint64 startMs);
    // Takes source names that the backup folder cannot tell apart out of the run, each pair with its line.
    void reportCaseCollisions(FileList &sourceList);
    void reportSourceChanged(const QString &sourceRoot);
    // The user's own No or Cancel stops the run as the user wanted; an answer the host gave by itself fails it.
    void noteUserStop(RunOutcome stop);
    RunOutcome outcomeOf(bool result) const;
    void recordRun(const QString &Asource, const QString &Atarget, bool result);

    SettingsModel &m_settings;
    RunState &m_state;
    RunHost &m_host;
    ActivityLog &m_log;
    Clock &m_clock;
    ArchiveSteps *m_archive;
    bool m_lastRunFailed = false;
    // Set by the steps of the current run when one of them ended with failures.
    bool m_stepFailed = false;
    bool m_sourceChangeReported = false;
    ItemStateFile *m_states = nullptr;
    // The record of the run going on: its start, counts and, once it ends, its outcome.
    std::optional<ItemRunRecord> m_run;
    std::optional<RunOutcome> m_userStop;
    std::optional<ItemRunRecord> m_lastRecord;
    std::function<NameCase(const QByteArray &folder)> m_nameCase = folderNameCase;
};
