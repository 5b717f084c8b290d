#include "engine/CopyChangedFiles.h"

#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/Attic.h"
#include "engine/AttributeCopier.h"
#include "engine/ChangeDetection.h"
#include "engine/CopyPipeline.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "engine/TargetTree.h"
#include "settings/SettingsModel.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace {

constexpr qsizetype ProcessEventsEvery = 50;

// Gone since the listing, as opposed to there but out of reach.
bool isGone(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The mode a backup folder gets: its source folder's. The owner keeps every right on it unless the program
// runs as root, or it could never again update or prune what it placed in a folder without write access.
mode_t backupFolderMode(std::uint32_t sourceMode, bool root)
{
    const mode_t mode = static_cast<mode_t>(sourceMode) & 07777;
    return root ? mode : (mode | S_IRWXU);
}

QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(u'/'));
}

QString relativeText(std::string_view relative)
{
    return decodeRelative(relative);
}

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The step's loop. With skipexceptions on, small files are copied on helper threads while the loop goes
// on; every line an entry logs waits until the copies handed over before it are reported, so the log
// reads as if the files had been copied one after the other. Without skipexceptions the loop stops at
// the first failure, so nothing may run ahead and every copy is made in turn.
class CopyStep
{
public:
    CopyStep(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
             const QString &targetFolder, Attic *attic, CopyChoice choice)
        : m_context(context), m_options(context.options), m_source(source), m_target(target), m_tree(tree),
          m_targetBase(ensureTrailingChar(targetFolder, PathDelimiter)), m_attic(attic),
          m_choice(choice), m_checks{.readBack = context.options.verifyaftercopy, .write = context.copyWriter},
          m_root(::geteuid() == 0), m_attributes(m_root)
    {
        if (m_options.skipexceptions) {
            m_pipeline.emplace(HelperThreads, &m_attributes, &m_checks);
            if (m_pipeline->workers() == 0)
                m_pipeline.reset();
        }
    }

    bool run(int &attempts, int &copied);

private:
    // What one entry reports: its lines, and the copy that decides how they end (with what it takes to
    // make that copy once more).
    struct Report
    {
        QStringList lines;
        bool copyHandedOver = false;
        QString sourcePath;
        std::int64_t size = 0;
        qsizetype failureLine = -1; // the first of lines that reports a failure
        QByteArray nativeSource;
        std::string relative;
        FolderHandle folder;
        bool targetMayExist = true;
        bool retried = false;
    };
    enum class Outcome
    {
        Next,
        Stop,
    };

    Outcome entry(qsizetype b);
    Outcome folderEntry(qsizetype b);
    // Opens (making it when missing) the target folder that receives relative's entries; false when it
    // cannot be had, with the failure reported.
    bool enterFolder(Report &report, std::string_view folder);
    // A folder just made in the backup, open as fd and still empty, takes its source folder's mode,
    // extended attributes and (as root) owner.
    void folderMade(int fd, std::string_view relative);
    // Once everything is placed: the folders written into, and those whose mode or time differ from their
    // source folder's, take the source folder's mode and last-write time (as rsync -a leaves them).
    void finishFolders();
    void finishFolder(std::string_view relative, const FileList::Status &source, const FileList::Status *listed);
    void touch(std::string_view folder);
    Outcome copy(Report &report, std::unique_ptr<CopySource> file, std::string_view name, bool targetMayExist);
    void say(Report &report, const QString &line);
    void sayFailure(Report &report, const QString &line);
    void finish(Report &&report);
    // Reports the copies handed over, oldest first: those finished, and with wait as many more as it takes
    // to leave no more than leave handed over.
    void collect(bool wait, std::size_t leave = 0);
    // True when the copy (or its second try) succeeded.
    bool reportCopy(Report &report, int error, PendingReplacement &&replacement);
    // After a copy that found no space: the attic's oldest runs make room and the copy is made once more,
    // here. Nothing when nothing could be removed, else whether the second try succeeded.
    std::optional<bool> retryWithRoom(Report &report);
    // Moves the earlier copy that pending replacement i takes the place of into the attic: 0 or errno.
    int moveReplacedToAttic(std::size_t i);
    // Flushes and renames the copies that wait to replace earlier ones; reports those that failed.
    void placePending();
    void addLines(const Report &report);

