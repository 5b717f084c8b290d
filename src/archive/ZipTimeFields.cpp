/*
 * Writes and reads back the time stamps an entry carries beyond its DOS time. setEntryTimes
 * replaces an entry's extra fields with those the builders here produce. entryModified reads them
 * back from the central directory through storedField, trying NTFS, then extended, then libzip's
 * DOS time, and reports the resolution it found. entryIsOlderThan uses that resolution to compare
 * a file's time with the stored one.
 */
#include "archive/ZipTimeFields.h"

#include <zip.h>

#include <QtEndian>

#include <algorithm>
#include <climits>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t FileTimeEpochOffset = 11644473600;
// Tag and byte count of the NTFS attribute that holds the three times, each an 8-byte tick count.
constexpr char NtfsTimeAttributeTag = 0x0001;
constexpr std::uint16_t NtfsTimeAttributeSize = 24;
// Flag bits in the first byte of the extended field, naming the times that follow it.
constexpr char ExtendedTimeHasModified = 0x01;
constexpr char ExtendedTimeHasAccessed = 0x02;

template <typename T> void appendLittleEndian(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// The extended field holds 32-bit seconds; times outside that range are clamped rather than wrapped.
std::int32_t toUnix32(const PosixTime &time)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(time.seconds, INT32_MIN, INT32_MAX));
}

// The first field `id` in the central directory copy of entry `index`. An absent field yields an
// empty array, which every parser here rejects.
QByteArray storedField(zip *archive, std::uint64_t index, std::uint16_t id)
{
    zip_uint16_t length = 0;
    const zip_uint8_t *data = zip_file_extra_field_get_by_id(archive, index, id, 0, &length, ZIP_FL_CENTRAL);
    if (!data)
        return {};
    return QByteArray(reinterpret_cast<const char *>(data), length);
}

} // namespace

std::int64_t toFileTimeTicks(const PosixTime &time)
{
    // Nanoseconds are truncated to whole ticks: 1 s and 250 ns after 1970 give (1 + 11644473600) *
    // 10000000 + 2.
    return (time.seconds + FileTimeEpochOffset) * TicksPerSecond + time.nanoseconds / 100;
}

QByteArray ntfsExtraField(const EntryTimes &times)
{
    QByteArray field;
    appendLittleEndian<std::uint32_t>(field, 0); // reserved
    appendLittleEndian<std::uint16_t>(field, NtfsTimeAttributeTag);
    appendLittleEndian<std::uint16_t>(field, NtfsTimeAttributeSize);
    appendLittleEndian<std::int64_t>(field, toFileTimeTicks(times.modified));
    appendLittleEndian<std::int64_t>(field, toFileTimeTicks(times.accessed));
    appendLittleEndian<std::int64_t>(field, toFileTimeTicks(times.created));
    return field;
}

QByteArray extendedTimeLocalField(const EntryTimes &times)
{
    QByteArray field(1, ExtendedTimeHasModified | ExtendedTimeHasAccessed);
    appendLittleEndian<std::int32_t>(field, toUnix32(times.modified));
    appendLittleEndian<std::int32_t>(field, toUnix32(times.accessed));
    return field;
}

QByteArray extendedTimeCentralField(const EntryTimes &times)
{
    // The central copy keeps the local flags but carries only the modification time.
    QByteArray field(1, ExtendedTimeHasModified | ExtendedTimeHasAccessed);
    appendLittleEndian<std::int32_t>(field, toUnix32(times.modified));
    return field;
}

bool parseNtfsModified(const QByteArray &field, std::int64_t &ticks)
{
    // Reserved word, then tagged attributes; tag 1 holds modified, accessed, created.
    qsizetype pos = 4;
    while (pos + 4 <= field.size()) {
        const auto tag = qFromLittleEndian<std::uint16_t>(field.constData() + pos);
        const auto size = qFromLittleEndian<std::uint16_t>(field.constData() + pos + 2);
        pos += 4;
        // An attribute that claims more bytes than remain makes the whole field unreadable rather
        // than reading past its end.
        if (pos + size > field.size())
            return false;
        // A time attribute shorter than 8 bytes carries no modification time and is stepped over
        // like any other tag.
        if (tag == NtfsTimeAttributeTag && size >= 8) {
            ticks = qFromLittleEndian<std::int64_t>(field.constData() + pos);
            return true;
        }
        pos += size;
    }
    return false;
}

