/*
 * Drives the archive step. createArchives turns each backup folder into a zip through ZipArchiver:
 * it opens the destination folder with ArchiveFolder, clears temporary leftovers of killed runs
 * first, and records in m_made the folders archived whole. removeExpiredArchives hands that list
 * to removeOldArchives and then empties it, so it acts only on folders archived since the previous
 * call. Progress from the zip component arrives in zipProgress, which feeds the host's step bar
 * and turns the shared abort flag into an abort of the running archive.
 */
#include "archive/BackupArchiver.h"

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveName.h"
#include "archive/UnfinishedArchiveRemoval.h"
#include "platform/Clock.h"
#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"
#include "engine/EngineRoutines.h"
#include "log/ActivityLog.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <exception>

namespace {

constexpr int EventsPerDisplay = 20;
// Every file under the root is selected; shown in the "..spec: " line.
const QString FileSpec = QStringLiteral("*.*");

} // namespace

BackupArchiver::BackupArchiver(const SettingsOptions &options, ActivityLog &log, RunHost &host, RunState &state,
                               Clock &clock, const QLocale &locale)
    : m_options(options), m_log(log), m_host(host), m_state(state), m_clock(clock), m_locale(locale),
      m_startedAt(clock.now())
{
    // The handler captures this; the ZipArchiver it is set on is a member, so it cannot outlive
    // the object.
    m_zip.setProgressHandler([this](const ZipProgressDetails &details) { zipProgress(details); });
}

bool BackupArchiver::archiveBackupFolder(const QString &itemTargetFolder)
{
    // "\r\n" is tried first, so a Windows line break counts as one break; any empty entries are
    // skipped in createArchives.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return createArchives(itemTargetFolder.split(lineBreak));
}

bool BackupArchiver::createArchives(const QStringList &folders)
{
    // The list is rebuilt on each call. A folder archived with files left out is not recorded, so
    // its older archives are kept.
    m_made.clear();
    bool result = true;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        QString fileName;
        if (createArchive(folder, fileName) == Outcome::Made)
            m_made.push_back({archiveNameToken(m_options, folder), folder, fileName});
        else
            result = false;
    }
    return result;
}

BackupArchiver::Outcome BackupArchiver::createArchive(const QString &folder, QString &fileName)
{
    QString archive;
    try {
        archive = archiveFilePath(m_options, folder, m_clock.now(), m_locale);
        const QString root = longPathOf(ensureTrailingChar(folder, PathDelimiter));
        m_log.addtolog(QStringLiteral("Creating archive ") + archive + QStringLiteral(".."));
        if (m_options.showactions) {
            m_log.addtolog(QStringLiteral("..root: ") + root);
            m_log.addtolog(QStringLiteral("..spec: ") + FileSpec.trimmed());
        }
        QString archiveFolderPath;
        QByteArray archiveName;
        splitArchivePath(archive, archiveFolderPath, archiveName);
        // fileName is set before the folder is opened, so the caller gets the name even when the
        // archive fails.
        fileName = QFile::decodeName(archiveName);
        ArchiveFolder archiveFolder(archiveFolderPath);
        if (!archiveFolder.isOpen()) {
            m_log.addFailure(QStringLiteral("..error: ") + archiveFolder.error());
            return Outcome::Failed;
        }
        // The start time is passed rather than now, so leftovers of an earlier, killed run can be
        // told from files of this run.
        removeUnfinishedArchives(archiveFolder, archiveNameStem(m_options, folder), m_startedAt.toSecsSinceEpoch(),
                                 m_log);
        // A backup folder that holds the attic (the target itself, or a mount point of its own): the attic is
        // no part of the backup.
        const bool atticInside = atticPlaceOf(QDir::cleanPath(folder), m_options.dontcreatedir).insideItemFolder;
        // Only when the attic lies inside the folder is its name passed for exclusion; otherwise
        // an empty name goes.
        const QByteArray attic = atticInside ? QFile::encodeName(InnerAtticName) : QByteArray();
        const ZipAddResult added = m_zip.add(archiveFolder, archiveName, root, archiveOwnerComment(folder), attic);
        for (const ZipSkippedEntry &skipped : added.skipped)
            m_log.addFailure(QStringLiteral("..cannot archive ") + QFile::decodeName(skipped.path) +
                             QStringLiteral(": ") + skipped.reason);
        if (!added.ok()) {
            m_log.addFailure(QStringLiteral("..error: ") + added.message);
            return Outcome::Failed;
        }
        m_log.addtolog(QStringLiteral("..ready  (") + sizeToText(added.archiveSize) + QStringLiteral(")."));
        // Skipped entries still give an archive, but MadeWithoutSome keeps the folder out of
        // m_made and makes createArchives return false.
        return added.skipped.empty() ? Outcome::Made : Outcome::MadeWithoutSome;
    } catch (const std::exception &) {
        // The archiver writes through a temporary file, so whatever stands at the archive path is a
        // previous archive and stays.
        m_log.addFailure(QStringLiteral("..error on creating archive file"));
        // The catch also covers archiveFilePath and the folder opening, and fileName may already
        // be set when it runs.
        return Outcome::Failed;
    }
}

void BackupArchiver::removeExpiredArchives()
{
    removeOldArchives(m_options, m_log, m_clock, m_made);
    // Clearing the list means a second call without a new createArchives removes nothing.
    m_made.clear();
}

void BackupArchiver::zipProgress(const ZipProgressDetails &details)
{
    if (m_state.abort)
        m_zip.abort();
    // The abort check above runs on every event; only the display waits for the 20th, after which
    // the counter restarts at 0.
    if (++m_progressCounter < EventsPerDisplay)
        return;
    m_host.setBarMax(RunHost::Bar::Step, 100);
    m_host.setBarPosition(RunHost::Bar::Step, details.totalPerCent);
    m_host.setBarCaption(RunHost::Bar::Step, visibleText(details.itemName));
    m_host.processEvents();
    m_progressCounter = 0;
    // An Abort pressed while events ran stops the archive now rather than at the next event.
    if (m_state.abort)
        m_zip.abort();
}
