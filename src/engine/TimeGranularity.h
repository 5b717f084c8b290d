#pragma once

// How finely a file system keeps last-write times: the largest gap between a time set on a file and the
// time the file system keeps for it. 1 where nanoseconds are kept, 1000 for microseconds, 1 s for whole
// seconds, 2 s for FAT's two-second steps.

#include <cstdint>
#include <ctime>

class FolderHandle;

// The granularity that explains why a file system kept the time kept for the time set (an odd second): the
// smallest of the usual steps that covers the gap, or two seconds when an even second was kept.
std::int64_t granularityFromProbe(const struct timespec &set, const struct timespec &kept);

// Learnt from the folder's file system: FAT and exFAT by their type, any other by a probe file made,
// timed and removed in the folder. 1 (exact) when the probe cannot be made.
std::int64_t fileSystemTimeGranularity(const FolderHandle &folder);
