#pragma once

#include <QString>

class ActivityLog;
class ArchiveFolder;

// Removes what an archive of the item left in the archive's folder when its program was killed while
// writing it: regular files of the user's own, not links, named as isArchiveTemporaryOf says for the
// stem, and last written before `before` (seconds since the epoch). A newer one may belong to an
// archive another run is writing right now. Each removal is logged.
void removeUnfinishedArchives(ArchiveFolder &folder, const QString &stem, qint64 before, ActivityLog &log);
