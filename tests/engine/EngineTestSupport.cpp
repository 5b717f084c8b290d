#include "EngineTestSupport.h"

#include "engine/BuildFileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool setImmutable(const QString &folder, bool on)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

FolderLock::FolderLock(const QString &folder) : m_folder(folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    setImmutable(folder, true);
    // Whatever did it, the lock holds when nothing can be created inside.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.lock-probe"));
    const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY, 0600);
    m_locked = fd < 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
}

FolderLock::~FolderLock()
{
    setImmutable(m_folder, false);
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
}

void MessageCollector::addLine(const QString &line)
{
    const qsizetype mark = line.indexOf(QStringLiteral("> "));
    const QString message = mark < 0 ? line : line.mid(mark + 2);
    messages.append(message);
    if (onMessage)
        onMessage(message);
}

void setMtime(const QString &path, std::int64_t seconds, long nanoseconds)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::int64_t mtimeSeconds(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim.tv_sec;
}

unsigned fileMode(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QByteArray filled(qsizetype size, char letter)
{
    return QByteArray(size, letter);
}

void makeLink(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

EngineTest::EngineTest()
    : m_source(temp.makeDir(QStringLiteral("source"))), m_target(temp.makeDir(QStringLiteral("target"))),
      settings(temp.filePath(QStringLiteral("Quillstow.ini"))),
      activityLog(settings.options, temp.path() + u'/', clock, &log), engine(settings, state, host, activityLog, clock),
      context(settings.options, state, host, activityLog)
{
    settings.masks.clear();
    addItem(m_source, m_target);
}

void EngineTest::addItem(const QString &source, const QString &target)
{
    settings.items.append(source + QStringLiteral("||") + target + QStringLiteral("||Manual||0:00:00||||"));
}

QString EngineTest::itemFolder() const
{
    return m_target + u'/' + engine.sourceFolderName(m_source);
}

QString EngineTest::writeAt(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

QStringList EngineTest::messagesStartingWith(const QString &prefix) const
{
    QStringList found;
    for (const QString &message : log.messages) {
        if (message.startsWith(prefix))
            found.append(message);
    }
    return found;
}

FileList EngineTest::listedTarget() const
{
    FileList list;
    buildFileList(list, itemFolder(), ListingOptions{.followLinks = false});
    return list;
}
