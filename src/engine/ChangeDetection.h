#pragma once

// The rule by which a file counts as changed, shared by the copy step and the changed-files preview: another
// size, or a last-write time that differs by more than the backup's file system can explain. Times are
// compared exactly where that file system keeps nanoseconds, and to its own step where it keeps less (whole
// seconds, or FAT's two seconds). Any time is usable, also one before 1970 or 1899.

#include "engine/FileList.h"
#include "engine/TargetTree.h"

#include <sys/stat.h>

#include <cstdint>

// No file system keeps last-write times more coarsely than in two-second steps (FAT).
inline constexpr std::int64_t CoarsestTimeStepNs = 2'000'000'000;

// The two times lie at least step nanoseconds apart.
inline bool timesApart(const FileList::Status &a, const FileList::Status &b, std::int64_t step)
{
    std::int64_t seconds = 0;
    // Seconds first: a difference of centuries must not overflow the nanosecond arithmetic.
    if (__builtin_sub_overflow(a.mtimeSec, b.mtimeSec, &seconds) || seconds > 3 || seconds < -3)
        return true;
    std::int64_t ns =
        seconds * 1'000'000'000 + (static_cast<std::int64_t>(a.mtimeNsec) - static_cast<std::int64_t>(b.mtimeNsec));
    ns = ns < 0 ? -ns : ns;
    return ns >= step;
}

inline bool timesEqual(const FileList::Status &a, const FileList::Status &b)
{
    return a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec;
}

// The source's time is not the one its copy in tree keeps. The file system's step is learnt only for a
// gap that some file system could explain, so a run that finds equal times never probes.
inline bool timeChanged(const FileList::Status &source, const FileList::Status &copy, const TargetTree &tree)
{
    if (timesEqual(source, copy))
        return false;
    if (timesApart(source, copy, CoarsestTimeStepNs))
        return true;
    return timesApart(source, copy, tree.timeGranularityNs());
}

enum class FileChange
{
    None,
    Size, // also when the times differ
    Time,
};

inline FileChange fileChange(const FileList::Status &source, const FileList::Status &copy, const TargetTree &tree)
{
    if (source.size != copy.size)
        return FileChange::Size;
    return timeChanged(source, copy, tree) ? FileChange::Time : FileChange::None;
}

// A target entry stands for its source counterpart when both are folders or both are files (a target link
// stands for nothing: it is replaced). A source entry that is a link whose target is out of reach says
// nothing about the backup, so whatever the backup holds there stays.
inline bool sameKind(std::uint32_t sourceMode, std::uint32_t targetMode)
{
    if (S_ISLNK(sourceMode))
        return true;
    if (S_ISDIR(sourceMode))
        return S_ISDIR(targetMode);
    return S_ISREG(targetMode);
}
