#pragma once

// The entries of one listed folder tree, in listing order: within a folder in the order the file system
// returns them, a folder's own entry right before its contents. One compact record per entry; paths are
// kept relative to the root, as the file system's own bytes, so no name is lost or mangled. The text
// form "path|time|size|attributes|" is made on demand, for display and the Entry* accessors only.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FileList
{
public:
    // What the listing learnt about one entry.
    struct Status
    {
        std::int64_t size = 0; // 0 for a folder
        std::int64_t mtimeSec = 0;
        std::uint32_t mtimeNsec = 0;
        std::uint32_t mode = 0; // st_mode: file type and permission bits
    };

    // A folder that could not be read (whole or in part), or an entry whose details could not be read.
    struct Problem
    {
        std::string relativePath; // empty: the listed folder itself
        int error = 0;            // errno value
        bool folder = false;      // true: a folder whose contents could not be listed
    };

    // An entry the listing passed over because nothing can back it up: a pipe, a socket or a device.
    struct Skipped
    {
        std::string relativePath;
        std::uint32_t mode = 0; // st_mode: tells which kind
    };

    static constexpr qsizetype NotFound = -1;

    FileList() = default;
    FileList(const FileList &) = delete;
    FileList &operator=(const FileList &) = delete;
    FileList(FileList &&) noexcept = default;
    FileList &operator=(FileList &&) noexcept = default;

    // Empties the list; root is the listed folder's full path and gets a trailing "/".
    void reset(const QString &root);
    void clear();

    const QString &root() const { return m_root; }
    const QByteArray &nativeRoot() const { return m_nativeRoot; }
    // The listed folder's own details (its size 0); all zero when it could not be opened.
    const Status &rootStatus() const { return m_rootStatus; }
    void setRootStatus(const Status &status) { m_rootStatus = status; }

    qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // relativePath uses "/" between its components and has no leading "/".
    void append(std::string_view relativePath, const Status &status);

    std::string_view relativePath(qsizetype i) const;
    const Status &status(qsizetype i) const { return m_entries[static_cast<std::size_t>(i)].status; }
    bool isFolder(qsizetype i) const;
    std::int64_t size(qsizetype i) const { return status(i).size; }
    // The last-write time as a local day-based date-time.
    double time(qsizetype i) const;
    std::uint32_t attributes(qsizetype i) const;

    // Full paths: for display, and as bytes for the file system.
    QString path(qsizetype i) const;
    QByteArray nativePath(qsizetype i) const;
    // "path|time|size|attributes|"
    QString entryText(qsizetype i) const;

    // The first entry with exactly this relative path, or NotFound. Hash lookup: O(1) per call.
    qsizetype find(std::string_view relativePath) const;

    // What the listing could not read. The list is then incomplete at and below each of these paths.
    void addProblem(std::string_view relativePath, int error, bool folder);
    const std::vector<Problem> &problems() const { return m_problems; }
    // The listed folder itself could not be read: the list says nothing about the tree.
    bool rootUnreadable() const;

    void addSkipped(std::string_view relativePath, std::uint32_t mode);
    const std::vector<Skipped> &skipped() const { return m_skipped; }

    // Keeps the entries for which keep(i) is true, in order; keep sees every entry once, in order.
    template <typename Keep> void retainIf(Keep keep)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (keep(static_cast<qsizetype>(i)))
                m_entries[kept++] = m_entries[i];
        }
        m_entries.resize(kept);
        m_index.clear();
    }

private:
    struct Record
    {
        std::uint64_t pathOffset;
        Status status;
        std::uint32_t pathLength;
    };

    void buildIndex() const;

    QString m_root;
    QByteArray m_nativeRoot;
    Status m_rootStatus;
    std::vector<Record> m_entries;
    // Paths live in fixed-size blocks, so growing the list never copies or moves them.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;
    // Open addressing: entry index + 1, 0 for an empty slot; built at the first lookup.
    mutable std::vector<std::uint32_t> m_index;
    std::vector<Problem> m_problems;
    std::vector<Skipped> m_skipped;
};
