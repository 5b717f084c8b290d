/*
 * Mounts a fresh exFAT image for a test. The constructor checks for root and for each of the four
 * tools, makes the image file and the mount point, formats the image, attaches it to a loop device
 * and mounts it through FUSE, stopping at the first step before the mount that fails. Each
 * external step goes through run(), which sets m_reason when a tool fails.
 */
#include "support/ExfatFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

// 32 MiB (32 << 20 bytes), the size the empty image file is given before mkfs.exfat formats it.
constexpr qint64 ImageSize = qint64(32) << 20;
constexpr int ToolTimeoutMs = 30'000;

} // namespace

ExfatFolder::ExfatFolder(const QString &workFolder) : m_mountPoint(workFolder + QStringLiteral("/exfat"))
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("attaching a loop device needs root");
        return;
    }
    // Each tool is looked up on PATH and then in /usr/sbin and /sbin, as run() does; the first one
    // found in neither becomes the reason.
    for (const char *tool : {"mkfs.exfat", "losetup", "mount.exfat-fuse", "fusermount"}) {
        const QString name = QString::fromLatin1(tool);
        if (QStandardPaths::findExecutable(name).isEmpty() &&
            QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty()) {
            m_reason = name + QStringLiteral(" is not installed (scripts/install-deps installs it)");
            return;
        }
    }
    const QString image = workFolder + QStringLiteral("/exfat.img");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(ImageSize)) {
        m_reason = QStringLiteral("cannot make the image file");
        return;
    }
    file.close();
    QDir().mkpath(m_mountPoint);
    QString device;
    if (!run(QStringLiteral("mkfs.exfat"), {image}) ||
        !run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device))
        return;
    // losetup --show prints the name of the device it attached; trimmed drops the line end around
    // it.
    const QString loopDevice = device.trimmed();
    m_mounted = run(QStringLiteral("mount.exfat-fuse"), {loopDevice, m_mountPoint});
    // Detached at once: the device then goes by itself when the file system lets go of it, even when this
    // process does not live to unmount it.
    run(QStringLiteral("losetup"), {QStringLiteral("--detach"), loopDevice});
}

ExfatFolder::~ExfatFolder()
{
    // When the plain unmount fails, a lazy one (-uz) detaches the mount point now and lets the
    // file system finish once nothing uses it.
    if (m_mounted && !run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint})) {
        std::fprintf(stderr, "ExfatFolder: %s; unmounting lazily\n", qPrintable(m_reason));
        run(QStringLiteral("fusermount"), {QStringLiteral("-uz"), m_mountPoint});
    }
}

bool ExfatFolder::run(const QString &program, const QStringList &arguments, QString *output)
{
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QProcess process;
    process.start(path, arguments);
    // Success needs all three: finished within 30 s, not crashed, exit code 0. A program that
    // never started also fails here.
    const bool done = process.waitForFinished(ToolTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (!done) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        m_reason =
            program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}
