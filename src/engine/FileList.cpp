/*
 * Keeps a listed tree as fixed-size records stored in chunks, with names in append-only blocks of
 * NUL-ended strings and folders in a table of parent links. append turns the entry's parent path
 * into a folder number through folderFor, stores the name and drops the entry index. find resolves
 * the same parent through lookUpFolder, which never creates folders, and rebuilds that entry index
 * on its first use after a change. Both folder lookups go through a cache of the last path
 * resolved, then through a hash probe per path component. Paths are put together only on demand,
 * by walking the parent links from the entry's folder up to the root.
 */
#include "engine/FileList.h"

#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "engine/NativePaths.h"
#include "engine/TargetTree.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace {

// A name reference: block number above, offset within the block below. 2^14 blocks of 256 KiB: 4 GiB of names.
constexpr int BlockShift = 18;
constexpr std::size_t BlockSize = std::size_t(1) << BlockShift;
// The block number gets the 32 - BlockShift high bits, so every reference fits in 32 bits: offset
// 100 in block 3 is (3 << 18) | 100 = 786532.
constexpr std::size_t MaxBlocks = std::size_t(1) << (32 - BlockShift);
constexpr QChar EntrySeparator = u'|';

// Mixes the folder number into the name's hash, so the same name in different folders lands in
// different slots; the folder index masks the result and the entry index takes it modulo its size.
std::size_t hashKey(std::uint32_t folder, std::string_view name)
{
    return std::hash<std::string_view>{}(name) ^ (std::uint64_t(folder) * 0x9E3779B97F4A7C15ull);
}

} // namespace

FileList::FileList()
{
    // Puts the root in the folder table and gives the folder index its first slots; every other
    // method relies on both being there.
    clear();
}

FileList::~FileList() = default;
FileList::FileList(FileList &&) noexcept = default;
FileList &FileList::operator=(FileList &&) noexcept = default;

// A root of "/data" becomes "/data/", while an empty root stays empty, so path() then yields the
// bare relative path.
void FileList::reset(const QString &root)
{
    clear();
    m_root = root;
    if (!m_root.isEmpty() && !m_root.endsWith(u'/'))
        m_root += u'/';
    m_nativeRoot = QFile::encodeName(m_root);
}

// The folder table restarts with the root alone at RootFolder, whose parent is NoFolder. The
// folder index restarts at 16 slots, a power of two, because childFolder finds slots by masking.
void FileList::clear()
{
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_count = 0;
    m_blocks.clear();
    m_blockUsed = 0;
    m_folders.assign(1, Folder{NoFolder, 0, 0});
    m_folders.shrink_to_fit();
    m_folderIndex.assign(16, 0);
    m_lastLookUp.clear(); // the root's path: always true
    m_lastLookUpFolder = RootFolder;
    m_index.clear();
    m_index.shrink_to_fit();
    m_problems.clear();
    m_skipped.clear();
    m_mountPoints.clear();
    m_rootStatus = {};
}

// Appends the name and its NUL to the last block, opening a new block when they do not fit; the
// tail of the old block stays unused. For example, a 10-byte name needs 11 bytes, so with 262140
// of 262144 bytes used the name goes to offset 0 of a new block. The result is false when name and
// NUL exceed a whole block or when all MaxBlocks blocks are taken.
bool FileList::storeName(std::string_view name, std::uint32_t &reference)
{
    const std::size_t needed = name.size() + 1;
    if (needed > BlockSize)
        return false;
    if (m_blocks.empty() || m_blockUsed + needed > BlockSize) {
        if (m_blocks.size() == MaxBlocks)
            return false;
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
        m_blockUsed = 0;
    }
    char *const at = m_blocks.back().get() + m_blockUsed;
    std::memcpy(at, name.data(), name.size());
    at[name.size()] = '\0';
    reference = static_cast<std::uint32_t>(((m_blocks.size() - 1) << BlockShift) | m_blockUsed);
    m_blockUsed += needed;
    return true;
}

