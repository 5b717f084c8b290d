/*
 * Packs a folder tree into a new or existing zip archive through libzip. add() resets its per-call
 * state, scans the tree, opens the archive and records the entries it already holds by their raw
 * name bytes. It then adds or replaces each scanned entry through addEntry() and writes everything
 * in zip_close() inside writeArchive(). While libzip reads the files, the ZipReadObserver
 * callbacks feed progress and remember the first file that failed. After a failed close,
 * leaveOutFailedFile() takes back that file's change so that the next close can be tried without
 * it.
 */
#include "archive/ZipArchiver.h"

#include "archive/ArchiveFolder.h"
#include "archive/DeflateAhead.h"
#include "archive/ZipArchiveFile.h"
#include "archive/ZipTreeScan.h"

#include <zip.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Matched exactly against the lower-cased text after the last dot, so "PHOTO.JPG" and "a.tar.gz"
// match and "a.tgz2" does not.
constexpr std::array<std::string_view, 25> StoredSuffixes = {
    "gif", "png", "z",    "zip", "zoo", "arc",  "lzh", "arj", "taz", "tgz", "lha",    "rar", "ace",
    "cab", "gz",  "gzip", "jar", "jpg", "jpeg", "7zp", "mp3", "wmv", "wma", "dvr-ms", "avi"};

// Unix mode in the high word, the matching DOS attribute bits in the low byte.
constexpr std::uint32_t DosReadOnly = 0x01;
constexpr std::uint32_t DosHidden = 0x02;
constexpr std::uint32_t DosDirectory = 0x10;
constexpr std::uint32_t DosArchive = 0x20;

// Example: a read-only file "etc/.cfg" with mode 0100444 gets DosArchive|DosReadOnly|DosHidden =
// 0x23 in the low byte and 0x8124 in the high word.
std::uint32_t externalAttributes(const ZipTreeEntry &entry)
{
    std::uint32_t dos = entry.isFolder ? DosDirectory : DosArchive;
    if (!(entry.mode & S_IWUSR))
        dos |= DosReadOnly;
    // A folder's name ends with "/", which is chopped so that the text after the last "/" is the
    // folder's own name.
    const QByteArray base = entry.isFolder ? entry.name.chopped(1) : entry.name;
    if (base.mid(base.lastIndexOf('/') + 1).startsWith('.'))
        dos |= DosHidden;
    return (entry.mode & 0xFFFFu) << 16 | dos;
}

// zip_discard frees the handle without writing anything, so every early return from add() leaves
// the archive on disk untouched.
struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

} // namespace

void ZipArchiver::setProgressHandler(ProgressHandler handler)
{
    m_progress = std::move(handler);
}

void ZipArchiver::abort()
{
    m_abortRequested = true;
}

