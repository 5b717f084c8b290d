#pragma once

// An item's attic: what synchronisation takes out of the backup folder, and the earlier copy that a
// changed file replaces, is moved here instead of being deleted, so that a mistaken deletion or a source
// file damaged by a program can be undone. Each run that moves something gets a folder named after its
// start ("2026-01-31 140509") holding the moved entries at their paths in the backup. A move is a rename
// within one file system, never a copy, so the attic lies on the backup folder's file system (atticPlaceOf);
// every folder, rename and removal is resolved from open folders without following a link or crossing a
// mount (TargetTree), so nothing outside the attic and the backup folder changes, and a mount point is
// never moved in nor removed with a run.

#include "engine/TargetTree.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class RunContext;

class Attic
{
public:
    // One run's folder.
    struct Run
    {
        std::string name;
        QDateTime start;
    };

    // The attic is the folder of tree (ItemBackupFolder::atticTree), shown as path; runStart names this run's
    // folder (or the first second after it whose name no earlier run has taken).
    Attic(TargetTree tree, const QString &path, const QDateTime &runStart);

    // The folder name of a run that started at this local time, and the start a folder name stands for
    // (invalid for a name that is not a run's).
    static QString runName(const QDateTime &start);
    static QDateTime runStart(QStringView name);

    // The attic's full path, for display.
    QString path() const;
    QString runPath(std::string_view run) const;

    // Moves the entry `name` of the folder open as from, found at `relative` in the backup folder, to the
    // same path in this run's folder. 0, or the errno value of the failure (ENOENT: nothing stood there;
    // EXDEV: the attic lies on another file system; EEXIST: this run's folder holds that path already;
    // EBUSY: a file system is mounted at or inside the entry, whose path in the backup goes to mountPoint).
    int moveIn(const FolderHandle &from, std::string_view name, std::string_view relative,
               std::string *mountPoint = nullptr);
    // The line for a move that failed with error: what stood in the way (a link, a mount point) or why.
    // path is the entry's full path; mountPoint, for EBUSY, the full path of what is mounted in it.
    QString moveFailureLine(const QString &path, int error, const QString &mountPoint = {}) const;
    // Counts what a move took (a folder counts the files in it) and, with showactions, says so.
    void noteMoved(RunContext &context, const QString &path, std::int64_t files);
    std::int64_t filesMoved() const { return m_filesMoved; }
    // The run's summary line, when anything went into the attic.
    void report(RunContext &context) const;

    // The run folders, oldest first; false with error set when the attic cannot be read (a missing attic
    // has no runs). Entries that are not folders named as runs are no runs and never touched.
    bool runs(std::vector<Run> &found, int &error) const { return listRuns(m_tree, found, error); }
    // The same for the attic folder of the tree.
    static bool listRuns(const TargetTree &attic, std::vector<Run> &found, int &error);

    // Removes the runs that started more than `days` days before now, never the newest one nor this run's;
    // days of 0 (or less) keep every run. A line for each.
    void removeRunsOlderThan(RunContext &context, std::int64_t days, const QDateTime &now);
    // For a copy of `bytes` bytes (to `path`) into the folder `into` that found the disk full: removes runs,
    // oldest first, never the newest one nor this run's, until the copy fits, but only where that can help:
    // the attic lies on the copy's file system, and its free space with what those runs hold is enough.
    // Otherwise nothing is removed. A line says which case it is, and one more names each run removed.
    // How many went.
    int makeRoom(RunContext &context, std::int64_t bytes, const FolderHandle &into, const QString &path);
    // A run could not be removed, whole or in part (a mount point inside it stays): the step failed.
    bool removalFailed() const { return m_removalFailed; }

private:
    bool removeRun(RunContext &context, const Run &run, const QString &reason);
    // The runs pruning and making room may remove: all but the newest and this run's, oldest first.
    std::vector<Run> removableRuns() const;
    // Makes this run's own folder at its first move; 0 or errno.
    int claimRunFolder();

    TargetTree m_tree;
    QString m_path;
    QDateTime m_runStart;
    std::string m_runName;
    bool m_claimed = false;
    // The attic folder last moved into, kept open for the next entries of the same folder.
    std::string m_folderRelative;
    FolderHandle m_folder;
    // The attic folder the last move went to, to name what stood in its way.
    std::string m_lastFolder;
    std::int64_t m_filesMoved = 0;
    bool m_removalFailed = false;
    // What removing each earlier run gives back, learnt when the disk first fills up.
    std::map<std::string, std::int64_t> m_heldBytes;
};
