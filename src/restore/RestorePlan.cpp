/*
 * Turns a RestoreRequest into a RestorePlan through one PlanBuilder and its build call. The
 * entries come from a single source: the named archive if there is one, else the attic runs and
 * the mirror as of a moment, else the mirror alone. finish then adds the folders above them,
 * reports requested paths never found, and sorts. wanted decides what was asked for and records in
 * m_found which request paths were answered; add keeps one entry per path through m_chosen; and
 * m_folders remembers the status of each folder seen, so that parent folders get their own mode
 * and time. Problems that can be passed over go into the plan as sentences, and only a failing
 * archive ends the build through error.
 */
#include "restore/RestorePlan.h"

#include "archive/ZipArchiveReader.h"
#include "platform/VisibleText.h"
#include "engine/Attic.h"
#include "engine/BuildFileList.h"
#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "restore/BackupPlace.h"
#include "restore/RestoreMoment.h"
#include "restore/RestorePath.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// The mode given to a folder above a restored entry whose own details were never seen, such as a
// folder an archive names only inside its entries' paths.
constexpr std::uint32_t UnknownFolderMode = S_IFDIR | 0755;

PosixTime modifiedOf(const FileList::Status &status)
{
    return {status.mtimeSec, status.mtimeNsec};
}

QString shown(const std::string &relative)
{
    return visibleText(decodeRelative(relative));
}

class PlanBuilder
{
public:
    PlanBuilder(const BackupPlace &place, const RestoreRequest &request, RestorePlan &plan)
        : m_place(place), m_request(request), m_plan(plan), m_found(request.paths.size(), false)
    {
    }

    bool build(QString &error)
    {
        // An archive takes precedence: when one is named, asOf is not looked at.
        if (!m_request.archive.isEmpty()) {
            // On failure the plan is left without finish; error holds the reason.
            if (!fromArchive(error))
                return false;
        } else if (m_request.asOf) {
            asOf(*m_request.asOf);
        } else {
            fromMirror(listMirror());
        }
        finish();
        return true;
    }

private:
    // Whether the entry was asked for; marks the paths that it answers.
    bool wanted(const std::string &relative)
    {
        // With no paths requested, everything is wanted.
        if (m_request.paths.empty())
            return true;
        bool any = false;
        // Every requested path that holds the entry is marked, not only the first: with paths
        // "docs" and "docs/a.txt", the entry "docs/a.txt" marks both.
        for (std::size_t i = 0; i < m_request.paths.size(); ++i) {
            if (pathHolds(m_request.paths[i], relative)) {
                m_found[i] = true;
                any = true;
            }
        }
        return any;
    }

    void listProblems(const FileList &list)
    {
        for (const FileList::Problem &problem : list.problems()) {
            m_plan.problems.append(QStringLiteral("Cannot read ") + visibleText(list.root()) +
                                   shown(problem.relativePath) + QStringLiteral(": ") + qt_error_string(problem.error));
        }
        // Another file system mounted in the backup is no part of it: what lies there is not restored.
        for (const std::string &point : list.mountPoints()) {
            // A mount point is reported only when it touches what was asked for: with the path
            // "data", the mount "data/usb" is held by it, and with the path "data/usb/x", the
            // mount "data/usb" holds it; either way it is reported.
            const bool asked = m_request.paths.empty() ||
                               std::any_of(m_request.paths.begin(), m_request.paths.end(), [&](const std::string &path) {
                                   return pathHolds(path, point) || pathHolds(point, path);
                               });
            if (asked)
                m_plan.problems.append(QStringLiteral("Not entering ") + visibleText(list.root()) + shown(point) +
                                       QStringLiteral(": another file system is mounted there"));
        }
    }

    FileList listMirror()
    {
        FileList list;
        buildFileList(list, m_place.itemFolder(), m_place.mirrorListing());
        listProblems(list);
        return list;
    }

    void add(RestoreEntry entry)
    {
        // The first entry for a path wins, and later ones with the same path are dropped.
        if (m_chosen.insert(entry.relative).second)
            m_plan.entries.push_back(std::move(entry));
    }