bool ZipArchiver::isStoredSuffix(const QByteArray &fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    // A dot followed later by "/" belongs to a folder's name, so "dir.gz/file" has no suffix.
    if (dot < 0 || fileName.indexOf('/', dot) >= 0)
        return false;
    const QByteArray suffix = fileName.mid(dot + 1).toLower();
    return std::find(StoredSuffixes.begin(), StoredSuffixes.end(), std::string_view(suffix.constData())) !=
           StoredSuffixes.end();
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

ZipAddResult ZipArchiver::add(const QString &zipFileName, const QString &rootDir)
{
    QString folderPath;
    QByteArray fileName;
    splitArchivePath(zipFileName, folderPath, fileName);
    const ArchiveFolder folder(folderPath);
    return add(folder, fileName, rootDir);
}

ZipAddResult ZipArchiver::add(const ArchiveFolder &folder, const QByteArray &fileName, const QString &rootDir,
                              const QByteArray &comment, const QByteArray &leftOutRootName)
{
    // Clears everything a previous add() left, so one archiver can run several adds in turn.
    m_abortRequested = false;
    m_totalBytes = 0;
    m_doneBytes = 0;
    m_details = {};
    m_failedPath.clear();
    m_existing.clear();
    m_existingCount = 0;
    m_pendingReads.clear();
    m_skipped.clear();

    QByteArray root = QFile::encodeName(rootDir);
    // Trailing slashes go but a lone "/" stays: "/data//" becomes "/data" and "/" stays "/".
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    // Moves the skipped entries into the result, so even a failed add reports what it had left out
    // up to that point.
    const auto failure = [&](int code, const QString &message) {
        return ZipAddResult{code, message, 0, std::move(m_skipped)};
    };

    if (!folder.isOpen())
        return failure(ZIP_ER_OPEN, folder.error());
    // Declared before the archive, so that libzip is done with it before it goes.
    ZipArchiveFile file(folder, fileName);
    if (!file.problem().isEmpty())
        return failure(ZIP_ER_OPEN, file.problem());

    ZipTreeScan scan = scanZipTree(root, QFile::encodeName(folder.pathOf(fileName)), leftOutRootName);
    if (!scan.error.isEmpty())
        return failure(ZIP_ER_OPEN, scan.error);
    // Entries left out by the scan come first; addEntry() and the retried closes append theirs
    // after them.
    m_skipped = std::move(scan.skipped);

    ZipSourceContext sources(*this, CompressionLevel);
    if (!sources.isValid())
        return failure(ZIP_ER_ZLIB, zipErrorText(ZIP_ER_ZLIB));
    ArchiveHandle archive(openArchive(file));
    if (!archive)
        return failure(m_openError.first, m_openError.second);
    zip_t *za = archive.get();
    // libzip asks this callback while it writes; returning 1 once abort() was called makes
    // zip_close() stop.
    zip_register_cancel_callback_with_state(
        za, [](zip_t *, void *self) { return static_cast<ZipArchiver *>(self)->m_abortRequested.load() ? 1 : 0; },
        nullptr, this);
    // A negative count, libzip's error value, is taken as an empty archive.
    m_existingCount = static_cast<std::uint64_t>(std::max<zip_int64_t>(0, zip_get_num_entries(za, 0)));
    for (std::uint64_t i = 0; i < m_existingCount; ++i) {
        if (const char *name = zip_get_name(za, i, ZIP_FL_ENC_RAW))
            m_existing.insert(QByteArray(name), i);
    }
    if (!setComment(za, comment))
        return failure(zip_error_code_zip(zip_get_error(za)), QString::fromLocal8Bit(zip_strerror(za)));

    for (const ZipTreeEntry &entry : scan.entries) {
        if (!addEntry(za, sources, root, entry))
            return failure(zip_error_code_zip(zip_get_error(za)), QString::fromLocal8Bit(zip_strerror(za)));
    }

    const QString nothingToArchive = QStringLiteral("Nothing to archive in %1").arg(rootDir);
    // Checked before writing: with no earlier archive and nothing added there is nothing to
    // create.
    if (!file.existed() && zip_get_num_entries(za, 0) == 0)
        return failure(ZIP_ER_NOENT, nothingToArchive);

    // Each pass that leaveOutFailedFile() accepts removes one entry from m_pendingReads, so the
    // retries end after at most one pass per pending file.
    while (writeArchive(za, sources) != 0) {
        if (leaveOutFailedFile(za))
            continue;
        const int code = zip_error_code_zip(zip_get_error(za));
        QString message = file.problem().isEmpty() ? QString::fromLocal8Bit(zip_strerror(za)) : file.problem();
        if (!m_failedPath.isEmpty())
            message += QStringLiteral(" (%1)").arg(QFile::decodeName(m_failedPath));
        // A failed close with no libzip code would otherwise give a result whose ok() is true.
        return failure(code != 0 ? code : ZIP_ER_INTERNAL, message);
    }
    // zip_close() freed the handle on success, so it must not reach zip_discard.
    archive.release();
    // libzip writes no file for an archive without entries: every file was left out.
    if (!file.existed() && !file.written())
        return failure(ZIP_ER_NOENT, nothingToArchive);
    return ZipAddResult{0, QString(), file.size(), std::move(m_skipped)};
}

zip *ZipArchiver::openArchive(ZipArchiveFile &file)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = file.createSource(&error);
    // ZIP_CREATE opens the archive the file already holds, or starts an empty one.
    zip_t *archive = source ? zip_open_from_source(source, ZIP_CREATE, &error) : nullptr;
    if (!archive) {
        // The source is not taken by a failed open, so it is freed here.
        if (source)
            zip_source_free(source);
        m_openError = {zip_error_code_zip(&error), QString::fromLocal8Bit(zip_error_strerror(&error))};
    }
    zip_error_fini(&error);
    return archive;
}

bool ZipArchiver::setComment(zip *archive, const QByteArray &comment)
{
    if (comment.isEmpty())
        return true;
    int length = 0;
    const char *current = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
    // Setting the same comment again would make libzip write an archive that did not change.
    if (current && QByteArray(current, length) == comment)
        return true;
    return zip_set_archive_comment(archive, comment.constData(), static_cast<zip_uint16_t>(comment.size())) == 0;
}

