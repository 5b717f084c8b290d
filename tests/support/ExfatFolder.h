#pragma once

// A folder on a real exFAT file system, where names that differ only in letter case are one name: an
// image file formatted with mkfs.exfat, attached to a loop device and mounted with FUSE (exfat-fuse).
// Where that cannot be done here (not root, no loop device, no FUSE, the tools missing), mounted() is
// false and reason() says why, for the test to skip with.

#include <QString>

class ExfatFolder
{
public:
    // The image and the mount point are made in workFolder.
    explicit ExfatFolder(const QString &workFolder);
    ~ExfatFolder();
    ExfatFolder(const ExfatFolder &) = delete;
    ExfatFolder &operator=(const ExfatFolder &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    // The mount point: the exFAT file system's root folder.
    QString path() const { return m_mountPoint; }

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);

    QString m_mountPoint;
    QString m_reason;
    bool m_mounted = false;
};
