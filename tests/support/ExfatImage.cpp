/*
 * Mounts an 8 MiB exFAT image much as ExfatFolder does, but keeps the loop device attached and
 * remembers its name, so the destructor unmounts first and then detaches it. The constructor stops
 * at the first failing step. A missing tool is only reported when run() reaches it, through the
 * same m_reason.
 */
#include "support/ExfatImage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr qint64 ImageBytes = 8 * 1024 * 1024;
constexpr int ToolMs = 30'000;

// PATH first, then /usr/sbin and /sbin; an empty result means the tool is in neither, which run()
// reports as not installed.
QString findTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty()
               ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
               : found;
}

} // namespace

ExfatImage::ExfatImage(const QString &folder)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("a loop device for the exFAT image needs root");
        return;
    }
    const QString image = folder + QStringLiteral("/exfat.img");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(ImageBytes)) {
        m_reason = QStringLiteral("cannot make the image file");
        return;
    }
    file.close();
    m_mountPoint = folder + QStringLiteral("/exfat");
    if (!QDir().mkpath(m_mountPoint)) {
        m_reason = QStringLiteral("cannot make the mount point");
        return;
    }
    QString device;
    if (!run(QStringLiteral("mkfs.exfat"), {image}) ||
        !run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &device))
        return;
    m_loopDevice = device.trimmed();
    m_mounted = run(QStringLiteral("mount.exfat-fuse"), {m_loopDevice, m_mountPoint});
}

// Unmounts before detaching, the reverse of the constructor's order; each step runs only if its
// setup step got that far.
ExfatImage::~ExfatImage()
{
    if (m_mounted)
        run(QStringLiteral("umount"), {m_mountPoint});
    if (!m_loopDevice.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loopDevice});
}

bool ExfatImage::run(const QString &program, const QStringList &arguments, QString *out)
{
    const QString tool = findTool(program);
    if (tool.isEmpty()) {
        m_reason = program + QStringLiteral(" is not installed (scripts/install-deps installs it)");
        return false;
    }
    QProcess process;
    // The FUSE daemon stays after its starter ends: it must not hold a pipe of ours.
    process.setStandardInputFile(QProcess::nullDevice());
    // Standard output is kept only when the caller wants it (losetup's device name); otherwise it
    // goes to the null device like the other streams.
    if (!out)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, arguments);
    if (!process.waitForFinished(ToolMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_reason = program + u' ' + arguments.join(u' ') + QStringLiteral(" failed");
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}
