/*
 * Builds listings of the files under a folder and parses the detail lines those listings contain.
 * listFiles turns the folder into an absolute path ending in the delimiter, opens it, records its
 * device and inode as the first ancestor, and hands the descriptor to listFolder. listFolder walks
 * the entries, recurses into subfolders through openat, and appends one line for each regular file
 * whose lowered name fits the lowered mask. A line is either a full path or, when a separator is
 * given, a detail entry that parseFileEntry can split again. One ListingRequest is shared by every
 * level of the walk, and its ancestor list grows and shrinks with the recursion.
 */
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

// State shared by one listing walk; list is a reference, so the caller's QStringList must outlive
// the listFiles call. The mask is lowered once here, so each name only needs lowering on its own
// side.
struct ListingRequest
{
    QStringList &list;
    QString lowerMask;
    QChar separator;
    bool recurse;
    QString baseFolder;
    std::vector<FolderIdentity> ancestors; // the folders being listed, so a link back up is not followed
};

// Prefix for names in detail entries: the full folder path when there is no base, otherwise the
// folder relative to the base with a trailing delimiter, or nothing when the folder is the base
// itself. For base "/data" and folder "/data/a/b/" this gives "a/b/".
QString entryPrefix(const QString &folder, const QString &baseFolder)
{
    if (baseFolder.isEmpty())
        return folder;
    const QString relative = QDir(baseFolder).relativeFilePath(folder);
    return relative == u"." ? QString() : ensureTrailingChar(relative, PathDelimiter);
}

// Name, modification time in days, size in bytes and attribute bits, each followed by the
// separator; this is the layout parseFileEntry splits again. The nanoseconds are kept, so changes
// within one second still show.
QString detailEntry(const QString &name, QChar separator, const struct stat &st, bool hidden)
{
    const double time = fileTimeToDays(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return name + separator + floatToText(time) + separator + QString::number(std::int64_t(st.st_size)) + separator +
           QString::number(attributesFromMode(st.st_mode, hidden)) + separator;
}

// Lists the open folder dirFd (taken over and closed) whose full path is folder, with a trailing "/".
std::int64_t listFolder(int dirFd, const QString &folder, ListingRequest &request)
{
    // On success fdopendir owns the descriptor and closedir releases it later, so only the failure
    // path closes it by hand.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return ListFilesCannotSearch;
    }
    // Computed once per folder, since every entry of this folder shares it.
    const QString prefix = entryPrefix(folder, request.baseFolder);
    std::int64_t total = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *rawName = entry->d_name;
        if (qstrcmp(rawName, ".") == 0 || qstrcmp(rawName, "..") == 0)
            continue;
        struct stat st;
        // Without AT_SYMLINK_NOFOLLOW the link is followed, so a link to a file or folder is
        // listed as what it points to.
        if (::fstatat(::dirfd(dir), rawName, &st, 0) != 0)
            continue; // a dangling link is neither a file nor a folder
        const QString name = QFile::decodeName(rawName);
        if (S_ISDIR(st.st_mode)) {
            const FolderIdentity identity{st.st_dev, st.st_ino};
            // A folder whose device and inode are already among the ancestors is skipped, which
            // keeps a link back up from looping forever; without recursion every folder is
            // skipped.
            if (!request.recurse ||
                std::find(request.ancestors.begin(), request.ancestors.end(), identity) != request.ancestors.end())
                continue;
            // Opened relative to this folder's descriptor, so the child is looked up under this
            // very folder; a subfolder that cannot be opened is skipped without error.
            const int subFd = ::openat(::dirfd(dir), rawName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (subFd < 0)
                continue;
            // Pushed before and popped after the call, so the ancestor list always holds exactly
            // the chain from the top folder down to the one being read.
            request.ancestors.push_back(identity);
            listFolder(subFd, folder + name + PathDelimiter, request); // its total is its own
            request.ancestors.pop_back();
        } else if (S_ISREG(st.st_mode) && maskMatches(request.lowerMask, lowerText(name))) {
            // For a.txt of 10 bytes and sub/b.txt of 5 bytes, a recursive "*.txt" listing returns
            // 10 but lists both files.
            total += st.st_size;
            // A null separator gives plain full paths. Any other separator gives detail entries
            // whose names carry the relative prefix, and a leading dot in the name sets the hidden
            // bit.
            if (request.separator.isNull())
                request.list.append(folder + name);
            else
                request.list.append(detailEntry(prefix + name, request.separator, st, name.startsWith(u'.')));
        }
    }
    ::closedir(dir);
    return total;
}

