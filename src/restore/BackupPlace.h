#pragma once

// Where an item's backup lies, as the run lays it out: the backup folder (the mirror), its attic (found
// where a run finds it, ItemBackupFolder), and the archives of it; and how each is read without following a
// link planted in it or entering another file system mounted in it.

#include "engine/BuildFileList.h"
#include "engine/ItemBackupFolder.h"
#include "engine/TargetTree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct SettingsOptions;

class BackupPlace
{
public:
    BackupPlace(const SettingsOptions &options, const QString &source, const QString &target);

    const QString &source() const { return m_source; }
    const QString &itemFolder() const { return m_itemFolder; }
    const QString &atticFolder() const { return m_atticFolder; }

    // The backup folder and the attic, for reading beneath them.
    TargetTree mirrorTree() const;
    TargetTree atticTree() const;
    // How the backup folder is listed: as the run lists it, without the attic that may lie inside it.
    ListingOptions mirrorListing() const;

    // The item's archives, newest first: the files named as its archives are, in the folder they are
    // written to, that are readable zip archives whose comment names this backup folder (or nothing, as
    // archives made before the comment was written). Empty when no archive folder is set.
    QStringList archives() const;
    // Whether the archive's comment lets it pass for one of this item's.
    bool ownsArchiveComment(const QByteArray &comment) const;

private:
    QString m_source;
    ItemBackupFolder m_backupFolder;
    QString m_itemFolder;
    QString m_atticFolder;
    QString m_archiveFolder; // where the archives lie; empty for none
    QString m_archiveStem;
};