    static constexpr int HelperThreads = 2;
    // Copies that replace earlier ones (and, with verifyaftercopy, all copies) wait for their rename so that
    // their writes reach the disk together; this many at most (each holds a file descriptor while placed), and at most
    // this much disk space taken twice.
    static constexpr std::size_t MaxPendingReplacements = 128;
    static constexpr std::int64_t MaxPendingBytes = std::int64_t(256) << 20;
    static constexpr std::size_t MaxInFlight = 32;
    // All copies in flight together are at most one chunk of a large copy, so Pause and Abort still act
    // within a chunk's work.
    static constexpr std::int64_t LargestHandedOver = CopyChunkSize / MaxInFlight;

    RunContext &m_context;
    const SettingsOptions &m_options;
    const FileList &m_source;
    const FileList &m_target;
    const TargetTree &m_tree;
    const QString m_targetBase;
    Attic *m_attic;
    const CopyChoice m_choice;
    const CopyChecks m_checks;
    std::optional<CopyPipeline> m_pipeline;
    std::deque<Report> m_waiting; // reports behind a copy still running
    std::vector<PendingReplacement> m_pending;
    std::vector<Report> m_pendingReports; // the source path and size of each pending copy
    // The pending copies whose earlier copy the attic could not take.
    std::unordered_set<std::size_t> m_earlierCopyKept;
    std::int64_t m_pendingBytes = 0;
    // Files come folder by folder, so the folder last written into stays open for the next ones.
    std::string m_folderRelative;
    FolderHandle m_folder;
    bool m_folderTouched = false;
    const bool m_root;
    AttributeCopier m_attributes;
    // Folders whose entries this step changed: their last-write time is the source folder's again at the end.
    std::unordered_set<std::string> m_touched;
    // Links and mount points in the backup already reported as standing where a folder belongs.
    std::unordered_set<QByteArray> m_reportedObstacles;
    bool m_result = true;
    int m_started = 0;
    int m_copied = 0;
};

bool CopyStep::run(int &attempts, int &copied)
{
    copied = 0;
    const qsizetype count = m_source.count();
    attempts = static_cast<int>(count);
    for (qsizetype b = 0; b < count; ++b) {
        // The bars repaint only when events run, so they are set right before that, not for every entry.
        if (b % ProcessEventsEvery == 0) {
            m_context.setBarCaption(RunHost::Bar::Overall,
                                    QStringLiteral("Checking for changed files (%1/%2)").arg(b).arg(count));
            m_context.setBarPosition(RunHost::Bar::Overall, static_cast<std::int64_t>(40.0 + b * 55.0 / count));
            m_context.processEvents();
            collect(false);
        }
        m_context.waitWhilePaused();
        if (m_context.state.abort) {
            // The copies handed over belong to entries before this one, so they are finished and reported
            // as the one-by-one loop would have: the abort takes effect between entries.
            collect(true);
            placePending();
            finishFolders();
            m_context.addtolog(QStringLiteral("..copy interrupted by user."));
            copied = m_copied;
            return false;
        }
        if (entry(b) == Outcome::Stop)
            break;
    }
    collect(true);
    placePending();
    finishFolders();
    if (m_attributes.leftSomethingOut()) {
        m_context.addtolog(
            QStringLiteral("..extended attributes or ACLs left out: the backup's file system does not support them"));
    }
    attempts = m_started;
    copied = m_copied;
    m_context.setBarCaption(RunHost::Bar::Step, QString());
    return m_result;
}

