#pragma once

// The zip component: packs a folder tree into one zip archive with libzip. Paths are stored relative
// to the root, empty folders as folder entries, hidden files included, each entry with its DOS time
// and the NTFS and extended time fields. An archive that exists is updated: new files are added,
// entries older than their file replaced, all other entries kept. libzip writes the result to a
// temporary file beside the archive and renames it into place only when everything succeeded, so a
// failed or aborted add leaves a previous archive exactly as it was.

#include "archive/ZipFileSource.h"
#include "archive/ZipTreeScan.h"

#include <QString>

#include <cstdint>
#include <functional>

struct zip;

struct ZipProgressDetails
{
    int totalPerCent = 0; // of the whole job
    QString itemName;     // the entry being packed
};

struct ZipAddResult
{
    int code = 0; // 0, or libzip's error code
    QString message;
    std::int64_t archiveSize = 0; // bytes, after success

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

    ZipAddResult add(const QString &zipFileName, const QString &rootDir);

    // Makes a running add stop and fail with libzip's "Operation cancelled".
    void abort();

    // Files with these extensions are already compressed and are stored as they are.
    static bool isStoredSuffix(const QByteArray &fileName);

private:
    // Adds or replaces the entry unless the archive holds it already and it is not older than its
    // file; false on a libzip error, which the archive then holds.
    bool addEntry(zip *archive, ZipSourceContext &sources, const QByteArray &root, const ZipTreeEntry &entry);

    void sourceOpened(const QByteArray &name) override;
    void sourceRead(std::int64_t bytes) override;
    bool cancelRequested() const override { return m_abortRequested; }
    void sourceFailed(const QByteArray &path) override;

    void report();

    ProgressHandler m_progress;
    bool m_abortRequested = false;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_doneBytes = 0;
    ZipProgressDetails m_details;
    QByteArray m_failedPath;
};
