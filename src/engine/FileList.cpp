#include "engine/FileList.h"

#include "components/Conventions.h"
#include "components/Kel_files.h"
#include "engine/NativePaths.h"

#include <QFile>

#include <sys/stat.h>

#include <bit>
#include <cstring>
#include <functional>

namespace {

constexpr std::size_t BlockSize = std::size_t(1) << 20;
constexpr int BlockShift = 20;
constexpr QChar EntrySeparator = u'|';

std::size_t hashPath(std::string_view path)
{
    return std::hash<std::string_view>{}(path);
}

} // namespace

void FileList::reset(const QString &root)
{
    clear();
    m_root = root;
    if (!m_root.isEmpty() && !m_root.endsWith(u'/'))
        m_root += u'/';
    m_nativeRoot = QFile::encodeName(m_root);
}

void FileList::clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_blocks.clear();
    m_blockUsed = 0;
    m_index.clear();
    m_index.shrink_to_fit();
    m_problems.clear();
    m_skipped.clear();
    m_rootStatus = {};
}

void FileList::append(std::string_view relativePath, const Status &status)
{
    // A relative path longer than a block cannot be listed: the open folders needed to reach it would run
    // out of file descriptors long before.
    if (relativePath.size() > BlockSize)
        return;
    if (m_blocks.empty() || m_blockUsed + relativePath.size() > BlockSize) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
        m_blockUsed = 0;
    }
    char *const block = m_blocks.back().get();
    std::memcpy(block + m_blockUsed, relativePath.data(), relativePath.size());
    const std::uint64_t offset = ((m_blocks.size() - 1) << BlockShift) | m_blockUsed;
    m_blockUsed += relativePath.size();
    m_entries.push_back(Record{offset, status, static_cast<std::uint32_t>(relativePath.size())});
    m_index.clear();
}

std::string_view FileList::relativePath(qsizetype i) const
{
    const Record &record = m_entries[static_cast<std::size_t>(i)];
    const char *block = m_blocks[record.pathOffset >> BlockShift].get();
    return {block + (record.pathOffset & (BlockSize - 1)), record.pathLength};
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
    const std::string_view rel = relativePath(i);
    const std::size_t slash = rel.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    return AttributesFromMode(static_cast<mode_t>(status(i).mode), name.starts_with('.'));
}

QString FileList::path(qsizetype i) const
{
    return m_root + decodeRelative(relativePath(i));
}

QByteArray FileList::nativePath(qsizetype i) const
{
    const std::string_view rel = relativePath(i);
    QByteArray full;
    full.reserve(m_nativeRoot.size() + static_cast<qsizetype>(rel.size()));
    full.append(m_nativeRoot);
    full.append(rel.data(), static_cast<qsizetype>(rel.size()));
    return full;
}

QString FileList::entryText(qsizetype i) const
{
    return path(i) + EntrySeparator + floatToText(time(i)) + EntrySeparator + QString::number(size(i)) +
           EntrySeparator + QString::number(attributes(i)) + EntrySeparator;
}

void FileList::buildIndex() const
{
    // Load factor at most one half keeps the probe sequences short.
    const std::size_t slotCount = std::bit_ceil(std::max<std::size_t>(16, m_entries.size() * 2));
    m_index.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::string_view rel = relativePath(static_cast<qsizetype>(i));
        std::size_t slot = hashPath(rel) & mask;
        bool duplicate = false;
        while (m_index[slot] != 0) {
            if (relativePath(m_index[slot] - 1) == rel) {
                duplicate = true; // the first equal entry is the one a lookup yields
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (!duplicate)
            m_index[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

qsizetype FileList::find(std::string_view relativePath) const
{
    if (m_entries.empty())
        return NotFound;
    if (m_index.empty())
        buildIndex();
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = hashPath(relativePath) & mask;
    while (m_index[slot] != 0) {
        const qsizetype candidate = m_index[slot] - 1;
        if (this->relativePath(candidate) == relativePath)
            return candidate;
        slot = (slot + 1) & mask;
    }
    return NotFound;
}

void FileList::addProblem(std::string_view relativePath, int error, bool folder)
{
    m_problems.push_back(Problem{std::string(relativePath), error, folder});
}

bool FileList::rootUnreadable() const
{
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