bool FileList::nameIs(std::uint32_t reference, std::string_view name) const
{
    // Compared up to the stored name's NUL, without measuring it first. Neither name holds a NUL (append
    // and find turn those away), so a match of name.size() bytes ends within the stored name or at its NUL.
    const char *stored = nameData(reference);
    return std::strncmp(stored, name.data(), name.size()) == 0 && stored[name.size()] == '\0';
}

const char *FileList::nameData(std::uint32_t reference) const
{
    // The high bits of the reference pick the block and the low BlockShift bits give the offset
    // inside it.
    return m_blocks[reference >> BlockShift].get() + (reference & (BlockSize - 1));
}

std::string_view FileList::nameAt(std::uint32_t reference) const
{
    return nameData(reference);
}

// Linear probing from the hashed slot until an empty slot is reached. The probe always ends,
// because addFolder keeps the table at most half full.
std::uint32_t FileList::childFolder(std::uint32_t parent, std::string_view name) const
{
    const std::size_t mask = m_folderIndex.size() - 1;
    for (std::size_t slot = hashKey(parent, name) & mask; m_folderIndex[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t candidate = m_folderIndex[slot] - 1;
        const Folder &folder = m_folders[candidate];
        if (folder.parent == parent && nameIs(folder.name, name))
            return candidate;
    }
    return NoFolder;
}

// Inserts without checking for an equal key; each caller adds only a folder that childFolder did
// not find.
void FileList::indexFolder(std::uint32_t folder)
{
    const std::size_t mask = m_folderIndex.size() - 1;
    const Folder &row = m_folders[folder];
    std::size_t slot = hashKey(row.parent, nameAt(row.name)) & mask;
    while (m_folderIndex[slot] != 0)
        slot = (slot + 1) & mask;
    m_folderIndex[slot] = folder + 1;
}

bool FileList::addFolder(std::uint32_t parent, std::string_view name, std::uint32_t &folder)
{
    std::uint32_t reference = 0;
    // The cap keeps every folder number below NoFolder, so a real folder never compares equal to
    // it.
    if (m_folders.size() >= NoFolder || !storeName(name, reference))
        return false;
    folder = static_cast<std::uint32_t>(m_folders.size());
    m_folders.push_back(Folder{parent, reference, static_cast<std::uint32_t>(name.size())});
    // Doubles the folder index and reinserts every folder once the table would be more than half
    // full. With 16 slots, the ninth folder (18 > 16) grows the index to 32 slots.
    if (m_folders.size() * 2 > m_folderIndex.size()) {
        m_folderIndex.assign(m_folderIndex.size() * 2, 0);
        for (std::uint32_t f = 1; f < m_folders.size(); ++f) // the root is never looked up by name
            indexFolder(f);
    } else {
        indexFolder(folder);
    }
    return true;
}

std::uint32_t FileList::lookUpFolder(std::string_view relative) const
{
    // Lookups come in listing order, most of them for the folder of the one before.
    if (relative == m_lastLookUp)
        return m_lastLookUpFolder;
    // The loop consumes relative, and the cache has to store the whole path.
    const std::string_view path = relative;
    std::uint32_t folder = RootFolder;
    while (!relative.empty() && folder != NoFolder) {
        const std::size_t slash = relative.find('/');
        folder = childFolder(folder, relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    }
    if (folder != NoFolder) { // a folder found stays; one not found may be added later
        m_lastLookUp.assign(path);
        m_lastLookUpFolder = folder;
    }
    return folder;
}

// Walks the components and creates each folder that is missing. A failure partway leaves the
// folders already made in the table.
std::uint32_t FileList::folderFor(std::string_view relative)
{
    // Most entries lie in a folder already known: the one before's, as a listing appends.
    if (const std::uint32_t known = lookUpFolder(relative); known != NoFolder)
        return known;
    std::uint32_t folder = RootFolder;
    for (std::string_view rest = relative; !rest.empty();) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        std::uint32_t child = childFolder(folder, part);
        if (child == NoFolder && !addFolder(folder, part, child))
            return NoFolder;
        folder = child;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    m_lastLookUp.assign(relative);
    m_lastLookUpFolder = folder;
    return folder;
}

bool FileList::append(std::string_view relativePath, const Status &status)
{
    // A folder table without the root, as after a move, is rebuilt before anything is stored.
    if (m_folders.empty()) // moved from
        clear();
    if (relativePath.find('\0') != std::string_view::npos) // no file system names one so
        return false;
    const std::uint32_t folder = folderFor(parentOf(relativePath));
    // Keeping m_count below NoFolder lets every entry index plus 1 fit in the 32-bit slots of
    // m_index.
    if (folder == NoFolder || m_count >= NoFolder)
        return false;
    const std::string_view name = nameOf(relativePath);
    std::uint32_t reference = 0;
    // A folder that was created earlier for its contents is found here, and its stored name is
    // reused instead of a second copy.
    if (S_ISDIR(status.mode)) {
        // A folder's name is kept once, for its entry and its contents.
        std::uint32_t own = childFolder(folder, name);
        if (own == NoFolder && !addFolder(folder, name, own))
            return false;
        reference = m_folders[own].name;
    } else if (!storeName(name, reference)) {
        return false;
    }
    // Opens a new chunk when the count reaches a multiple of ChunkSize; its records stay unset
    // until written.
    if (m_count == m_chunks.size() * ChunkSize)
        m_chunks.push_back(std::make_unique_for_overwrite<Record[]>(ChunkSize));
    recordAt(m_count++) = Record{status, folder, reference};
    // Any append may change which entry a lookup should return, so the index is built again at the
    // next find.
    m_index.clear();
    return true;
}

// Only records are dropped; their names and folders stay stored. For example, a count of 40000
// keeps (40000 + 32767) / 32768 = 2 chunks.
void FileList::shrinkTo(std::size_t count)
{
    m_count = count;
    m_chunks.resize((count + ChunkSize - 1) / ChunkSize);
    m_index.clear();
}

// For folder "bc" inside "a", the length is 2 + 1 + 1 + 1 = 5. The loop writes "/" at the end,
// then "bc", then "/", then "a", giving "a/bc/". The root adds nothing.
void FileList::appendFolderPath(std::uint32_t folder, std::string &path) const
{
    // Measured first, then filled from the end: one allocation, however deep.
    std::size_t length = 0;
    for (std::uint32_t f = folder; f != RootFolder; f = m_folders[f].parent)
        length += m_folders[f].length + 1;
    if (length == 0)
        return;
    const std::size_t start = path.size();
    path.resize(start + length);
    std::size_t end = start + length;
    path[--end] = '/';
    for (std::uint32_t f = folder; f != RootFolder; f = m_folders[f].parent) {
        const Folder &row = m_folders[f];
        end -= row.length;
        std::memcpy(path.data() + end, nameData(row.name), row.length);
        if (end > start)
            path[--end] = '/';
    }
}

std::string FileList::relativePath(qsizetype i) const
{
    const Record &entry = record(i);
    const std::string_view own = nameAt(entry.name);
    std::string path;
    // Entries directly in the root get their name alone, because the root's folder path is empty.
    appendFolderPath(entry.folder, path);
    path.append(own);
    return path;
}

std::string_view FileList::name(qsizetype i) const
{
    return nameAt(record(i).name);
}

bool FileList::isFolder(qsizetype i) const
{
    return S_ISDIR(status(i).mode);
}

double FileList::time(qsizetype i) const
{
    const Status &s = status(i);
    return fileTimeToDays(s.mtimeSec, s.mtimeNsec);
}

std::uint32_t FileList::attributes(qsizetype i) const
{
    return attributesFromMode(static_cast<mode_t>(status(i).mode), name(i).starts_with('.'));
}

QString FileList::path(qsizetype i) const
{
    // The display path is decoded, while nativePath keeps the raw bytes, so names in another
    // encoding still reach the file system as they were.
    return m_root + decodeRelative(relativePath(i));
}

QByteArray FileList::nativePath(qsizetype i) const
{
    const std::string rel = relativePath(i);
    QByteArray full;
    full.reserve(m_nativeRoot.size() + static_cast<qsizetype>(rel.size()));
    full.append(m_nativeRoot);
    full.append(rel.data(), static_cast<qsizetype>(rel.size()));
    return full;
}

QString FileList::entryText(qsizetype i) const
{
    // The last field is followed by a separator too, giving five separators in all.
    return path(i) + EntrySeparator + floatToText(time(i)) + EntrySeparator + QString::number(size(i)) +
           EntrySeparator + QString::number(attributes(i)) + EntrySeparator;
}

// The table has at least 16 slots and otherwise count + count / 2 + 1: 100 entries get 151 slots.
// Because the size is not a power of two, probes use modulo and wrap to slot 0.
void FileList::buildIndex() const
{
    // Load factor at most two thirds keeps the probe sequences short.
    const std::size_t slotCount = std::max<std::size_t>(16, m_count + m_count / 2 + 1);
    m_index.assign(slotCount, 0);
    for (std::size_t i = 0; i < m_count; ++i) {
        const Record &entry = record(static_cast<qsizetype>(i));
        const std::string_view name = nameAt(entry.name);
        std::size_t slot = hashKey(entry.folder, name) % slotCount;
        bool duplicate = false;
        while (m_index[slot] != 0) {
            const Record &other = record(m_index[slot] - 1);
            if (other.folder == entry.folder && nameIs(other.name, name)) {
                duplicate = true; // the first equal entry is the one a lookup yields
                break;
            }
            // The slot count always exceeds the entry count, so an empty slot is always reached.
            slot = slot + 1 == slotCount ? 0 : slot + 1;
        }
        if (!duplicate)
            m_index[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

qsizetype FileList::find(std::string_view relativePath) const
{
    // An empty folder table means the list was moved from, and a name containing a NUL cannot
    // match any stored name.
    if (m_count == 0 || m_folders.empty() || relativePath.find('\0') != std::string_view::npos)
        return NotFound;
    // Uses lookUpFolder rather than folderFor, so a lookup never creates folders; an unknown
    // parent means no such entry.
    const std::uint32_t folder = lookUpFolder(parentOf(relativePath));
    if (folder == NoFolder)
        return NotFound;
    if (m_index.empty())
        buildIndex();
    const std::string_view name = nameOf(relativePath);
    const std::size_t slotCount = m_index.size();
    for (std::size_t slot = hashKey(folder, name) % slotCount; m_index[slot] != 0;
         slot = slot + 1 == slotCount ? 0 : slot + 1) {
        const qsizetype candidate = m_index[slot] - 1;
        const Record &entry = record(candidate);
        if (entry.folder == folder && nameIs(entry.name, name))
            return candidate;
    }
    return NotFound;
}

void FileList::addProblem(std::string_view relativePath, int error, bool folder)
{
    m_problems.push_back(Problem{std::string(relativePath), error, folder});
}

bool FileList::rootUnreadable() const
{
    // An empty relative path in a problem stands for the listed folder itself.
    for (const Problem &problem : m_problems) {
        if (problem.relativePath.empty())
            return true;
    }
    return false;
}

void FileList::addSkipped(std::string_view relativePath, std::uint32_t mode)
{
    m_skipped.push_back(Skipped{std::string(relativePath), mode});
}

void FileList::addMountPoint(std::string_view relativePath)
{
    m_mountPoints.emplace_back(relativePath);
}
