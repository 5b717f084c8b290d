#pragma once

// The versions of one file that an item's backup keeps: the mirror's copy, the earlier copies in the
// attic's runs, and the copies in the item's archives.

#include "archive/ZipTimeFields.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class BackupPlace;

struct FileVersion
{
    enum class Kind
    {
        Mirror,
        Attic,
        Archive,
    };

    Kind kind = Kind::Mirror;
    QString where; // the attic run's name or the archive's path; empty for the mirror
    std::int64_t size = 0;
    PosixTime modified;
};

// The file at relative (a normal relative path) in the mirror, then in the attic's runs newest first, then
// in the item's archives newest first. What could not be read is named in problems, one sentence each.
std::vector<FileVersion> listFileVersions(const BackupPlace &place, const std::string &relative, QStringList &problems);