bool parseExtendedTimeModified(const QByteArray &field, std::int64_t &seconds)
{
    // One flag byte plus four bytes of seconds are needed, and the flag must say that the
    // modification time is present.
    if (field.size() < 5 || !(field.at(0) & ExtendedTimeHasModified))
        return false;
    seconds = qFromLittleEndian<std::int32_t>(field.constData() + 1);
    return true;
}

bool setEntryTimes(zip *archive, std::uint64_t index, const EntryTimes &times)
{
    // ZIP_EXTRA_FIELD_NEW adds a field rather than overwriting one, which is why every old field
    // is deleted first.
    const auto set = [&](std::uint16_t id, const QByteArray &data, zip_flags_t where) {
        return zip_file_extra_field_set(archive, index, id, ZIP_EXTRA_FIELD_NEW,
                                        reinterpret_cast<const zip_uint8_t *>(data.constData()),
                                        static_cast<zip_uint16_t>(data.size()), where) == 0;
    };
    // A replaced entry keeps the fields of the entry it replaces; drop them so none is doubled. The
    // NTFS field goes to the central directory only, where the readers that use it look; the local
    // header carries the extended field that unzip reads, and each entry stays 36 bytes smaller.
    zip_file_extra_field_delete(archive, index, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    // The steps run in order and stop at the first failure, leaving those already done in place;
    // the DOS time gets whole seconds only.
    return zip_file_set_mtime(archive, index, static_cast<time_t>(times.modified.seconds), 0) == 0 &&
           set(NtfsExtraFieldId, ntfsExtraField(times), ZIP_FL_CENTRAL) &&
           set(ExtendedTimeExtraFieldId, extendedTimeLocalField(times), ZIP_FL_LOCAL) &&
           set(ExtendedTimeExtraFieldId, extendedTimeCentralField(times), ZIP_FL_CENTRAL);
}

bool entryModified(zip *archive, std::uint64_t index, PosixTime &modified, std::int64_t &resolutionTicks)
{
    std::int64_t ticks = 0;
    if (parseNtfsModified(storedField(archive, index, NtfsExtraFieldId), ticks)) {
        // Floor division keeps nanoseconds at or above zero before 1970: 5 ticks before the epoch
        // give sinceEpoch = -5, seconds = -1 and nanoseconds = (-5 + 10000000) * 100 = 999999500.
        const std::int64_t sinceEpoch = ticks - FileTimeEpochOffset * TicksPerSecond;
        const std::int64_t seconds = sinceEpoch >= 0 ? sinceEpoch / TicksPerSecond
                                                     : -((-sinceEpoch + TicksPerSecond - 1) / TicksPerSecond);
        modified = {seconds, (sinceEpoch - seconds * TicksPerSecond) * 100};
        resolutionTicks = 1;
        return true;
    }
    std::int64_t seconds = 0;
    resolutionTicks = TicksPerSecond;
    if (!parseExtendedTimeModified(storedField(archive, index, ExtendedTimeExtraFieldId), seconds)) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_MTIME))
            return false;
        seconds = st.mtime;
        resolutionTicks = 2 * TicksPerSecond;
    }
    modified = {seconds, 0};
    return true;
}

bool entryIsOlderThan(zip *archive, std::uint64_t index, const PosixTime &fileModified)
{
    const std::int64_t fileTicks = toFileTimeTicks(fileModified);
    PosixTime stored;
    std::int64_t resolution = 1;
    // An entry without any time counts as older, so it is written again.
    if (!entryModified(archive, index, stored, resolution))
        return true;
    if (resolution == 1)
        return toFileTimeTicks(stored) < fileTicks;
    // The file's time is rounded down to a multiple of the resolution, counted from 1601, before
    // comparing. With 2 s, a file at 125000000 ticks becomes 120000000, so an entry storing
    // 120000000 is not older.
    return toFileTimeTicks(stored) < fileTicks - (fileTicks % resolution);
}
