#include "engine/Attic.h"

#include "platform/FileRoutines.h"
#include "engine/FileCopy.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "settings/SettingsModel.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

const QString RunNameFormat = QStringLiteral("yyyy-MM-dd HHmmss");

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

Attic::Attic(const QByteArray &targetFolder, const QByteArray &name, const QDateTime &runStart)
    : m_tree(targetFolder, name), m_path(QFile::decodeName(joined(targetFolder, name))),
      m_runStart(runStart), m_runName(runName(runStart).toStdString())
{
}

QString Attic::runName(const QDateTime &start)
{
    return start.toString(RunNameFormat);
}

QDateTime Attic::runStart(QStringView name)
{
    const QDateTime start = QDateTime::fromString(name.toString(), RunNameFormat);
    return start.isValid() && runName(start) == name ? start : QDateTime();
}

QString Attic::path() const
{
    return m_path;
}

QString Attic::runPath(std::string_view run) const
{
    return m_path + u'/' + decodeRelative(run);
}

int Attic::claimRunFolder()
{
    // Runs that start within one second (or a clock set back) each keep a folder of their own.
    constexpr int Tries = 600;
    int error = 0;
    const FolderHandle root = m_tree.makeFolders({}, error);
    for (int i = 0; root.isOpen() && i < Tries; ++i) {
        if (::mkdirat(root.fd(), m_runName.c_str(), 0700) == 0) {
            m_claimed = true;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
        m_runStart = m_runStart.addSecs(1);
        m_runName = runName(m_runStart).toStdString();
    }
    return root.isOpen() ? EEXIST : error;
}

int Attic::moveIn(const FolderHandle &from, std::string_view name, std::string_view relative)
{
    if (!m_claimed) {
        if (const int error = claimRunFolder(); error != 0)
            return error;
    }
    const std::string folder = m_runName + (parentOf(relative).empty() ? "" : "/") + std::string(parentOf(relative));
    if (!m_folder.isOpen() || folder != m_folderRelative) {
        int error = 0;
        m_folder = m_tree.makeFolders(folder, error);
        if (!m_folder.isOpen())
            return error;
        m_folderRelative = folder;
    }
    const std::string from_name(name);
    const std::string to_name(nameOf(relative));
    // Never over what is there: what an earlier run kept must not be replaced.
    return renameWithoutReplacing(from.fd(), from_name.c_str(), m_folder.fd(), to_name.c_str());
}

void Attic::noteMoved(RunContext &context, const QString &path, std::int64_t files)
{
    m_filesMoved += files;
    if (context.options.showactions)
        context.addtolog(QStringLiteral("..moved to the attic: ") + path);
}

void Attic::report(RunContext &context) const
{
    if (m_filesMoved > 0)
        context.addtolog(QStringLiteral("..") + QString::number(m_filesMoved) + QStringLiteral(" files moved to the attic"));
}

bool Attic::listRuns(const TargetTree &attic, std::vector<Run> &found, int &error)
{
    found.clear();
    const FolderHandle root = attic.openFolder({}, error);
    if (!root.isOpen())
        return error == ENOENT ? (error = 0, true) : false;
    std::vector<std::string> names;
    if ((error = folderEntryNames(root, names)) != 0)
        return false;
    for (const std::string &name : names) {
        const QDateTime start = runStart(QString::fromLatin1(name));
        struct stat st;
        if (start.isValid() && ::fstatat(root.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            found.push_back({name, start});
    }
    // The names sort as their times do.
    std::sort(found.begin(), found.end(), [](const Run &a, const Run &b) { return a.name < b.name; });
    return true;
}

bool Attic::removeRun(RunContext &context, const Run &run, const QString &reason) const
{
    int error = m_tree.remove(run.name);
    if (error == 0 || error == ENOENT) {
        context.addtolog(QStringLiteral("..removed from the attic") + reason + QStringLiteral(": ") +
                         runPath(run.name));
        return true;
    }
    context.addtolog(QStringLiteral("..failed to remove ") + runPath(run.name) + QStringLiteral(" from the attic: ") +
                     qt_error_string(error));
    return false;
}

void Attic::removeRunsOlderThan(RunContext &context, std::int64_t days, const QDateTime &now) const
{
    std::vector<Run> found;
    int error = 0;
    if (days <= 0 || !runs(found, error) || found.empty())
        return;
    found.pop_back(); // the newest stays, however old
    const QDateTime limit = now.addDays(-days);
    for (const Run &run : found) {
        if (run.start < limit && run.name != m_runName)
            removeRun(context, run, {});
    }
}

int Attic::makeRoom(RunContext &context, std::int64_t bytes) const
{
    std::vector<Run> found;
    int error = 0;
    if (!runs(found, error))
        return 0;
    const auto fits = [&] {
        const FolderHandle root = m_tree.openFolder({}, error);
        struct statvfs fs;
        return root.isOpen() && ::fstatvfs(root.fd(), &fs) == 0 &&
               std::int64_t(fs.f_bavail) * std::int64_t(fs.f_frsize) >= bytes;
    };
    int removed = 0;
    for (const Run &run : found) {
        if (run.name == m_runName)
            continue;
        if (removed > 0 && fits())
            break;
        if (removeRun(context, run, QStringLiteral(" to make room")))
            ++removed;
    }
    return removed;
}
