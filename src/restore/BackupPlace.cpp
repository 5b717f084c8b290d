/*
 * Gathers where an item's backup lives: the mirror and attic trees, the item and attic folders,
 * and, when an archive folder is set, the folder and name stem of its archives. archives() lists
 * the files there that match the stem and whose zip comment is empty or names this item, newest
 * first.
 */
#include "restore/BackupPlace.h"

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveName.h"
#include "archive/ZipArchiveFile.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

BackupPlace::BackupPlace(const SettingsOptions &options, const QString &source, const QString &target)
    : m_source(source), m_backupFolder(source, target, options.dontcreatedir),
      m_itemFolder(itemFolderOf(source, target, options.dontcreatedir)), m_atticFolder(m_backupFolder.attic.folder)
{
    // Without an archive folder m_archiveFolder stays empty and archives() returns nothing.
    if (options.autoarchivefolder.isEmpty())
        return;
    // The folder an archive of this item is written to: the archive folder, or beside it with dontcreatedir.
    QByteArray name;
    // A path for the current time is built only for its folder part; the name is dropped.
    splitArchivePath(archiveFilePath(options, m_itemFolder, QDateTime::currentDateTime()), m_archiveFolder, name);
    m_archiveStem = archiveNameStem(options, m_itemFolder);
}

TargetTree BackupPlace::mirrorTree() const
{
    return m_backupFolder.tree;
}

TargetTree BackupPlace::atticTree() const
{
    return m_backupFolder.atticTree();
}

ListingOptions BackupPlace::mirrorListing() const
{
    return m_backupFolder.listing();
}

bool BackupPlace::ownsArchiveComment(const QByteArray &comment) const
{
    // An archive with no comment counts as this item's too.
    return comment.isEmpty() || comment == archiveOwnerComment(m_itemFolder);
}

QStringList BackupPlace::archives() const
{
    if (m_archiveFolder.isEmpty())
        return {};
    ArchiveFolder folder(m_archiveFolder);
    std::vector<QByteArray> names;
    if (!folder.isOpen() || !folder.entryNames(names))
        return {};
    std::vector<std::pair<qint64, QString>> found;
    for (const QByteArray &name : names) {
        struct stat st;
        QByteArray comment;
        // A file that fails any check, an unreadable comment included, is skipped.
        if (!isArchiveNameOf(QFile::decodeName(name), m_archiveStem) || folder.status(name, st) != 0 ||
            !S_ISREG(st.st_mode) || !readZipArchiveComment(folder, name, comment) || !ownsArchiveComment(comment))
            continue;
        found.emplace_back(st.st_mtim.tv_sec, folder.pathOf(name));
    }
    // Newest first by modification second; files of the same second keep no set order.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList paths;
    for (const auto &archive : found)
        paths.append(archive.second);
    return paths;
}