int ZipArchiver::writeArchive(zip *archive, ZipSourceContext &sources)
{
    // libzip writes the entries in the order of their indexes, and so reads the files.
    std::vector<std::pair<std::uint64_t, DeflateAhead::File>> byIndex;
    // Orders the pending files by entry index, the order in which libzip will open them, so that
    // the read-ahead works on the files needed next.
    byIndex.reserve(static_cast<std::size_t>(m_pendingReads.size()));
    for (auto it = m_pendingReads.cbegin(); it != m_pendingReads.cend(); ++it)
        byIndex.push_back({it->index, {it.key(), it->size, it->deflate}});
    std::sort(byIndex.begin(), byIndex.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<DeflateAhead::File> files;
    files.reserve(byIndex.size());
    for (auto &[index, file] : byIndex)
        files.push_back(std::move(file));

    DeflateAhead ahead(files, CompressionLevel, m_abortRequested);
    // The read-ahead lives only during this close; sources opened at any other time read their
    // files directly.
    sources.ahead = &ahead;
    const int closed = zip_close(archive);
    sources.ahead = nullptr;
    return closed;
}

bool ZipArchiver::leaveOutFailedFile(zip *archive)
{
    const auto pending = m_pendingReads.constFind(m_failedPath);
    // An abort, or a failure that was not in reading one of the pending files, cannot be solved by
    // leaving a file out.
    if (m_abortRequested || pending == m_pendingReads.cend())
        return false;
    const zip_error_t *error = zip_get_error(archive);
    const int systemError = zip_error_code_system(error);
    const QString reason = systemError != 0 && zip_error_system_type(error) == ZIP_ET_SYS
                               ? QString::fromLocal8Bit(std::strerror(systemError))
                               : QString::fromLocal8Bit(zip_strerror(archive));
    const zip_uint64_t index = pending->index;
    // An index below the count the archive was opened with is an old entry, whose replacement is
    // undone so it keeps its previous content; a higher index is a new entry and is deleted.
    const bool undone = index < m_existingCount ? zip_unchange(archive, index) == 0 : zip_delete(archive, index) == 0;
    if (!undone)
        return false;

    m_skipped.push_back({m_failedPath, reason});
    // Example: a 100-byte file left out of 300 pending bytes leaves 200 to count; done bytes start
    // again from 0 because the next close reads every file anew.
    m_totalBytes -= pending->size;
    m_pendingReads.erase(pending);
    m_failedPath.clear();
    m_doneBytes = 0;
    // Without clearing, the archive would keep reporting the failure that was just handled.
    zip_error_clear(archive);
    return true;
}

bool ZipArchiver::addEntry(zip *archive, ZipSourceContext &sources, const QByteArray &root, const ZipTreeEntry &entry)
{
    const auto found = m_existing.constFind(entry.name);
    const zip_int64_t existing = found == m_existing.cend() ? -1 : static_cast<zip_int64_t>(*found);
    zip_int64_t index = existing;
    if (entry.isFolder) {
        // A folder entry the archive already holds is kept as it is, times and attributes
        // included.
        if (existing >= 0)
            return true;
        // zip_dir_add is given the name without its "/" and adds it back itself.
        index = zip_dir_add(archive, entry.name.chopped(1).constData(), ZIP_FL_ENC_GUESS);
    } else {
        // A file whose entry is not older than the file on disk is kept unchanged and is not read.
        if (existing >= 0 && !entryIsOlderThan(archive, static_cast<zip_uint64_t>(existing), entry.times.modified))
            return true;
        // A file that cannot be opened would fail the whole close; finding it now costs one open and
        // spares writing the archive twice.
        const QByteArray path = root + '/' + entry.name;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_skipped.push_back({path, QString::fromLocal8Bit(std::strerror(errno))});
            return true;
        }
        ::close(fd);
        const bool stored = isStoredSuffix(entry.name);
        zip_source_t *source =
            createZipFileSource(sources, path, entry.name, entry.size,
                                static_cast<time_t>(entry.times.modified.seconds), !stored, zip_get_error(archive));
        if (!source)
            return false;
        if (existing >= 0) {
            if (zip_file_replace(archive, static_cast<zip_uint64_t>(existing), source, 0) != 0)
                index = -1;
        } else {
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_GUESS);
        }
        if (index < 0) {
            // When neither add nor replace succeeded, the source was not handed to the archive and
            // must be freed here.
            zip_source_free(source);
            return false;
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : CompressionLevel) != 0)
            return false;
        m_totalBytes += entry.size;
        // Keyed by the file's path, the same path the source hands to sourceFailed(), so
        // leaveOutFailedFile() can look the failure up.
        m_pendingReads.insert(path, {static_cast<std::uint64_t>(index), entry.size, !stored});
    }
    return index >= 0 && setEntryTimes(archive, static_cast<zip_uint64_t>(index), entry.times) &&
           zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                            externalAttributes(entry)) == 0;
}

void ZipArchiver::sourceOpened(const QByteArray &name)
{
    m_details.itemName = QFile::decodeName(name);
    report();
}

void ZipArchiver::sourceRead(std::int64_t bytes)
{
    m_doneBytes += bytes;
    report();
}

void ZipArchiver::sourceFailed(const QByteArray &path)
{
    // Only the first failure of a close is kept; it is the one leaveOutFailedFile() then leaves
    // out.
    if (m_failedPath.isEmpty())
        m_failedPath = path;
}

void ZipArchiver::report()
{
    m_details.totalPerCent =
        m_totalBytes > 0 ? static_cast<int>(std::min<std::int64_t>(100, m_doneBytes * 100 / m_totalBytes)) : 100;
    if (m_progress)
        m_progress(m_details);
}
