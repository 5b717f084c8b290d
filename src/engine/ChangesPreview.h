#pragma once

// What the changed-files preview found, kept by what the backup will do with it: folders to create (with
// the files that go into them), files to copy, and what the backup has that the source lacks. The report
// lines stay as found; the view adds a summary and shows them grouped and sorted by path.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class ChangesPreview
{
public:
    // deletes: whether the run removes from the backup what the source lacks (synchronisation is on).
    explicit ChangesPreview(bool deletes = true) : m_deletes(deletes) {}

    void addFolderToCreate(const QString &line, const QString &folder);
    void addFileToCopy(const QString &line, const QString &file, std::int64_t bytes);
    // A file that goes into a folder still to be created: no report line of its own, listed under its folder.
    void addFileInNewFolder(const QString &file, std::int64_t bytes);
    void addOnlyInBackup(const QString &line, const QString &path);

    bool isEmpty() const { return m_report.isEmpty(); }
    // The report lines in the order they were found.
    const QStringList &reportLines() const { return m_report; }

    // "N files to copy (size), N to delete from the backup, N folders to create".
    QString summary() const;
    // The report lines grouped by what will happen, each group under a heading and sorted by path, a new
    // folder's files indented under it.
    QStringList arrangedLines() const;

private:
    struct Entry
    {
        QString line;
        QString path;
        std::int64_t bytes = 0;
    };

    bool m_deletes;
    QStringList m_report;
    std::vector<Entry> m_folders;
    std::vector<Entry> m_copies;
    std::vector<Entry> m_inNewFolders;
    std::vector<Entry> m_onlyInBackup;
};
