/*
 * Lists the folder once and removes the leftover temporary archives of the given stem, logging
 * each removal or failure; a folder that cannot be listed is left untouched.
 */
#include "archive/UnfinishedArchiveRemoval.h"

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveName.h"
#include "log/ActivityLog.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

void removeUnfinishedArchives(ArchiveFolder &folder, const QString &stem, qint64 before, ActivityLog &log)
{
    std::vector<QByteArray> names;
    if (!folder.entryNames(names))
        return; // nothing is removed from a folder that cannot be read; packing reports what is wrong
    for (const QByteArray &name : names) {
        struct stat st;
        // The age test is strict, so a file last written in exactly the `before` second stays, as
        // do files owned by another effective user.
        if (!isArchiveTemporaryOf(QFile::decodeName(name), stem) || folder.status(name, st) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtim.tv_sec >= before)
            continue;
        const QString path = folder.pathOf(name);
        if (folder.removeFile(name) == 0)
            log.addtolog(QStringLiteral("..removed unfinished archive ") + path);
        else
            log.addtolog(QStringLiteral("..failed to delete ") + path);
    }
}
