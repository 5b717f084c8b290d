#pragma once

// Verification of backups: every file that the size-and-time rule takes for an unchanged copy is read on
// both sides and compared by content, so that silent corruption, a torn copy or a file changed without a
// change of its time comes to light. The backup folder is found, refused and read as a run finds,
// refuses and reads it: through its TargetTree, never through a link. Without repair nothing is written;
// with it the files that differ are copied again by the run's own copy step, which (with the attic on) moves
// the copies they replace into the item's attic.

#include <QString>

#include <cstdint>
#include <vector>

class ActivityLog;
class Attic;
class Clock;
class FileList;
class SettingsModel;
class RunContext;
class RunHost;
class TargetTree;
struct RunState;

class BackupVerifier
{
public:
    // What one verification found.
    struct Counts
    {
        int compared = 0;       // pairs read on both sides
        std::int64_t bytes = 0; // the bytes of each side of them
        int differing = 0;      // pairs whose contents differ
        int unreadable = 0;     // pairs that could not be read whole, or changed while they were read
        int notCompared = 0;    // source files the backup lacks or holds with another size, time or kind
        int copiedAgain = 0;    // differing files copied again (with repair)
    };

    // clock names the attic run of a repair.
    BackupVerifier(SettingsModel &settings, RunState &state, RunHost &host, ActivityLog &log, Clock &clock);

    // Verifies the item of that row (0-based); with repair, copies every file found to differ again. True
    // when every pair compared holds the same content and nothing stood in the way (an unreadable file or
    // folder, an item refused, an interruption, a failed copy).
    bool verifyItem(int row, bool repair);
    // Every item in list order; true when every item's verification was.
    bool verifyAll(bool repair);

    // What the last verifyItem found.
    const Counts &counts() const { return m_counts; }

private:
    bool verifySteps(int row, bool repair);
    // Reads every pair of equal size and time; marks those whose contents differ in differing.
    bool compareTrees(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
                      const QString &itemFolder, std::vector<bool> &differing);
    // Copies the files marked in differing again; the source list keeps only them and their folders. attic
    // (may be null) takes the copies they replace.
    bool copyAgain(RunContext &context, FileList &source, const FileList &target, const TargetTree &tree,
                   const QString &itemFolder, const std::vector<bool> &differing, Attic *attic);

    SettingsModel &m_settings;
    RunState &m_state;
    RunHost &m_host;
    ActivityLog &m_log;
    Clock &m_clock;
    Counts m_counts;
};
