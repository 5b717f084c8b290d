#pragma once

// The zip component: packs a folder tree into one zip archive with libzip. Paths are stored relative
// to the root, empty folders as folder entries, hidden files included, each entry with its DOS time
// and the NTFS and extended time fields. An archive that exists is updated: new files are added,
// entries older than their file replaced, all other entries kept. The result is written to a private
// temporary file beside the archive and renamed into place only when everything succeeded, so a
// failed or aborted add leaves a previous archive exactly as it was; the archive is never reached
// through a link (ZipArchiveFile). A file or folder that cannot be read is left out and named in the
// result, and the archive is made of the rest; an entry it held before keeps its previous content.
// While libzip writes the archive, worker threads read and deflate the files ahead of it
// (DeflateAhead); they are gone when add() returns.

#include "archive/ZipFileSource.h"
#include "archive/ZipTreeScan.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class ArchiveFolder;
class ZipArchiveFile;
struct zip;

// libzip's text for one of its error codes (for a system error with errno's text).
QString zipErrorText(int code);

struct ZipProgressDetails
{
    int totalPerCent = 0; // of the whole job
    QString itemName;     // the entry being packed
};

struct ZipAddResult
{
    int code = 0; // 0, or libzip's error code
    QString message;
    std::int64_t archiveSize = 0;         // bytes, after success
    std::vector<ZipSkippedEntry> skipped; // what was left out, in the order met

    bool ok() const { return code == 0; }
};

class ZipArchiver final : private ZipReadObserver
{
public:
    // The same level as zip's default; libzip's own default would be the slowest, 9.
    static constexpr int CompressionLevel = 6;

    using ProgressHandler = std::function<void(const ZipProgressDetails &)>;

    // Called many times per file (once when it opens and once per block read); may call abort().
    void setProgressHandler(ProgressHandler handler);

    // Packs rootDir into the archive fileName of the open folder. A comment, when given, becomes the
    // archive's comment. The entry leftOutRootName at the top of rootDir is never packed.
    ZipAddResult add(const ArchiveFolder &folder, const QByteArray &fileName, const QString &rootDir,
                     const QByteArray &comment = QByteArray(), const QByteArray &leftOutRootName = QByteArray());
    // The same for the archive at a path; its folder is opened for this add.
    ZipAddResult add(const QString &zipFileName, const QString &rootDir);

    // Makes a running add stop and fail with libzip's "Operation cancelled".
    void abort();

    // Files with these extensions are already compressed and are stored as they are.
    static bool isStoredSuffix(const QByteArray &fileName);

private:
    // A file whose content goes into the archive at this add.
    struct PendingRead
    {
        std::uint64_t index;
        std::int64_t size;
        bool deflate;
    };

    // Opens the archive for update, or a new one; null with m_openError set on failure.
    zip *openArchive(ZipArchiveFile &file);
    // Gives the archive the comment, when one is given and it has another.
    static bool setComment(zip *archive, const QByteArray &comment);
    // Adds or replaces the entry unless the archive holds it already and it is not older than its
    // file; a file that cannot be opened is left out. False on a libzip error, which the archive then
    // holds.
    bool addEntry(zip *archive, ZipSourceContext &sources, const QByteArray &root, const ZipTreeEntry &entry);
    // After a close that failed on reading one file: takes that file's change back (a new entry goes,
    // a replaced one keeps its previous content) so that the next close can do without it. False when
    // the failure was not a file's.
    bool leaveOutFailedFile(zip *archive);
    // Writes the archive while its files are read and deflated ahead on the other cores.
    int writeArchive(zip *archive, ZipSourceContext &sources);

    void sourceOpened(const QByteArray &name) override;
    void sourceRead(std::int64_t bytes) override;
    bool cancelRequested() const override { return m_abortRequested.load(); }
    void sourceFailed(const QByteArray &path) override;

    void report();

    ProgressHandler m_progress;
    std::atomic<bool> m_abortRequested = false; // also read by the threads reading ahead
    std::int64_t m_totalBytes = 0;
    std::int64_t m_doneBytes = 0;
    ZipProgressDetails m_details;
    QByteArray m_failedPath;
    std::pair<int, QString> m_openError; // libzip's code and text
    // Entries the archive held when opened, by the bytes of their names: libzip's own lookup converts
    // names that are no UTF-8 as if they were CP437, so it never finds them by their bytes on disk.
    QHash<QByteArray, std::uint64_t> m_existing;
    std::uint64_t m_existingCount = 0;
    QHash<QByteArray, PendingRead> m_pendingReads; // by the file's path
    std::vector<ZipSkippedEntry> m_skipped;
};
