#pragma once

// What a restore is to write, worked out before anything is written: one entry for each file and folder,
// with the version it comes from (the mirror, an attic run, an archive), its mode and its time. A plan is
// made from the mirror as it is, from the mirror and the attic as the backup held them at a time, or from
// one of the item's archives.

#include "archive/ZipTimeFields.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BackupPlace;

struct RestoreRequest
{
    std::vector<std::string> paths; // normal relative paths (normalRelativePath); none: everything
    // The files as they were then: of each file, the copy last written by then (the newest such) among the
    // copies the backup still held then: the mirror's, and those attic runs took out of it after that time.
    // A file deleted before then is not restored; a version's own time restores that version.
    std::optional<QDateTime> asOf;
    QString archive; // restore from this archive of the item instead
};

struct RestoreEntry
{
    enum class From
    {
        Mirror,
        Attic,
        Archive,
    };

    std::string relative;
    bool folder = false;
    std::int64_t size = 0;
    std::uint32_t mode = 0; // st_mode
    PosixTime modified;
    From from = From::Mirror;
    std::string run;               // the attic run's folder, for From::Attic
    std::uint64_t archiveIndex = 0; // for From::Archive
};

struct RestorePlan
{
    QString archive;                   // the archive the entries come from, for From::Archive
    std::vector<RestoreEntry> entries; // by path: a folder before what it holds
    // What could not be read, was refused, or was asked for and is not there: one sentence each.
    QStringList problems;

    std::int64_t fileCount() const;
    std::int64_t byteCount() const;
};

// Builds the plan for the request. False, with the reason in error, when the request cannot be met at all:
// an archive that cannot be read or that is the backup of another folder.
bool planRestore(const BackupPlace &place, const RestoreRequest &request, RestorePlan &plan, QString &error);
