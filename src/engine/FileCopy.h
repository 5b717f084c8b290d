#pragma once

// Copying one file without ever destroying the previous copy: the content goes into a temporary file in
// the target's folder, which gets the source's permission bits and times and is then renamed over the
// target. A cancelled or failed copy removes its temporary file and leaves the old target whole.

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string_view>

// Called after every chunk written; false cancels the copy (errno value ECANCELED).
using CopyProgressFn = std::function<bool(std::int64_t written, std::int64_t total)>;

// 0 on success, else the errno value of the failure. ENOENT when the source no longer exists.
int copyFileReplacing(const QByteArray &source, const QByteArray &target, const CopyProgressFn &progress);

// True for the name of a temporary file a copy creates (and a killed process may leave behind).
bool isCopyLeftoverName(std::string_view name);
