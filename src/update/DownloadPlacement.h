#pragma once

// Where a download's bytes go: a new file under a temporary name beside its target, the user's own
// (mode 0600) and never created through a link, moved over the target in one step only once it is
// complete (and, for an installer, checked). A download that fails or is refused leaves the target as
// it was.

#include <QString>

#include <memory>

class FileStream;

// The default limit of one download: what an installer may reasonably be.
inline constexpr qint64 DefaultMaxDownloadSize = qint64(2) * 1024 * 1024 * 1024;

// Opens a new file ".<target's name>.<random>.part" in target's folder for writing, with forcedSize as
// the size its progress events report. Null with error set when no such file can be created.
std::unique_ptr<FileStream> createTemporaryBeside(const QString &target, qint64 forcedSize, QString &temporaryFile,
                                                  QString &error);

// Renames temporaryFile over target; a link at target is replaced, not followed.
bool placeDownload(const QString &temporaryFile, const QString &target, QString &error);

// The bytes a new file may still take in folder, measured at its nearest existing folder; -1 when unknown.
qint64 freeSpaceFor(const QString &folder);