    // Takes the files and folders of the mirror that were asked for; every folder's details are kept for
    // the folders above what is restored.
    void fromMirror(const FileList &list)
    {
        const RestoreEntry::From from = RestoreEntry::From::Mirror;
        for (qsizetype i = 0; i < list.count(); ++i) {
            const std::string relative(list.relativePath(i));
            const FileList::Status &status = list.status(i);
            if (list.isFolder(i)) {
                // Every folder's status is kept, wanted or not, so that finish can give the
                // folders above a restored file their own mode and time.
                m_folders.try_emplace(relative, status);
                if (wanted(relative))
                    add({relative, true, 0, status.mode, modifiedOf(status), from, {}, 0});
                continue;
            }
            // A link in the backup is none of the program's copies.
            if (S_ISREG(status.mode) && wanted(relative))
                add({relative, false, status.size, status.mode, modifiedOf(status), from, {}, 0});
        }
    }

    void asOf(const QDateTime &moment)
    {
        std::vector<Attic::Run> runs;
        int error = 0;
        if (!Attic::listRuns(m_place.atticTree(), runs, error))
            m_plan.problems.append(QStringLiteral("Cannot read ") + visibleText(m_place.atticFolder()) +
                                   QStringLiteral(": ") + qt_error_string(error));
        // A run's copies were in the backup until the run took them out: only runs after the moment count.
        // Oldest first and the mirror last, so that of two copies with one time the later one wins.
        std::unordered_map<std::string, RestoreEntry> newest;
        const auto consider = [&](const FileList &list, RestoreEntry::From from, const std::string &run) {
            listProblems(list);
            for (qsizetype i = 0; i < list.count(); ++i) {
                const std::string relative(list.relativePath(i));
                const FileList::Status &status = list.status(i);
                if (list.isFolder(i)) {
                    m_folders.try_emplace(relative, status);
                    continue;
                }
                // Only regular files that were asked for, and that writtenBy judges written by the
                // moment, are candidates.
                if (!S_ISREG(status.mode) || !wanted(relative) || !writtenBy(modifiedOf(status), moment))
                    continue;
                RestoreEntry entry{relative, false, status.size, status.mode, modifiedOf(status), from, run, 0};
                const auto [it, added] = newest.try_emplace(relative, entry);
                // The kept copy is replaced unless newerCopy finds it newer than this one, so the
                // source considered later wins any tie.
                if (!added && !newerCopy(it->second.modified, entry.modified))
                    it->second = std::move(entry);
            }
        };
        for (const Attic::Run &run : runs) {
            // Runs that started at or before the moment are skipped.
            if (run.start <= moment)
                continue;
            FileList list;
            // The run is listed without following links and without leaving its file system; mount
            // points met there come back through listProblems.
            buildFileList(list, m_place.atticFolder() + u'/' + QString::fromStdString(run.name),
                          ListingOptions{.followLinks = false, .oneFileSystem = true, .followRootLink = false});
            consider(list, RestoreEntry::From::Attic, run.name);
        }
        consider(listMirror(), RestoreEntry::From::Mirror, {});
        // The winning copies are added in the map's order, which does not matter, because finish
        // sorts.
        for (auto &[relative, entry] : newest)
            add(std::move(entry));
    }

