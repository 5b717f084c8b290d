/*
 * Checks that the data folder and each file the program uses in it belong to the effective user or
 * root, and that nobody else can write to them. untrustedDataFolderReason checks the folder first
 * and then each file from dataFolderFiles, stopping at the first problem, which pathProblem
 * returns as a message naming the path. Group write access is accepted only through the user's
 * private group: writableByOthers asks groupFacts for what the passwd and group databases say, and
 * isPrivateGroup judges those facts.
 */
#include "settings/DataFolderTrust.h"

#include "platform/ShellWord.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root may own the folder or its files, since root can change them anyway.
constexpr uid_t RootUser = 0;

QString quoted(const QString &path)
{
    return u'"' + path + u'"';
}

// World write always counts as others writing; group write counts unless the group is private.
// Because of the &&, the account databases are looked up only for group-writable paths.
bool writableByOthers(const struct stat &info, uid_t user)
{
    if (info.st_mode & S_IWOTH)
        return true;
    return (info.st_mode & S_IWGRP) && !isPrivateGroup(groupFacts(user, info.st_gid));
}

// Why one path may not be used; empty when it may. The folder is followed through a link (a data folder
// kept elsewhere is still checked where it is); a file is looked at as the name itself.
QString pathProblem(const QString &name, bool folder, uid_t user)
{
    // DataFolder always ends with "/", so the slash is dropped for the messages, e.g.
    // "/home/u/.local/share/quillstow/" becomes "/home/u/.local/share/quillstow". Keeping a lone
    // "/" whole stops the root folder from becoming an empty path.
    const QString path = name.size() > 1 && name.endsWith(u'/') ? name.chopped(1) : name;
    struct stat info = {};
    const QByteArray native = QFile::encodeName(path);
    if ((folder ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0) {
        // A missing path, or one whose parent is not a folder, holds nothing to distrust. Any
        // other error, such as a denied search permission, refuses the folder.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return quoted(path) + QStringLiteral(" cannot be checked (%1), so Quillstow does not use it.")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Only files can reach this branch, because a folder is looked up with stat, which follows the
    // link.
    if (S_ISLNK(info.st_mode)) {
        return quoted(path) + QStringLiteral(" is a symbolic link; Quillstow reads and writes the files of its data "
                                             "folder only as plain files. Replace the link with the file itself.");
    }
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return quoted(path) +
               (folder ? QStringLiteral(" is not a folder.") : QStringLiteral(" is not a plain file. Move it away."));
    if (info.st_uid != user && info.st_uid != RootUser) {
        return quoted(path) + QStringLiteral(" belongs to another user, so Quillstow does not trust it. ") +
               (folder ? QStringLiteral("Keep Quillstow's data in a folder of your own.")
                       : QStringLiteral("Check what it holds, then remove it or replace it with a copy of your own."));
    }
    if (writableByOthers(info, user)) {
        return quoted(path) +
               QStringLiteral(" can be changed by other users, so Quillstow does not trust it. Make it writable by "
                              "you alone: chmod go-w ") +
               shellQuoted(path);
    }
    return {};
}

} // namespace

QString untrustedDataFolderReason(const DataLocation &location)
{
    const uid_t user = ::geteuid();
    QString problem = pathProblem(location.DataFolder, true, user);
    // The check at the top of the loop stops it at the first problem, so the folder's problem wins
    // over any file's.
    for (const QString &file : dataFolderFiles(location)) {
        if (!problem.isEmpty())
            break;
        problem = pathProblem(file, false, user);
    }
    return problem;
}

GroupFacts groupFacts(uid_t user, gid_t group)
{
    GroupFacts facts;
    facts.group = group;
    // For an account unknown to getpwuid, userName stays empty, which isPrivateGroup treats as not
    // private.
    if (const struct passwd *account = ::getpwuid(user)) {
        facts.userName = QString::fromLocal8Bit(account->pw_name);
        facts.userPrimaryGroup = account->pw_gid;
    }
    if (const struct group *entry = ::getgrgid(group)) {
        facts.groupName = QString::fromLocal8Bit(entry->gr_name);
        for (char **member = entry->gr_mem; member && *member; ++member)
            facts.members.append(QString::fromLocal8Bit(*member));
    }
    ::setpwent();
    while (const struct passwd *account = ::getpwent()) {
        if (account->pw_gid == group && account->pw_uid != user) {
            facts.primaryOfOtherUser = true;
            break;
        }
    }
    ::endpwent();
    return facts;
}

bool isPrivateGroup(const GroupFacts &facts)
{
    // Example: user "ana" with primary gid 1000, and group 1000 named "ana" with no members or
    // only "ana" listed, is private. If the group is named "staff", or another account also has
    // gid 1000 as its primary group, it is not.
    if (facts.userName.isEmpty() || facts.group != facts.userPrimaryGroup || facts.groupName != facts.userName ||
        facts.primaryOfOtherUser)
        return false;
    for (const QString &member : facts.members) {
        if (member != facts.userName)
            return false;
    }
    return true;
}
