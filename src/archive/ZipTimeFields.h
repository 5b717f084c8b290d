#pragma once

// The time stamps an archive entry carries besides its DOS time: the NTFS extra field (0x000a,
// 100 ns ticks since 1601) and the extended time stamp field (0x5455, Unix seconds).

#include <QByteArray>

#include <cstdint>

struct zip;

struct PosixTime
{
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

struct EntryTimes
{
    PosixTime modified;
    PosixTime accessed;
    PosixTime created;
};

inline constexpr std::uint16_t NtfsExtraFieldId = 0x000a;
inline constexpr std::uint16_t ExtendedTimeExtraFieldId = 0x5455;
inline constexpr std::int64_t TicksPerSecond = 10000000;

// 100 ns ticks since 1601-01-01 UTC, the unit of the NTFS field.
std::int64_t toFileTimeTicks(const PosixTime &time);

QByteArray ntfsExtraField(const EntryTimes &times);           // 32 bytes, local and central alike
QByteArray extendedTimeLocalField(const EntryTimes &times);   // flags, modified, accessed: 9 bytes
QByteArray extendedTimeCentralField(const EntryTimes &times); // flags, modified: 5 bytes

bool parseNtfsModified(const QByteArray &field, std::int64_t &ticks);
bool parseExtendedTimeModified(const QByteArray &field, std::int64_t &seconds);

// Writes the DOS time and both time fields of entry `index`, replacing any it had.
bool setEntryTimes(zip *archive, std::uint64_t index, const EntryTimes &times);

// The modification time the entry carries, at the finest resolution it has (NTFS 100 ns, extended 1 s,
// DOS 2 s); resolutionTicks tells which, in 100 ns ticks. False when it carries none.
bool entryModified(zip *archive, std::uint64_t index, PosixTime &modified, std::int64_t &resolutionTicks);

// True when the stored entry is older than `fileModified`, compared at the finest resolution the
// entry carries (NTFS 100 ns, extended 1 s, DOS 2 s), so that an unchanged file is never repacked.
bool entryIsOlderThan(zip *archive, std::uint64_t index, const PosixTime &fileModified);
