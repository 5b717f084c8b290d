#pragma once

// The entries of one listed folder tree, in listing order: within a folder in the order the file system
// returns them, a folder's own entry right before its contents. Paths are relative to the root, as the file
// system's own bytes, so no name is lost or mangled. Each name is stored once, and each entry is a fixed-size
// record naming its folder, so a list costs a few dozen bytes per entry however deep the tree is; a relative
// path is put together when asked for. The text form "path|time|size|attributes|" is made on demand, for
// display and the Entry* accessors only.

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

    FileList();
    ~FileList();
    FileList(const FileList &) = delete;
    FileList &operator=(const FileList &) = delete;
    FileList(FileList &&) noexcept;
    FileList &operator=(FileList &&) noexcept;

    // Empties the list; root is the listed folder's full path and gets a trailing "/".
    void reset(const QString &root);
    void clear();

    const QString &root() const { return m_root; }
    const QByteArray &nativeRoot() const { return m_nativeRoot; }
    // The listed folder's own details (its size 0); all zero when it could not be opened.
    const Status &rootStatus() const { return m_rootStatus; }
    void setRootStatus(const Status &status) { m_rootStatus = status; }

    qsizetype count() const { return static_cast<qsizetype>(m_count); }
    bool isEmpty() const { return m_count == 0; }

    // relativePath uses "/" between its components and has no leading "/". False when the list cannot hold
    // it (a name longer than any file system allows, or more names than fit in 4 GiB): the entry is not added.
    [[nodiscard]] bool append(std::string_view relativePath, const Status &status);

    // Put together from the entry's folders: keep the string while a view of it is in use.
    std::string relativePath(qsizetype i) const;
    // The entry's own name, the last component of its relative path.
    std::string_view name(qsizetype i) const;
    const Status &status(qsizetype i) const { return record(i).status; }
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

    // The first entry with exactly this relative path, or NotFound. Hash lookups, one per component. Like
    // every lookup it keeps notes in the list: not to be called from two threads at once.
    qsizetype find(std::string_view relativePath) const;

    // What the listing could not read. The list is then incomplete at and below each of these paths.
    void addProblem(std::string_view relativePath, int error, bool folder);
    const std::vector<Problem> &problems() const { return m_problems; }
    // The listed folder itself could not be read: the list says nothing about the tree.
    bool rootUnreadable() const;

    void addSkipped(std::string_view relativePath, std::uint32_t mode);
    const std::vector<Skipped> &skipped() const { return m_skipped; }

    // Folders of a listing that stays on one file system where another is mounted: neither listed nor
    // entered, so nothing below them counts as part of the tree.
    void addMountPoint(std::string_view relativePath);
    const std::vector<std::string> &mountPoints() const { return m_mountPoints; }

    // Keeps the entries for which keep(i) is true, in order; keep sees every entry once, in order.
    template <typename Keep> void retainIf(Keep keep)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            if (keep(static_cast<qsizetype>(i)))
                recordAt(kept++) = recordAt(i);
        }
        shrinkTo(kept);
    }

private:
    struct Record
    {
        Status status;
        std::uint32_t folder; // the folder that holds the entry
        std::uint32_t name;   // reference into the name blocks
    };
    // A folder that entries lie in; it outlives its own entry, which a filter may remove.
    struct Folder
    {
        std::uint32_t parent;
        std::uint32_t name;
        std::uint32_t length; // of the name: paths are put together without measuring every folder's
    };
    static constexpr std::uint32_t RootFolder = 0;
    static constexpr std::uint32_t NoFolder = UINT32_MAX;

    // Records live in fixed-size chunks, so a growing list never holds an old and a new copy at once.
    static constexpr int ChunkShift = 15;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkShift;

    Record &recordAt(std::size_t i) { return m_chunks[i >> ChunkShift][i & (ChunkSize - 1)]; }
    const Record &record(qsizetype i) const
    {
        const auto at = static_cast<std::size_t>(i);
        return m_chunks[at >> ChunkShift][at & (ChunkSize - 1)];
    }
    void shrinkTo(std::size_t count);

    bool storeName(std::string_view name, std::uint32_t &reference);
    const char *nameData(std::uint32_t reference) const;
    std::string_view nameAt(std::uint32_t reference) const;
    bool nameIs(std::uint32_t reference, std::string_view name) const;
    // The folder at this relative path (empty: the root), made when absent; NoFolder when it cannot be.
    std::uint32_t folderFor(std::string_view relativePath);
    std::uint32_t lookUpFolder(std::string_view relativePath) const;
    std::uint32_t childFolder(std::uint32_t parent, std::string_view name) const;
    bool addFolder(std::uint32_t parent, std::string_view name, std::uint32_t &folder);
    void indexFolder(std::uint32_t folder);
    void appendFolderPath(std::uint32_t folder, std::string &path) const;
    void buildIndex() const;

    QString m_root;
    QByteArray m_nativeRoot;
    Status m_rootStatus;
    std::vector<std::unique_ptr<Record[]>> m_chunks;
    std::size_t m_count = 0;
    // Names, each followed by a NUL (no name holds one), in fixed-size blocks that never move.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;
    std::vector<Folder> m_folders;
    // Open addressing over folders by (parent, name): folder + 1, 0 for an empty slot.
    std::vector<std::uint32_t> m_folderIndex;
    // The folder of the last successful lookup or one just made: entries are appended and asked for in
    // listing order.
    mutable std::string m_lastLookUp;
    mutable std::uint32_t m_lastLookUpFolder = RootFolder;
    // Open addressing over entries by (folder, name): entry index + 1, 0 for an empty slot; built at the
    // first lookup.
    mutable std::vector<std::uint32_t> m_index;
    std::vector<Problem> m_problems;
    std::vector<Skipped> m_skipped;
    std::vector<std::string> m_mountPoints;
};