    bool fromArchive(QString &error)
    {
        // The archive is recorded even when it then turns out to be unreadable or someone else's.
        m_plan.archive = m_request.archive;
        const ZipArchiveReader archive(m_request.archive);
        if (!archive.isOpen()) {
            error = QStringLiteral("Cannot read the archive ") + m_request.archive + QStringLiteral(": ") +
                    archive.error();
            return false;
        }
        // ownsArchiveComment decides whether the archive belongs to this backup folder, so an
        // archive of another item is refused as a whole.
        if (!m_place.ownsArchiveComment(archive.comment())) {
            error = QStringLiteral("The archive ") + m_request.archive + QStringLiteral(" is no backup of ") +
                    m_place.itemFolder() + u'.';
            return false;
        }
        for (const ZipArchiveReader::Entry &entry : archive.entries()) {
            std::string relative;
            if (!normalRelativePath(entry.name, relative)) {
                m_plan.problems.append(QStringLiteral("Refused the archive entry ") +
                                       visibleText(QFile::decodeName(entry.name)) +
                                       QStringLiteral(": its path leads out of the folder it is restored to"));
                continue;
            }
            const bool folder = S_ISDIR(entry.mode);
            // An empty normal path is the archive's own top, such as "./", which is not restored
            // as an entry.
            if (relative.empty() || (!folder && !S_ISREG(entry.mode)))
                continue; // a link or device stored by another program is nothing to restore
            if (folder) {
                // An archive folder's status is built from its entry: size 0, its time, and its
                // mode.
                const FileList::Status status{0, entry.modified.seconds,
                                              static_cast<std::uint32_t>(entry.modified.nanoseconds), entry.mode};
                m_folders.try_emplace(relative, status);
            }
            if (wanted(relative))
                add({relative, folder, entry.size, entry.mode, entry.modified, RestoreEntry::From::Archive, {},
                     entry.index});
        }
        return true;
    }

    // The folders above what is restored, paths asked for that are not there, and the order.
    void finish()
    {
        // The bound is fixed before the loop, so the parent folders added here are not walked
        // again; their own parents are reached when their child is walked.
        const std::size_t chosen = m_plan.entries.size();
        for (std::size_t i = 0; i < chosen; ++i) {
            std::string folder = m_plan.entries[i].relative;
            // For "a/b/c" this adds "a/b", then "a"; the walk stops at the first folder that
            // already has an entry, because the folders above that one were reached when it was
            // walked.
            for (std::size_t slash = folder.rfind('/'); slash != std::string::npos; slash = folder.rfind('/')) {
                folder.resize(slash);
                if (m_chosen.contains(folder))
                    break;
                const auto known = m_folders.find(folder);
                const FileList::Status status =
                    known != m_folders.end() ? known->second : FileList::Status{0, 0, 0, UnknownFolderMode};
                add({folder, true, 0, status.mode, modifiedOf(status), RestoreEntry::From::Mirror, {}, 0});
            }
        }
        for (std::size_t i = 0; i < m_request.paths.size(); ++i) {
            // A requested path that no entry answered is reported, not treated as fatal.
            if (!m_found[i])
                m_plan.problems.append(QStringLiteral("Not in the backup: ") + shown(m_request.paths[i]));
        }
        // Sorting by path puts each folder before what it holds, because a path sorts after every
        // proper prefix of itself: "a" before "a/b".
        std::sort(m_plan.entries.begin(), m_plan.entries.end(),
                  [](const RestoreEntry &a, const RestoreEntry &b) { return a.relative < b.relative; });
    }

    const BackupPlace &m_place;
    const RestoreRequest &m_request;
    RestorePlan &m_plan;
    std::vector<bool> m_found;
    std::unordered_set<std::string> m_chosen; // paths with an entry (the first of an archive's doubles)
    std::unordered_map<std::string, FileList::Status> m_folders;
};

} // namespace

std::int64_t RestorePlan::fileCount() const
{
    // Folders are not counted.
    return std::count_if(entries.begin(), entries.end(), [](const RestoreEntry &e) { return !e.folder; });
}

std::int64_t RestorePlan::byteCount() const
{
    // The sum of every entry's size; the folders that the mirror and finish add carry 0.
    std::int64_t bytes = 0;
    for (const RestoreEntry &entry : entries)
        bytes += entry.size;
    return bytes;
}

bool planRestore(const BackupPlace &place, const RestoreRequest &request, RestorePlan &plan, QString &error)
{
    // The plan is reset first, so nothing of an earlier plan carries into this one.
    plan = RestorePlan{};
    return PlanBuilder(place, request, plan).build(error);
}
