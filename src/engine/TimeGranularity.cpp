#include "engine/TimeGranularity.h"

#include "engine/ChangeDetection.h"
#include "engine/FileCopy.h"
#include "engine/TargetTree.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <string>

namespace {

constexpr unsigned long FatMagic = 0x4d44;
constexpr unsigned long ExfatMagic = 0x2011BAB0;

// An odd second and nine significant digits of nanoseconds: every coarser step shows in what is kept.
constexpr struct timespec ProbeTime = {1'000'000'001, 123'456'789};

} // namespace

std::int64_t granularityFromProbe(const struct timespec &set, const struct timespec &kept)
{
    const std::int64_t seconds = std::int64_t(set.tv_sec) - std::int64_t(kept.tv_sec);
    if (seconds > 2 || seconds < -2)
        return CoarsestTimeStepNs;
    // An odd second kept as a neighbouring even one: two-second steps, whichever way they round.
    if (seconds != 0 && kept.tv_nsec == 0 && kept.tv_sec % 2 == 0 && set.tv_sec % 2 != 0)
        return CoarsestTimeStepNs;
    std::int64_t gap = seconds * 1'000'000'000 + (std::int64_t(set.tv_nsec) - std::int64_t(kept.tv_nsec));
    gap = gap < 0 ? -gap : gap;
    for (const std::int64_t step : {std::int64_t(1), std::int64_t(1'000), std::int64_t(1'000'000),
                                    std::int64_t(10'000'000), std::int64_t(100'000'000), std::int64_t(1'000'000'000)}) {
        if (gap < step)
            return step;
    }
    return CoarsestTimeStepNs;
}

std::int64_t fileSystemTimeGranularity(const FolderHandle &folder)
{
    struct statfs fs;
    if (::fstatfs(folder.fd(), &fs) == 0) {
        const auto type = static_cast<unsigned long>(fs.f_type);
        if (type == FatMagic || type == ExfatMagic)
            return CoarsestTimeStepNs;
    }
    // Named as a copy's temporary file is, so that a killed run leaves nothing the next one keeps.
    std::string name;
    const int fd = createCopyTemporary(folder, name);
    if (fd < 0)
        return 1;
    const struct timespec times[2] = {ProbeTime, ProbeTime};
    struct stat st;
    std::int64_t granularity = 1;
    if (::futimens(fd, times) == 0 && ::fstat(fd, &st) == 0)
        granularity = granularityFromProbe(ProbeTime, st.st_mtim);
    ::close(fd);
    ::unlinkat(folder.fd(), name.c_str(), 0);
    return granularity;
}