CopyStep::Outcome CopyStep::entry(qsizetype b)
{
    if (m_source.isFolder(b))
        return folderEntry(b);

    const std::string relative = m_source.relativePath(b);
    const FileList::Status &sourceStatus = m_source.status(b);
    const qsizetype j = m_target.find(relative);
    FileChange change = FileChange::Size;
    // A link where the source has a file is no copy of it: the copy replaces the link itself.
    if (j != FileList::NotFound && !S_ISLNK(m_target.status(j).mode)) {
        change = fileChange(sourceStatus, m_target.status(j), m_tree);
        if (change == FileChange::None && m_choice == CopyChoice::NewAndChanged)
            return Outcome::Next;
    }

    // A file that vanished since the listing is passed over without a word.
    auto file = std::make_unique<CopySource>();
    file->open(m_source.nativePath(b));
    if (file->missing())
        return Outcome::Next;

    Report report;
    report.sourcePath = m_source.path(b);
    report.size = sourceStatus.size;
    report.nativeSource = m_source.nativePath(b);
    report.relative = relative;
    report.targetMayExist = j != FileList::NotFound;
    // Nothing can be placed where no folder could be had; the line about the folder says why.
    if (!enterFolder(report, parentOf(relative))) {
        finish(std::move(report));
        return m_options.skipexceptions ? Outcome::Next : Outcome::Stop;
    }

    const bool known = j != FileList::NotFound && !S_ISLNK(m_target.status(j).mode);
    if (m_options.showactions && known && change == FileChange::Size) {
        say(report, QStringLiteral("..file ") + report.sourcePath + QStringLiteral(" size is changed (") +
                        sizeToText(m_target.size(j)) + QStringLiteral(" to ") + sizeToText(sourceStatus.size) + u')');
    } else if (m_options.showactions && known && change == FileChange::Time) {
        say(report, QStringLiteral("..file ") + report.sourcePath + QStringLiteral(" time is changed (") +
                        dateTimeToText(m_target.time(j)) + QStringLiteral(" to ") + dateTimeToText(m_source.time(b)) +
                        u')');
    }
    return copy(report, std::move(file), nameOf(relative), j != FileList::NotFound);
}

CopyStep::Outcome CopyStep::folderEntry(qsizetype b)
{
    // A mirror holds the source's empty folders too.
    const std::string relative = m_source.relativePath(b);
    const qsizetype j = m_target.find(relative);
    if (j != FileList::NotFound && m_target.isFolder(j))
        return Outcome::Next;
    Report report;
    struct stat st;
    if (::stat(m_source.nativePath(b).constData(), &st) != 0) {
        if (isGone(errno))
            return Outcome::Next; // gone since the listing
        // Out of reach (a path too long for the system, a folder closed meanwhile): a failure, not a skip.
        sayFailure(report, QStringLiteral("..cannot read folder ") + m_source.path(b) + QStringLiteral(": ") +
                               qt_error_string(errno));
        m_result = false;
        finish(std::move(report));
        return m_options.skipexceptions ? Outcome::Next : Outcome::Stop;
    }
    if (!S_ISDIR(st.st_mode))
        return Outcome::Next; // no longer a folder since the listing
    if (enterFolder(report, relative) || m_options.skipexceptions) {
        finish(std::move(report));
        return Outcome::Next;
    }
    finish(std::move(report));
    return Outcome::Stop;
}

bool CopyStep::enterFolder(Report &report, std::string_view folder)
{
    if (m_folder.isOpen() && folder == m_folderRelative)
        return true;
    int error = 0;
    bool created = false;
    FolderHandle handle =
        m_tree.makeFolders(folder, error, &created, [this](int fd, std::string_view made) { folderMade(fd, made); });
    const QString path = folder.empty() ? folderPart(m_targetBase) : m_targetBase + relativeText(folder);
    if (!handle.isOpen()) {
        m_result = false;
        m_folder = {};
        if (const std::optional<TargetTree::Obstacle> obstacle = m_tree.obstacleOnTheWay(folder)) {
            // Said once for each, however many entries lie below it.
            if (m_reportedObstacles.insert(obstacle->path).second)
                sayFailure(report, QStringLiteral("..") + obstacleText(*obstacle, QStringLiteral(" in the backup")));
            return false;
        }
        sayFailure(report, QStringLiteral("..failed to create directory ") + path);
        return false;
    }
    if (created && m_options.showactions)
        say(report, QStringLiteral("..directory ") + path + QStringLiteral(" created"));
    m_folder = std::move(handle);
    m_folderRelative.assign(folder);
    m_folderTouched = false;
    return true;
}

