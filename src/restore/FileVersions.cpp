/*
 * Gathers the copies of one file that an item's backup keeps, in the order the header gives: the
 * mirror, then the attic's runs, then the archives. The mirror and attic are looked at through
 * BackupPlace's trees, and the archives through the zip reader. A file that is simply not in a
 * place is passed over without a word, while a place that cannot be read adds a sentence to
 * problems and the search goes on to the next one.
 */
#include "restore/FileVersions.h"

#include "archive/ZipArchiveReader.h"
#include "engine/Attic.h"
#include "restore/BackupPlace.h"
#include "restore/RestorePath.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

PosixTime modifiedOf(const struct stat &st)
{
    // Keeps the nanoseconds of st_mtim as well as the seconds.
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The file at relative in the tree; false when it is not there as a file (a problem is added when it could
// not be looked at).
bool fileIn(const TargetTree &tree, const std::string &relative, const QString &shown, struct stat &st,
            QStringList &problems)
{
    const int error = tree.status(relative, st);
    // A folder, a link or any other entry that is not a regular file gives false without a
    // problem.
    if (error == 0)
        return S_ISREG(st.st_mode);
    // ENOENT and ENOTDIR both mean the file is just not there (ENOTDIR when a name on the way is a
    // file), so only other errors are reported.
    if (error != ENOENT && error != ENOTDIR)
        problems.append(QStringLiteral("Cannot read ") + shown + QStringLiteral(": ") + qt_error_string(error));
    return false;
}

} // namespace

std::vector<FileVersion> listFileVersions(const BackupPlace &place, const std::string &relative, QStringList &problems)
{
    std::vector<FileVersion> versions;
    const QString shown = QString::fromStdString(relative);
    struct stat st;
    if (fileIn(place.mirrorTree(), relative, place.itemFolder() + u'/' + shown, st, problems))
        versions.push_back({FileVersion::Kind::Mirror, {}, st.st_size, modifiedOf(st)});

    const TargetTree attic = place.atticTree();
    std::vector<Attic::Run> runs;
    int error = 0;
    // When the runs cannot be listed, the search goes on with whatever runs came back, after the
    // problem is noted.
    if (!Attic::listRuns(attic, runs, error))
        problems.append(QStringLiteral("Cannot read ") + place.atticFolder() + QStringLiteral(": ") +
                        qt_error_string(error));
    // The runs are walked backwards so that they come newest first, as the header promises.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const QString where = QString::fromStdString(run->name);
        if (fileIn(attic, run->name + '/' + relative, place.atticFolder() + u'/' + where + u'/' + shown, st, problems))
            versions.push_back({FileVersion::Kind::Attic, where, st.st_size, modifiedOf(st)});
    }

    for (const QString &path : place.archives()) {
        const ZipArchiveReader archive(path);
        if (!archive.isOpen()) {
            problems.append(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + archive.error());
            continue;
        }
        for (const ZipArchiveReader::Entry &entry : archive.entries()) {
            std::string name;
            // Archive names are brought to normal form before comparing, so "./a//b" matches
            // "a/b", while absolute names or names with ".." never match; only the first match in
            // each archive is taken.
            if (!entry.folder && normalRelativePath(entry.name, name) && name == relative) {
                versions.push_back({FileVersion::Kind::Archive, path, entry.size, entry.modified});
                break;
            }
        }
    }
    return versions;
}
