#pragma once

// One folder of an item's backup, one level deep, as the backup holds it now or held it at a moment: what a
// window browsing a large backup lists when a folder is opened, not before.

#include "archive/ZipTimeFields.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BackupPlace;

struct BackupEntry
{
    std::string name;
    bool folder = false;
    std::int64_t size = 0;
    PosixTime modified;
};

// The entries of the folder at relative ("" for the top), folders first, then by name. Without a moment,
// the mirror's; at a moment, the copy of each file that stood for it then (RestoreMoment's rule) and every
// folder the mirror or a later attic run holds. Links and other entries that are no copies of the program's
// are left out. False, with why in error, when a folder could not be read; a folder that is not there has
// no entries.
bool listBackupFolder(const BackupPlace &place, const std::string &relative, const std::optional<QDateTime> &asOf,
                      std::vector<BackupEntry> &entries, QString &error);
