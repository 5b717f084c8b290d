#pragma once

#include <cstdint>

struct SettingsOptions;

// The free-space warning limit in MBytes, read from the spacelimit text as the numeric edit field reads
// its whole-number value: decimal, or hexadecimal after "0x", anything else 0.
std::int64_t SpaceLimitMb(const SettingsOptions &options);
