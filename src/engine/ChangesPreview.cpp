/*
 * Collects the lines of a changes preview in four groups: folders to create, files to copy, files
 * inside new folders, and entries only in the backup. summary counts the files and their bytes,
 * and arrangedLines sorts each group by path and nests the files of a new folder under that
 * folder's line. The add methods also keep in m_report every line except those of files in new
 * folders, in the order they were added.
 */
#include "engine/ChangesPreview.h"

#include "platform/FileRoutines.h"

#include <QHash>

#include <algorithm>

namespace {

// Sets a new folder's files off under the folder's line.
const QString FileIndent = QStringLiteral("    ");

// Paths sort folder by folder: a folder's contents come right after it, before a sibling such as
// "name-2" whose character sorts below the delimiter.
QString sortKey(const QString &path)
{
    // Example: '-' sorts below '/', so a plain comparison puts "docs-2" between "docs" and
    // "docs/x". With '/' turned into a character below every printable one, "docs/x" sorts right
    // after "docs".
    QString key = path;
    key.replace(u'/', QChar(1));
    return key;
}

template <typename Entry>
void sortByPath(std::vector<Entry> &entries)
{
    // Each key is built once rather than at every comparison; stable_sort keeps equal paths in the
    // order they were added.
    std::vector<std::pair<QString, Entry>> keyed;
    keyed.reserve(entries.size());
    for (Entry &entry : entries)
        keyed.emplace_back(sortKey(entry.path), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // A path with no slash after its first character has "/" as its parent: "/f" gives "/", and
    // "/b/f" gives "/b".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString counted(std::size_t count, const char *one, const char *many)
{
    // counted(1, ...) gives "1 file to copy"; counted(3, ...) gives "3 files to copy".
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

} // namespace

void ChangesPreview::addFolderToCreate(const QString &line, const QString &folder)
{
    m_report.append(line);
    m_folders.push_back({line, folder});
}

void ChangesPreview::addFileToCopy(const QString &line, const QString &file, std::int64_t bytes)
{
    m_report.append(line);
    m_copies.push_back({line, file, bytes});
}

void ChangesPreview::addFileInNewFolder(const QString &file, std::int64_t bytes)
{
    m_inNewFolders.push_back({FileIndent + file, file, bytes});
}

void ChangesPreview::addOnlyInBackup(const QString &line, const QString &path)
{
    m_report.append(line);
    m_onlyInBackup.push_back({line, path});
}

QString ChangesPreview::summary() const
{
    std::int64_t bytes = 0;
    // Files in new folders count toward both files and bytes, although they have no line in
    // m_report.
    for (const auto *group : {&m_copies, &m_inNewFolders}) {
        for (const Entry &entry : *group)
            bytes += entry.bytes;
    }
    const std::size_t files = m_copies.size() + m_inNewFolders.size();
    const QString onlyInBackup = QString::number(m_onlyInBackup.size()) +
                                 (m_deletes ? QStringLiteral(" to delete from the backup")
                                            : QStringLiteral(" only in the backup, kept (synchronisation is off)"));
    return counted(files, "file to copy", "files to copy") + QStringLiteral(" (") + sizeToText(bytes) +
           QStringLiteral("), ") + onlyInBackup + QStringLiteral(", ") +
           counted(m_folders.size(), "folder to create", "folders to create");
}

QStringList ChangesPreview::arrangedLines() const
{
    // Copies, so arranging leaves the recorded order untouched.
    std::vector<Entry> folders = m_folders;
    std::vector<Entry> copies = m_copies;
    std::vector<Entry> onlyInBackup = m_onlyInBackup;
    std::vector<Entry> inNewFolders = m_inNewFolders;
    sortByPath(folders);
    sortByPath(copies);
    sortByPath(onlyInBackup);
    sortByPath(inNewFolders);

    // Each new folder's files, in path order; one whose folder has no line of its own stays with the copies.
    QHash<QString, std::vector<const Entry *>> filesOf;
    for (const Entry &folder : folders)
        filesOf.insert(folder.path, {});
    std::vector<Entry> unplaced;
    for (const Entry &file : inNewFolders) {
        // A file is nested only under its immediate parent; one whose parent folder has no line of
        // its own ends up among the copies.
        const auto at = filesOf.find(parentOf(file.path));
        if (at != filesOf.end())
            at->push_back(&file);
        else
            unplaced.push_back(file);
    }
    if (!unplaced.empty()) {
        // Appended and sorted again, so they take their place by path among the other copies.
        copies.insert(copies.end(), unplaced.begin(), unplaced.end());
        sortByPath(copies);
    }

    QStringList lines;
    // A blank line separates each section from the one before it; the first section gets none.
    const auto heading = [&lines](const QString &text) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(text);
    };
    if (!folders.empty()) {
        heading(QStringLiteral("Folders to create:"));
        for (const Entry &folder : folders) {
            lines.append(folder.line);
            for (const Entry *file : filesOf.value(folder.path))
                lines.append(file->line);
        }
    }
    if (!copies.empty()) {
        heading(QStringLiteral("Files to copy:"));
        for (const Entry &file : copies)
            lines.append(file.line);
    }
    if (!onlyInBackup.empty()) {
        // m_deletes picks the same wording that summary uses.
        heading(m_deletes ? QStringLiteral("To delete from the backup:")
                          : QStringLiteral("Only in the backup, kept (synchronisation is off):"));
        for (const Entry &entry : onlyInBackup)
            lines.append(entry.line);
    }
    return lines;
}
