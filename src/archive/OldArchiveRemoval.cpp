/*
 * Deletes aged archives of the items just archived from the archive folder, and logs progress and
 * a summary. removeOldArchives first parses the day limit, then lists the folder's entries. Each
 * name is kept unless it passes every filter in turn: it is named for a made item, is a regular
 * file, is not one of the archives just made, lies beyond the limit, and carries a comment that
 * ties it to the matching item's backup folder. Counters of listed, removed and failed files
 * choose the closing log line.
 */
#include "archive/OldArchiveRemoval.h"

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveName.h"
#include "archive/ZipArchiveFile.h"
#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "log/ActivityLog.h"
#include "settings/SettingsModel.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace {

// A whole number with optional leading blanks and sign; nothing may follow the digits.
bool daysLimit(const QString &text, std::int64_t &days)
{
    // Only spaces and tabs are skipped here; the sign and digit rules are left to textToInt64.
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    return textToInt64(text.mid(start), days);
}

bool isNamedForMadeItem(const QString &fileName, const std::vector<MadeArchive> &made)
{
    return std::any_of(made.begin(), made.end(),
                       [&](const MadeArchive &archive) { return isArchiveNameOf(fileName, archive.token); });
}

bool isMade(const QString &fileName, const std::vector<MadeArchive> &made)
{
    // A plain QString comparison, so the match is exact and case-sensitive.
    return std::any_of(made.begin(), made.end(),
                       [&](const MadeArchive &archive) { return archive.fileName == fileName; });
}

// Whether the archive, named as one of the made archives' items names theirs, is that item's: its
// comment names the item's backup folder, or it has none.
bool belongsToMadeItem(ArchiveFolder &folder, const QByteArray &name, const QString &fileName,
                       const std::vector<MadeArchive> &made)
{
    QByteArray comment;
    // A file that cannot be opened as a zip archive yields false and is kept.
    if (!readZipArchiveComment(folder, name, comment))
        return false;
    // Token and comment are checked against the same made archive. An archive named for one item
    // but whose comment names another item's folder is kept, unless a made item with that token
    // packs the named folder.
    return std::any_of(made.begin(), made.end(), [&](const MadeArchive &archive) {
        return isArchiveNameOf(fileName, archive.token) &&
               (comment.isEmpty() || comment == archiveOwnerComment(archive.backupFolder));
    });
}

} // namespace

void removeOldArchives(const SettingsOptions &options, ActivityLog &log, const Clock &clock,
                       const std::vector<MadeArchive> &made)
{
    std::int64_t limit = 0;
    // An unparsable limit stops everything before the folder is opened.
    if (!daysLimit(options.remove_older_than, limit)) {
        log.addtolog(QStringLiteral("..failed to convert days to remove setting to number"));
        return;
    }
    log.addtolog(QStringLiteral("Checking for old files on ") + options.autoarchivefolder + QStringLiteral(".."));

    ArchiveFolder folder(options.autoarchivefolder);
    std::vector<QByteArray> names;
    if (!folder.isOpen() || !folder.entryNames(names)) {
        log.addtolog(QStringLiteral("..error: ") + folder.error());
        log.addtolog(QStringLiteral("..no files removed."));
        return;
    }
    const double now = clock.nowDays();
    qsizetype listed = 0;
    qsizetype removed = 0;
    qsizetype failed = 0;
    for (const QByteArray &name : names) {
        const QString fileName = QFile::decodeName(name);
        struct stat st;
        // Names not meant for any made item are skipped before status is asked for.
        if (!isNamedForMadeItem(fileName, made) || folder.status(name, st) != 0 || !S_ISREG(st.st_mode))
            continue; // links and folders are no archives
        ++listed;
        // The archive this run made is the newest backup there is, whatever the limit says.
        if (isMade(fileName, made))
            continue;
        const double time = fileTimeToDays(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        // The distance is taken either way, so with a limit of 30 a file 31.5 days old goes, and
        // so does one dated 31.5 days ahead. A file exactly 30 days off stays. The comment is read
        // only after the age test, so recent archives are never opened.
        if (std::fabs(now - time) <= static_cast<double>(limit) || !belongsToMadeItem(folder, name, fileName, made))
            continue;
        const QString path = folder.pathOf(name);
        if (folder.removeFile(name) == 0) {
            ++removed;
            if (options.showactions)
                log.addtolog(QStringLiteral("..file ") + path + QStringLiteral(" removed"));
        } else {
            ++failed;
            if (options.showactions)
                log.addtolog(QStringLiteral("..failed to delete ") + path);
        }
    }

    // Failures alone still report "no files removed". The partial message counts against listed,
    // which includes the made and the young archives: with 5 listed, 2 removed and 1 failed it
    // reports "2 of 5".
    if (removed == 0)
        log.addtolog(QStringLiteral("..no files removed."));
    else if (failed == 0)
        log.addtolog(QStringLiteral("..") + QString::number(removed) + QStringLiteral(" files removed"));
    else
        log.addtolog(QStringLiteral("..") + QString::number(removed) + QStringLiteral(" of ") +
                     QString::number(listed) + QStringLiteral(" files was removed"));
}