void CopyStep::touch(std::string_view folder)
{
    m_touched.emplace(folder);
}

void CopyStep::folderMade(int fd, std::string_view relative)
{
    // Its own entry is new in its parent.
    if (!relative.empty())
        touch(parentOf(relative));
    touch(relative);
    QByteArray sourcePath = m_source.nativeRoot();
    sourcePath.append(relative.data(), static_cast<qsizetype>(relative.size()));
    const int sourceFd = ::open(sourcePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (sourceFd < 0 || ::fstat(sourceFd, &st) != 0) {
        // Out of reach now: the listing's mode, or private when the listing has none.
        const qsizetype i = relative.empty() ? FileList::NotFound : m_source.find(relative);
        const std::uint32_t mode = relative.empty()          ? m_source.rootStatus().mode
                                   : i != FileList::NotFound ? m_source.status(i).mode
                                                             : 0700;
        (void)::fchmod(fd, backupFolderMode(mode, m_root));
        if (sourceFd >= 0)
            ::close(sourceFd);
        return;
    }
    (void)m_attributes.setOwner(fd, st);
    // A file system without Unix permissions refuses this, and keeps the folder no less private for it.
    (void)::fchmod(fd, backupFolderMode(st.st_mode, m_root));
    // A folder's attributes that cannot be kept are noted like a file's; the files in it are copied all the
    // same.
    (void)m_attributes.copyExtendedAttributes(sourceFd, fd);
    ::close(sourceFd);
}

void CopyStep::finishFolders()
{
    // The item folder is this program's own only when it has a name of its own in the target.
    if (m_tree.hasItemName()) {
        const bool listed = m_target.rootStatus().mode != 0;
        finishFolder({}, m_source.rootStatus(), listed ? &m_target.rootStatus() : nullptr);
    }
    for (qsizetype i = 0; i < m_source.count(); ++i) {
        if (!m_source.isFolder(i))
            continue;
        const std::string relative = m_source.relativePath(i);
        const qsizetype j = m_target.find(relative);
        finishFolder(relative, m_source.status(i),
                     j != FileList::NotFound && m_target.isFolder(j) ? &m_target.status(j) : nullptr);
    }
}

void CopyStep::finishFolder(std::string_view relative, const FileList::Status &source, const FileList::Status *listed)
{
    if (source.mode == 0)
        return; // the source root could not be read
    const mode_t mode = backupFolderMode(source.mode, m_root);
    const bool touched = m_touched.contains(std::string(relative));
    const bool modeDiffers = listed && (static_cast<mode_t>(listed->mode) & 07777) != mode;
    const bool timeDiffers = listed && timeChanged(source, *listed, m_tree);
    if (!touched && !modeDiffers && !timeDiffers)
        return;
    int error = 0;
    const FolderHandle folder = m_tree.openFolder(relative, error);
    if (!folder.isOpen())
        return; // reported when it could not be had; gone meanwhile otherwise
    if (modeDiffers)
        (void)::fchmod(folder.fd(), mode);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {source.mtimeSec, static_cast<long>(source.mtimeNsec)}};
    (void)::futimens(folder.fd(), times);
}

