/*
 * Turns a FileList's recorded read failures and skipped mount points into log lines, each path
 * built from the list's root and the entry's relative path decoded from file-system bytes.
 */
#include "engine/ListingProblems.h"

#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "log/ActivityLog.h"

bool logListingProblems(ActivityLog &log, const FileList &list)
{
    for (const FileList::Problem &problem : list.problems()) {
        QString path = list.root() + decodeRelative(problem.relativePath);
        // Strips the slash that ends a folder's path, except when the path is the lone root "/".
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        log.addFailure((problem.folder ? QStringLiteral("..cannot read folder ") : QStringLiteral("..cannot read ")) +
                       path + QStringLiteral(": ") + qt_error_string(problem.error));
    }
    return !list.problems().empty();
}

void logMountPoints(ActivityLog &log, const FileList &list)
{
    for (const std::string &point : list.mountPoints())
        log.addtolog(QStringLiteral("..not entering ") + list.root() + decodeRelative(point) +
                     QStringLiteral(": another file system is mounted there"));
}