// The carriage return is the line break between the parts of an error text.
QString internalError(const QString &detail)
{
    return QStringLiteral("Internal error:\r") + detail;
}

QString notValid(const QString &text, const char *what)
{
    return internalError(text + u'\r' + QString::fromLatin1(what));
}

} // namespace

// Returns the byte total of the matching files in the top folder, ListFilesNoFolder when the
// folder is empty or missing, and ListFilesCannotSearch when it cannot be opened or examined.
// Entries are appended to list, which is not cleared first.
std::int64_t listFiles(QStringList &list, const QString &folder, const QString &mask, QChar separator, bool recurse,
                       const QString &baseFolder)
{
    if (folder.isEmpty())
        return ListFilesNoFolder;
    // From "/home/u", "docs/../docs" becomes "/home/u/docs", and the next line adds the trailing
    // delimiter.
    QString full = QDir::cleanPath(QFileInfo(universalName(folder)).absoluteFilePath());
    if (!full.endsWith(PathDelimiter))
        full += PathDelimiter;
    if (!folderExists(full))
        return ListFilesNoFolder;
    const int fd = ::open(QFile::encodeName(full).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ListFilesCannotSearch;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ListFilesCannotSearch;
    }
    // The top folder seeds the ancestor list, so a link inside it that points back to it is not
    // followed.
    ListingRequest request{list, lowerText(mask), separator, recurse, baseFolder, {{st.st_dev, st.st_ino}}};
    return listFolder(fd, full, request);
}

// Writes name, time, size and attributes only when all three numbers parse. Otherwise errorText
// says which part failed, and the outputs are left as they were.
bool parseFileEntry(const QString &entry, QChar separator, QString &name, double &time, std::int64_t &size,
                    std::uint32_t &attributes, QString &errorText)
{
    // The entry is "name S time S size S attributes S": the last four separators frame the three numbers,
    // and everything before them is the name, separators included. Text after the final separator is
    // not part of the entry.
    qsizetype at[4];
    int found = 0;
    // Scans backward, each search starting just before the previous hit. For "a;1.5;10;32;" with
    // ';' the hits are 11, 8, 5 and 1, which give time "1.5", size "10", attributes "32" and name
    // "a".
    for (qsizetype from = entry.size() - 1; found < 4; ++found) {
        // After a hit at index 0, from is -1, and lastIndexOf would read -1 as "from the last
        // character" and search again, so that case stops here.
        const qsizetype hit = from < 0 ? -1 : entry.lastIndexOf(separator, from);
        if (hit < 0)
            break;
        at[3 - found] = hit;
        from = hit - 1;
    }
    static const char *const missing[] = {
        "Detail item file name position was not found.",
        "Detail item time position was not found.",
        "Detail item size position was not found.",
        "Detail item attr was not found.",
    };
    // found is the number of separators seen, so it picks the message for the first one missing.
    if (found < 4) {
        errorText = internalError(QString::fromLatin1(missing[found]));
        return false;
    }
    const QString timeText = entry.mid(at[0] + 1, at[1] - at[0] - 1);
    const QString sizeText = entry.mid(at[1] + 1, at[2] - at[1] - 1);
    const QString attributeText = entry.mid(at[2] + 1, at[3] - at[2] - 1);
    double parsedTime = 0;
    std::int64_t parsedSize = 0;
    std::int64_t parsedAttributes = 0;
    if (!textToFloat(timeText, parsedTime)) {
        errorText = notValid(timeText, "is not valid floating point value.");
        return false;
    }
    if (!textToInt64(sizeText, parsedSize)) {
        errorText = notValid(sizeText, "is not valid integer value.");
        return false;
    }
    // Parsed as 64-bit and then range-checked, so a negative or oversized value is rejected
    // instead of wrapping into 32 bits.
    if (!textToInt64(attributeText, parsedAttributes) || parsedAttributes < 0 ||
        parsedAttributes > std::numeric_limits<std::uint32_t>::max()) {
        errorText = notValid(attributeText, "is not valid integer value.");
        return false;
    }
    name = entry.left(at[0]);
    time = parsedTime;
    size = parsedSize;
    attributes = std::uint32_t(parsedAttributes);
    errorText.clear();
    return true;
}
