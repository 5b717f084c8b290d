/*
 * Restores a plan's entries into a destination folder. A RestoreRun fixes the date used for beside
 * names and hands the work to a Writer. The Writer walks the entries in plan order, makes folders
 * and writes each file from the mirror, an attic run or a zip archive into a temporary file, which
 * is then renamed into place. A file already at the name is compared byte for byte: equal content
 * counts as unchanged, otherwise the conflict option chooses skip, replace or a beside name.
 * Folders the run made get their mode and time only after all files, and differingFiles can list
 * conflicts before run.
 */
#include "restore/RestoreRun.h"

#include "archive/ZipArchiveReader.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderIdentity.h"
#include "platform/VisibleText.h"
#include "engine/AttributeCopier.h"
#include "engine/FileCopy.h"
#include "engine/NativePaths.h"
#include "engine/TargetTree.h"
#include "restore/BackupPlace.h"
#include "restore/RestorePlan.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

// Compare buffers hold 1 << 20 = 1,048,576 bytes, and sameContent reads both sides in pieces no
// larger than this.
constexpr std::size_t CompareChunk = std::size_t(1) << 20;
// placeBeside tries attempts 1 through 100 and then gives up with EEXIST.
constexpr int BesideAttempts = 100;

// Wall-clock nanoseconds since the epoch, compared with file change times in removeLeftovers.
std::int64_t nowNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // For example, 12 s and 5 ns give 12,000,000,005.
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Reads exactly size bytes at offset, or fewer at the end of the file; -1 with errno.
ssize_t readFully(int fd, char *data, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<std::int64_t>(done));
        // An interrupted pread is retried at the same offset, because done has not moved.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file ends the loop with a short count rather than an error; callers compare the
        // count with what they asked for.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes all of data, resuming after partial writes and retrying after EINTR; it returns 0 or the
