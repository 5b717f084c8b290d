#pragma once

// A small exFAT file system, made in an image file and mounted through FUSE (exfat-fuse) on a loop device:
// a real target that ignores letter case. Needs root, a free loop device and /dev/fuse; where any of them is
// missing, mounted() is false and reason() says why, for the test to skip. Unmounted and detached when the
// object goes.

#include <QString>

class ExfatImage
{
public:
    // Makes the image and the mount point inside folder (an existing, empty-enough test folder).
    explicit ExfatImage(const QString &folder);
    ~ExfatImage();
    ExfatImage(const ExfatImage &) = delete;
    ExfatImage &operator=(const ExfatImage &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    // The mounted file system's root folder.
    QString root() const { return m_mountPoint; }

private:
    bool run(const QString &program, const QStringList &arguments, QString *out = nullptr);

    QString m_mountPoint;
    QString m_loopDevice;
    bool m_mounted = false;
    QString m_reason;
};
