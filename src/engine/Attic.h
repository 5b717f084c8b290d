#pragma once

// An item's attic: what synchronisation takes out of the backup folder, and the earlier copy that a
// changed file replaces, is moved here instead of being deleted, so that a mistaken deletion or a source
// file damaged by a program can be undone. Each run that moves something gets a folder named after its
// start ("2026-01-31 140509") holding the moved entries at their paths in the backup. A move is a rename
// within one file system, never a copy; every folder, rename and removal is resolved from open folders
// without following a link (TargetTree), so nothing outside the attic and the backup folder changes.

#include "engine/TargetTree.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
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

    // The attic is the entry `name` of the target folder (atticNameOf); runStart names this run's folder (or
    // the first second after it whose name no earlier run has taken).
    Attic(const QByteArray &targetFolder, const QByteArray &name, const QDateTime &runStart);

    // The folder name of a run that started at this local time, and the start a folder name stands for
    // (invalid for a name that is not a run's).
    static QString runName(const QDateTime &start);
    static QDateTime runStart(QStringView name);

    // The attic's full path, for display.
    QString path() const;
    QString runPath(std::string_view run) const;

    // Moves the entry `name` of the folder open as from, found at `relative` in the backup folder, to the
    // same path in this run's folder. 0, or the errno value of the failure (ENOENT: nothing stood there;
    // EXDEV: the attic lies on another file system; EEXIST: this run's folder holds that path already).
    int moveIn(const FolderHandle &from, std::string_view name, std::string_view relative);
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
    void removeRunsOlderThan(RunContext &context, std::int64_t days, const QDateTime &now) const;
    // Removes runs, oldest first and never this run's, until `bytes` fit on the attic's file system; a
    // line for each. How many went.
    int makeRoom(RunContext &context, std::int64_t bytes) const;

private:
    bool removeRun(RunContext &context, const Run &run, const QString &reason) const;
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
    std::int64_t m_filesMoved = 0;
};