// errno value, never -1.
int writeFully(int fd, const char *data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

// problems are failures counted outside this outcome and are added to failed. For example,
// restored 3, unchanged 1, besides 0, skipped 0, failed 1 and problems 2 give "3 files restored, 1
// unchanged, 0 restored beside a differing file, 3 failed", since a zero skipped count is left
// out.
QString RestoreOutcome::summary(int problems) const
{
    QString text = QString::number(restored) + QStringLiteral(" files restored, ") + QString::number(unchanged) +
                   QStringLiteral(" unchanged, ") + QString::number(besides) +
                   QStringLiteral(" restored beside a differing file, ");
    if (skipped > 0)
        text += QString::number(skipped) + QStringLiteral(" skipped, ");
    return text + QString::number(failed + problems) + QStringLiteral(" failed");
}

QString restoreDestinationConflict(const BackupPlace &place, const QString &destination)
{
    const FolderLocation at(destination);
    // The item folder is checked before the attic, so only the first overlap found is reported.
    for (const QString &folder : {place.itemFolder(), place.atticFolder()}) {
        if (at.overlaps(FolderLocation(folder)))
            return QStringLiteral("The destination ") + destination + QStringLiteral(" and the backup folder ") +
                   folder + QStringLiteral(" lie inside one another.");
    }
    return {};
}

std::string besideName(const std::string &name, const QDate &day, int attempt)
{
    // The extension is what follows the last dot, unless that dot starts the name (".profile").
    const std::size_t dot = name.rfind('.');
    // "archive.tar.gz" is cut at its last dot and becomes "archive.tar (restored D).gz", where D
    // is the day in ISO form. A name with no dot, or only a leading dot, gets the mark at its end:
    // ".profile (restored D)".
    const std::size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
    std::string mark = " (restored " + day.toString(Qt::ISODate).toStdString();
    // Attempt 2 of "a.txt" gives "a (restored D 2).txt", while attempt 1 carries no number.
    if (attempt > 1)
        mark += ' ' + std::to_string(attempt);
    mark += ')';
    return name.substr(0, cut) + mark + name.substr(cut);
}

// One restore's work: the backup versions read without following a link, the destination written beneath
// its folder without following one.
class RestoreRun::Writer
{
public:
    // The start time is taken here, so removeLeftovers deletes only temporaries older than this
    // run. The archive is opened only when the plan names one, and run reports it if that open
    // failed.
    Writer(const BackupPlace &place, const RestorePlan &plan, const RestoreOptions &options)
        : m_plan(plan), m_options(options), m_mirror(place.mirrorTree()), m_attic(place.atticTree()),
          m_destination(QFile::encodeName(options.destination)), m_startNs(nowNs())
    {
        m_state.files = plan.fileCount();
        m_state.bytes = plan.byteCount();
        if (!plan.archive.isEmpty())
            m_archive.emplace(plan.archive);
    }

    // Lists the shown path of each file entry whose name exists at the destination (a link is not
    // followed) with different content. A folder entry gets a default FolderHandle, which is not
    // open, so it is skipped. A missing parent folder skips the entry too, and no folder is made.
    QStringList differingFiles()
    {
        QStringList differing;
        for (const RestoreEntry &entry : m_plan.entries) {
            int error = 0;
            const std::string parent(parentOf(entry.relative));
            const FolderHandle folder = entry.folder ? FolderHandle() : m_destination.openFolder(parent, error);
            const std::string name(nameOf(entry.relative));
            struct stat st;
            if (folder.isOpen() && ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !sameContent(folder, name, entry))
                differing.append(shownPath(entry.relative));
        }
        return differing;
    }

    RestoreOutcome run(const ProgressFn &progress)
    {
        m_progress = progress;
        // An archive that could not be opened gives one failure for the destination itself, and
        // nothing is written.
        if (m_archive && !m_archive->isOpen()) {
            fail({}, m_archive->error());
            return m_outcome;
        }
        for (const RestoreEntry &entry : m_plan.entries) {
            // Cancellation stops before the next entry, yet folders are still finished and the
            // file system still synced.
            if (m_outcome.cancelled)
                break;
            if (entry.folder)
                restoreFolder(entry);
            else
                restoreFile(entry);
        }
        // Runs after every file because writing into a folder changes its modification time, and a
        // read-only mode would block later files.
        finishFolders();
        (void)m_destination.syncFileSystem();
        return m_outcome;
    }

private:
    QString shownPath(const std::string &relative) const
    {
        // An empty relative shows the destination itself; otherwise the decoded relative path
        // follows a slash.
        return visibleText(m_options.destination + (relative.empty() ? QString() : u'/' + decodeRelative(relative)));
    }

    void fail(const std::string &relative, const QString &reason)
    {
        ++m_outcome.failed;
        m_outcome.lines.append(QStringLiteral("..cannot restore ") + shownPath(relative) + QStringLiteral(": ") +
                               reason);
    }

    static QString reasonOf(int error)
    {
        // Both errors are reported as a link standing in the way.
        if (error == ELOOP || error == EXDEV)
            return QStringLiteral("a link stands on its way in the destination");
        return copyErrorText(error);
    }

    // The destination folder at relative, made when missing; what this restore makes gets its backup
    // folder's mode and time at the end.
    FolderHandle folderAt(const std::string &relative, int &error)
    {
        // Entries in the same folder reuse the cached handle, so makeFolders and the leftover scan
        // run again only when the folder changes.
        if (m_folder.isOpen() && relative == m_folderRelative)
            return m_folder;
        FolderHandle folder = m_destination.makeFolders(
            relative, error, nullptr, [this](int, std::string_view made) { m_made.emplace(made); });
        if (folder.isOpen()) {
            removeLeftovers(folder, relative);
            m_folder = folder;
            m_folderRelative = relative;
        }
        return folder;
    }

    // A restore killed while writing left its temporary file: gone at the next restore into that folder.
    void removeLeftovers(const FolderHandle &folder, const std::string &relative)
    {
        // Each folder is scanned at most once per run, even when folderAt opens it again later.
        if (!m_cleaned.insert(relative).second)
            return;
        std::vector<std::string> names;
        if (folderEntryNames(folder, names) != 0)
            return;
        for (const std::string &name : names) {
            struct stat st;
            // Only regular files with a copy-leftover name for this folder's inode and a change
            // time before this run's start are removed, so temporaries made by this run are left
            // alone.
            if (isCopyLeftoverName(name, folder.inode()) &&
                ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec < m_startNs)
                ::unlinkat(folder.fd(), name.c_str(), 0);
        }
    }

    void restoreFolder(const RestoreEntry &entry)
    {
        int error = 0;
        // A folder that cannot be made counts as a failure but is still queued; finishFolders
        // skips it unless it was made.
        if (!folderAt(entry.relative, error).isOpen())
            fail(entry.relative, reasonOf(error));
        m_modes.push_back(&entry);
    }

    // Opens the backup's copy of a file from the mirror or an attic run.
    int openBackupFile(const RestoreEntry &entry, CopySource &source) const
    {
        const bool attic = entry.from == RestoreEntry::From::Attic;
        // Attic copies live beneath their run: run "R" and relative "a/b.txt" open "R/a/b.txt" in
        // the attic tree.
        const std::string path = attic ? entry.run + '/' + entry.relative : entry.relative;
        int error = 0;
        const FolderHandle folder = (attic ? m_attic : m_mirror).openFolder(parentOf(path), error);
        if (!folder.isOpen())
            return error;
        return source.openAt(folder.fd(), std::string(nameOf(path)).c_str());
    }

    bool report(std::int64_t bytesDone)
    {
        // bytesDone is the total of earlier files plus this file's progress. Once the callback
        // refuses, cancelled stays set for the rest of the run.
        m_state.bytesDone = m_bytesBefore + bytesDone;
        if (m_progress && !m_progress(m_state))
            m_outcome.cancelled = true;
        return !m_outcome.cancelled;
    }

    // Fills out with the version's content: 0 or an errno value (ECANCELED when cancelled, EIO with text
    // for a damaged archive entry).
    int fill(const RestoreEntry &entry, int out, QString &text)
    {
        // Adapts report to copyFileContent's callback shape, ignoring the total.
        const auto progress = [this](std::int64_t written, std::int64_t) { return report(written); };
        if (entry.from != RestoreEntry::From::Archive) {
            CopySource source;
            if (const int error = openBackupFile(entry, source); error != 0)
                return error;
            // Content, then owner, then extended attributes, stopping at the first error.
            int error = copyFileContent(source, out, progress);
            if (error == 0)
                error = m_attributes.setOwner(out, source.status());
            if (error == 0)
                error = m_attributes.copyExtendedAttributes(source.fd(), out);
            return error;
        }
        std::int64_t written = 0;
        int error = 0;
        // The callback stops the read on a write error or on cancellation. A non-empty returned
        // text marks a damaged entry.
        text = m_archive->read(entry.archiveIndex, [&](const char *data, std::size_t size) {
            error = writeFully(out, data, size);
            written += static_cast<std::int64_t>(size);
            return error == 0 && progress(written, entry.size);
        });
        // A write error outranks both cancellation and the archive's text.
        if (error != 0)
            return error;
        if (m_outcome.cancelled)
            return ECANCELED;
        // A damaged entry yields EIO, and its text becomes the failure reason in restoreFile.
        return text.isEmpty() ? 0 : EIO;
    }

    // Writes the version into a temporary file of the folder and gives it the name: 0 or an errno value.
    int place(const FolderHandle &folder, const std::string &name, const RestoreEntry &entry, bool replace,
              QString &text)
    {
        std::string temporary;
        FileDescriptor out(createCopyTemporary(folder, temporary));
        if (out.get() < 0)
            return errno;
        int error = fill(entry, out.get(), text);
        if (error == 0) {
            // A file system without Unix permissions refuses this; the file is no worse for it.
            (void)::fchmod(out.get(), entry.mode & 07777 & ~(S_ISUID | S_ISGID));
            // The access time is left as is (UTIME_OMIT) and the modification time is set to the
            // version's.
            const struct timespec times[2] = {
                {0, UTIME_OMIT}, {entry.modified.seconds, static_cast<long>(entry.modified.nanoseconds)}};
            if (::futimens(out.get(), times) != 0)
                error = errno;
        }
        // What it replaces goes only once the new content is on the disk.
        if (error == 0 && replace && ::fdatasync(out.get()) != 0)
            error = errno;
        // A close error is reported only when nothing failed before it.
        if (const int closeError = out.close(); error == 0)
            error = closeError;
        if (error == 0) {
            const int fd = folder.fd();
            // Only a replace renames over the old name. Otherwise renameWithoutReplacing returns
            // EEXIST if the name appeared meanwhile, and callers treat that as a conflict.
            error = replace ? (::renameat(fd, temporary.c_str(), fd, name.c_str()) == 0 ? 0 : errno)
                            : renameWithoutReplacing(fd, temporary.c_str(), fd, name.c_str());
        }
        // On any failure the temporary file is removed, so no partial file stays behind.
        if (error != 0)
            ::unlinkat(folder.fd(), temporary.c_str(), 0);
        return error;
    }

    // Whether the regular file `name` holds exactly the version's content.
    bool sameContent(const FolderHandle &folder, const std::string &name, const RestoreEntry &entry)
    {
        // O_NOFOLLOW makes a link at the name fail to open, and O_NONBLOCK keeps a FIFO from
        // blocking. Both, like a non-regular file or a size mismatch, count as different.
        FileDescriptor existing(::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        struct stat st;
        if (existing.get() < 0 || ::fstat(existing.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != entry.size)
            return false;
        const auto buffer = std::make_unique_for_overwrite<char[]>(CompareChunk);
        std::int64_t offset = 0;
        // Compares incoming data with the existing file starting at offset, and advances offset,
        // so offset ends as the number of bytes that matched.
        const auto matches = [&](const char *data, std::size_t size) {
            for (std::size_t done = 0; done < size;) {
                const std::size_t part = std::min(size - done, CompareChunk);
                if (readFully(existing.get(), buffer.get(), part, offset) != static_cast<ssize_t>(part) ||
                    std::memcmp(buffer.get(), data + done, part) != 0)
                    return false;
                offset += static_cast<std::int64_t>(part);
                done += part;
            }
            return true;
        };
        if (entry.from == RestoreEntry::From::Archive)
            return m_archive->isOpen() && m_archive->read(entry.archiveIndex, matches).isEmpty() &&
                   offset == entry.size;
        CopySource source;
        if (openBackupFile(entry, source) != 0)
            return false;
        const auto other = std::make_unique_for_overwrite<char[]>(CompareChunk);
        for (std::int64_t at = 0; at < entry.size;) {
            const ssize_t n = readFully(source.fd(), other.get(), CompareChunk, at);
            // A read of 0 bytes before entry.size is reached means the backup copy is shorter, so
            // the content differs.
            if (n <= 0 || !matches(other.get(), static_cast<std::size_t>(n)))
                return false;
            at += n;
        }
        return offset == entry.size;
    }

    void restoreFile(const RestoreEntry &entry)
    {
        m_state.current = shownPath(entry.relative);
        // Remembers the bytes finished before this file, for report.
        m_bytesBefore = m_state.bytesDone;
        if (!report(0))
            return;
        int error = 0;
        const FolderHandle folder = folderAt(std::string(parentOf(entry.relative)), error);
        if (!folder.isOpen()) {
            fail(entry.relative, reasonOf(error));
            return;
        }
        const std::string name(nameOf(entry.relative));
        QString text;
        struct stat st;
        // When nothing is at the name, the file is placed without replacing. EEXIST then means a
        // name appeared meanwhile, and the entry goes through the conflict steps below.
        const bool there = ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there)
            error = place(folder, name, entry, false, text);
        if (there || error == EEXIST) {
            // Content equal to the version counts as unchanged, whatever the conflict option.
            if (sameContent(folder, name, entry)) {
                ++m_outcome.unchanged;
            } else if (m_options.onConflict == RestoreOptions::OnConflict::Skip) {
                ++m_outcome.skipped;
            } else if (m_options.onConflict == RestoreOptions::OnConflict::Overwrite) {
                // A folder at the name is refused with EISDIR rather than renamed over.
                error = ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                            ? EISDIR
                            : place(folder, name, entry, true, text);
                if (error == 0)
                    ++m_outcome.restored;
            } else {
                error = placeBeside(folder, name, entry, text);
            }
        } else if (error == 0) {
            ++m_outcome.restored;
        }
        // A cancelled file is counted neither as failed nor as done.
        if (error == ECANCELED || m_outcome.cancelled)
            return;
        if (error != 0)
            fail(entry.relative, text.isEmpty() ? reasonOf(error) : text);
        ++m_state.filesDone;
        // bytesDone advances by the full size even for a failed or skipped file, so progress still
        // reaches the plan's total.
        m_state.bytesDone = m_bytesBefore + entry.size;
    }

    // For each attempt: an existing name with equal content counts as unchanged, having been
    // restored there before; a differing one moves to the next number; an absent name is written
    // without replacing, and an EEXIST race also moves on. For example, when "a (restored D).txt"
    // holds other content, "a (restored D 2).txt" is tried.
    int placeBeside(const FolderHandle &folder, const std::string &name, const RestoreEntry &entry, QString &text)
    {
        for (int attempt = 1; attempt <= BesideAttempts; ++attempt) {
            const std::string beside = besideName(name, m_options.today, attempt);
            struct stat st;
            if (::fstatat(folder.fd(), beside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (!sameContent(folder, beside, entry))
                    continue;
                ++m_outcome.unchanged; // restored so before
                return 0;
            }
            const int error = place(folder, beside, entry, false, text);
            if (error == EEXIST)
                continue;
            if (error == 0) {
                ++m_outcome.besides;
                const std::string parent(parentOf(entry.relative));
                m_outcome.lines.append(QStringLiteral("..kept ") + shownPath(entry.relative) +
                                       QStringLiteral(", which differs; restored beside it as ") +
                                       shownPath(parent.empty() ? beside : parent + '/' + beside));
            }
            return error;
        }
        return EEXIST;
    }

    // The folders this restore made take their backup folder's mode and time, once nothing more is written
    // into them; folders that were there stay as they are.
    void finishFolders()
    {
        // Walks the plan's folders in reverse plan order.
        for (auto it = m_modes.rbegin(); it != m_modes.rend(); ++it) {
            const RestoreEntry &entry = **it;
            // Folders that existed before this run are left untouched.
            if (!m_made.contains(entry.relative))
                continue;
            int error = 0;
            const FolderHandle folder = m_destination.openFolder(entry.relative, error);
            if (!folder.isOpen())
                continue;
            (void)::fchmod(folder.fd(), entry.mode & 07777);
            const struct timespec times[2] = {
                {0, UTIME_OMIT}, {entry.modified.seconds, static_cast<long>(entry.modified.nanoseconds)}};
            (void)::futimens(folder.fd(), times);
        }
    }

    // The Writer keeps references, so the plan and the RestoreRun's own options must outlive it.
    const RestorePlan &m_plan;
    const RestoreOptions &m_options;
    ProgressFn m_progress;
    const TargetTree m_mirror;
    const TargetTree m_attic;
    const TargetTree m_destination;
    std::optional<ZipArchiveReader> m_archive;
    AttributeCopier m_attributes;
    const std::int64_t m_startNs;
    // Progress sent to the callback: totals fixed at construction, done counts updated as files
    // finish.
    RestoreProgress m_state;
    std::int64_t m_bytesBefore = 0;
    RestoreOutcome m_outcome;
    // Relative path of the cached m_folder; both change together in folderAt.
    std::string m_folderRelative;
    FolderHandle m_folder;
    std::unordered_set<std::string> m_made;    // folders this restore made
    std::unordered_set<std::string> m_cleaned; // folders freed of a killed restore's temporary files
    std::vector<const RestoreEntry *> m_modes; // the plan's folders, in order
};

RestoreRun::RestoreRun(const BackupPlace &place, const RestorePlan &plan, const RestoreOptions &options)
    : m_options(options)
{
    // A missing date becomes today before the Writer takes its reference to m_options.
    if (!m_options.today.isValid())
        m_options.today = QDate::currentDate();
    m_writer = std::make_unique<Writer>(place, plan, m_options);
}

// Defaulted here, where Writer is a complete type, as unique_ptr needs to delete it.
RestoreRun::~RestoreRun() = default;

QStringList RestoreRun::differingFiles()
{
    return m_writer->differingFiles();
}

RestoreOutcome RestoreRun::run(const ProgressFn &progress)
{
    return m_writer->run(progress);
}
