#pragma once

// The rule by which a file counts as changed, shared by the copy step and the changed-files preview.

#include "engine/FileList.h"

#include <sys/stat.h>

#include <cstdint>

// More than two seconds between the last-write times of two copies of equal size counts as a change;
// file systems that keep times in two-second steps then still find an unchanged copy unchanged.
inline constexpr std::int64_t TimeToleranceNs = 2'000'000'000;

inline std::int64_t timeDifferenceNs(const FileList::Status &a, const FileList::Status &b)
{
    const std::int64_t ns = (a.mtimeSec - b.mtimeSec) * 1'000'000'000 +
                            (static_cast<std::int64_t>(a.mtimeNsec) - static_cast<std::int64_t>(b.mtimeNsec));
    return ns < 0 ? -ns : ns;
}

inline bool timeChanged(const FileList::Status &a, const FileList::Status &b)
{
    // Seconds first: a difference of centuries must not overflow the nanosecond arithmetic.
    const std::int64_t seconds = a.mtimeSec - b.mtimeSec;
    if (seconds > 3 || seconds < -3)
        return true;
    return timeDifferenceNs(a, b) > TimeToleranceNs;
}

inline bool timesEqual(const FileList::Status &a, const FileList::Status &b)
{
    return a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec;
}

// A day-based time of -1 or less (before 29 December 1899) is one the list cannot use.
inline bool hasUsableTime(const FileList &list, qsizetype i)
{
    // Some months after 1899-12-30: no time zone moves this back before the limit, so no conversion needed.
    constexpr std::int64_t ClearlyUsableSec = -2'200'000'000;
    return list.status(i).mtimeSec > ClearlyUsableSec || list.time(i) > -1;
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