CopyStep::Outcome CopyStep::copy(Report &report, std::unique_ptr<CopySource> file, std::string_view name,
                                 bool targetMayExist)
{
    ++m_started;
    if (!m_folderTouched) {
        touch(m_folderRelative);
        m_folderTouched = true;
    }
    if (m_options.showactions) {
        say(report,
            QStringLiteral("..copying ") + report.sourcePath + QStringLiteral(" (") + sizeToText(report.size) + u')');
    }
    m_context.setBarCaption(RunHost::Bar::Step, visibleText(fileNamePart(report.sourcePath)));
    m_context.state.lastCopyErrorMsg.clear();
    report.folder = m_folder;

    // A small file's progress is all or nothing, so nobody misses it on a helper thread.
    if (m_pipeline && file->status().st_size <= LargestHandedOver) {
        if (m_pipeline->pending() >= MaxInFlight) {
            // Waiting for each copy in turn would wake this thread once per file; it waits for half of them.
            m_pipeline->waitUntilUnfinishedAtMost(MaxInFlight / 2);
            collect(true, MaxInFlight / 2);
        }
        m_pipeline->submit(std::move(file), m_folder, std::string(name), targetMayExist);
        report.copyHandedOver = true;
        finish(std::move(report));
        collect(false);
        return Outcome::Next;
    }

    // A large file is copied here, with its progress and the Abort button; what was handed over before
    // is reported first.
    collect(true);
    addLines(report);
    PendingReplacement replacement;
    int error = 0;
    copyWithProgress(m_context, *file, m_folder, name, &replacement, targetMayExist, &m_attributes, &m_checks, &error);
    report.lines.clear();
    const bool done = reportCopy(report, error, std::move(replacement));
    return done || m_options.skipexceptions ? Outcome::Next : Outcome::Stop;
}

void CopyStep::say(Report &report, const QString &line)
{
    report.lines.append(line);
}

void CopyStep::sayFailure(Report &report, const QString &line)
{
    if (report.failureLine < 0)
        report.failureLine = report.lines.size();
    report.lines.append(line);
}

void CopyStep::finish(Report &&report)
{
    if (m_waiting.empty() && !report.copyHandedOver)
        addLines(report);
    else
        m_waiting.push_back(std::move(report));
}

void CopyStep::addLines(const Report &report)
{
    for (qsizetype i = 0; i < report.lines.size(); ++i) {
        if (i == report.failureLine)
            m_context.addFailure(report.lines.at(i));
        else
            m_context.addtolog(report.lines.at(i));
    }
}

void CopyStep::collect(bool wait, std::size_t leave)
{
    while (!m_waiting.empty()) {
        Report &report = m_waiting.front();
        if (report.copyHandedOver) {
            if (!m_pipeline->oldestFinished() && (!wait || m_pipeline->pending() <= leave))
                return;
            PendingReplacement replacement;
            const int error = m_pipeline->takeOldest(replacement);
            addLines(report);
            if (error != 0)
                m_context.state.lastCopyErrorMsg = copyErrorText(error);
            reportCopy(report, error, std::move(replacement));
        } else {
            addLines(report);
        }
        m_waiting.pop_front();
    }
}

bool CopyStep::reportCopy(Report &report, int error, PendingReplacement &&replacement)
{
    if (error == 0) {
        ++m_copied;
        m_context.totals.bytesWritten += report.size;
        copyProgress(m_context, report.size, report.size);
        if (!replacement.temporary.empty()) {
            m_pending.push_back(std::move(replacement));
            m_pendingBytes += report.size;
            Report pending;
            pending.sourcePath = report.sourcePath;
            pending.size = report.size;
            pending.relative = report.relative;
            m_pendingReports.push_back(std::move(pending));
            if (m_pending.size() >= MaxPendingReplacements || m_pendingBytes >= MaxPendingBytes)
                placePending();
        }
        return true;
    }
    if (error == ENOSPC && m_attic && !report.retried) {
        if (const std::optional<bool> retried = retryWithRoom(report))
            return *retried;
    }
    m_result = false;
    ++m_context.totals.filesFailed;
    m_context.addFailure(QStringLiteral("..failed to copy ") + report.sourcePath + QStringLiteral(" (") +
                         sizeToText(report.size) + QStringLiteral("): ") + m_context.state.lastCopyErrorMsg);
    return false;
}

