#pragma once

// The folder an archive lies in, held open so that every file the archive step creates, replaces or
// removes there is reached through this one folder and never through a link. The folder's path may
// pass through links the user set up, and its last part may be a link of the user's own or of root;
// a link there that belongs to another user was planted by that user (as in a shared folder) and is
// refused, the same rule the kernel applies to links in shared folders.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <vector>

class ArchiveFolder
{
public:
    // Opens the folder; on failure isOpen() is false and error() says why.
    explicit ArchiveFolder(const QString &path);
    ~ArchiveFolder();
    ArchiveFolder(const ArchiveFolder &) = delete;
    ArchiveFolder &operator=(const ArchiveFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QString &error() const { return m_error; }

    // The full path of an entry, as log lines show it.
    QString pathOf(const QByteArray &name) const;
    // The names of the folder's entries; false (and error() set) when it cannot be read.
    bool entryNames(std::vector<QByteArray> &names);
    // lstat of an entry: 0 or the errno value.
    int status(const QByteArray &name, struct stat &st) const;
    // Removes a file; a link goes as itself, never what it points to. 0 or the errno value.
    int removeFile(const QByteArray &name) const;

private:
    QString m_path; // as given, without a trailing "/"
    int m_fd = -1;
    QString m_error;
};

// The folder part and the file name of an archive's path.
void splitArchivePath(const QString &archivePath, QString &folder, QByteArray &fileName);