std::optional<bool> CopyStep::retryWithRoom(Report &report)
{
    report.retried = true;
    if (m_attic->makeRoom(m_context, report.size, report.folder, report.sourcePath) == 0)
        return std::nullopt;
    CopySource file;
    file.open(report.nativeSource);
    PendingReplacement replacement;
    int error = 0;
    copyWithProgress(m_context, file, report.folder, nameOf(report.relative), &replacement, report.targetMayExist,
                     &m_attributes, &m_checks, &error);
    return reportCopy(report, error, std::move(replacement));
}

int CopyStep::moveReplacedToAttic(std::size_t i)
{
    const PendingReplacement &copy = m_pending[i];
    // A new file waits only to be read back: there is no earlier copy to keep.
    if (!copy.replaces)
        return 0;
    const std::string &relative = m_pendingReports[i].relative;
    const int error = m_attic->moveIn(copy.folder, copy.name, relative);
    const QString path = m_targetBase + relativeText(relative);
    if (error == 0) {
        m_attic->noteMoved(m_context, path, 1);
    } else if (error != ENOENT) {
        m_context.addFailure(m_attic->moveFailureLine(path, error));
        m_earlierCopyKept.insert(i);
    }
    return error == ENOENT ? 0 : error;
}

void CopyStep::placePending()
{
    const std::vector<int> errors =
        m_attic ? placeReplacements(m_pending, [this](std::size_t i) { return moveReplacedToAttic(i); })
                : placeReplacements(m_pending);
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (errors[i] == 0)
            continue;
        --m_copied;
        m_result = false;
        // The line before says why the attic could not take the earlier copy.
        m_context.state.lastCopyErrorMsg = m_earlierCopyKept.contains(i)
                                               ? QStringLiteral("the earlier copy could not go to the attic and stays")
                                               : copyErrorText(errors[i]);
        const Report &report = m_pendingReports[i];
        ++m_context.totals.filesFailed;
        m_context.totals.bytesWritten -= report.size;
        m_context.addFailure(QStringLiteral("..failed to copy ") + report.sourcePath + QStringLiteral(" (") +
                             sizeToText(report.size) + QStringLiteral("): ") + m_context.state.lastCopyErrorMsg);
    }
    m_pendingReports.clear();
    m_earlierCopyKept.clear();
    m_pendingBytes = 0;
}

} // namespace

bool copyChangedFiles(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
                      int &attempts, int &copied, const QString &targetFolder, Attic *attic, CopyChoice choice)
{
    return CopyStep(context, source, target, tree, targetFolder, attic, choice).run(attempts, copied);
}

bool copyWithProgress(RunContext &context, const CopySource &source, const FolderHandle &folder, std::string_view name,
                      PendingReplacement *replacement, bool targetMayExist, AttributeCopier *attributes,
                      const CopyChecks *checks, int *errorCode)
{
    const int error = copyFileInto(
        source, folder, name,
        [&context](std::int64_t written, std::int64_t total) {
            copyProgress(context, written, total);
            context.waitWhilePaused();
            return !context.state.abort;
        },
        replacement, targetMayExist, attributes, checks);
    if (errorCode)
        *errorCode = error;
    if (error == 0)
        return true;
    context.state.lastCopyErrorMsg = copyErrorText(error);
    return false;
}

void copyProgress(RunContext &context, std::int64_t written, std::int64_t total)
{
    if (total <= 0)
        return;
    const std::int64_t p = std::min<std::int64_t>(100, roundHalfEven(static_cast<double>(written) / total * 100.0));
    if (p != context.barPosition(RunHost::Bar::Step)) {
        context.setBarPosition(RunHost::Bar::Step, p);
        context.processEvents();
    }
}
