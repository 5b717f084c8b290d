/*
 * Folds relative paths into the key that a case-ignoring backup folder matches names by, and
 * applies it to whole file lists. foldedCopy rewrites every entry and problem under its folded
 * path. setAsideCaseCollisions finds source entries that fold to the same path and takes them,
 * with everything under them, out of the list, recording each spelling as a problem. foldedPath
 * tries the cheap ASCII fold first and falls back to it for bytes that are not valid UTF-8.
 */
#include "engine/CaseInsensitiveNames.h"

#include "engine/FileList.h"
#include "engine/TargetTree.h"

#include <QStringDecoder>

#include <cerrno>
#include <unordered_map>
#include <unordered_set>

namespace {

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string asciiFolded(std::string_view text)
{
    // Only A to Z change: "Report.TXT" becomes "report.txt", and bytes of 0x80 and above stay as
    // they are.
    std::string folded(text);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// At or below one of the folded paths.
bool atOrBelow(const std::string &folded, const std::unordered_set<std::string> &paths)
{
    // Tests the path itself, then each parent that parentOf yields, until the path is empty:
    // "a/b/c" checks "a/b/c", "a/b" and "a".
    for (std::string_view path = folded; !path.empty(); path = parentOf(path)) {
        if (paths.contains(std::string(path)))
            return true;
    }
    return false;
}

} // namespace

std::string foldedPath(std::string_view relative)
{
    if (isAscii(relative))
        return asciiFolded(relative);
    // The whole path is decoded at once; any invalid byte sets the error, and the path is then
    // folded as ASCII only.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(relative.data(), static_cast<qsizetype>(relative.size())));
    if (decoder.hasError())
        return asciiFolded(relative);
    return text.toCaseFolded().toStdString();
}

FileList foldedCopy(const FileList &list)
{
    FileList folded;
    folded.reset(list.root());
    for (qsizetype i = 0; i < list.count(); ++i) {
        const std::string path = foldedPath(list.relativePath(i));
        if (!folded.append(path, list.status(i)))
            folded.addProblem(path, EOVERFLOW, list.isFolder(i)); // unread: nothing below it is deleted
    }
    for (const FileList::Problem &problem : list.problems())
        folded.addProblem(foldedPath(problem.relativePath), problem.error, problem.folder);
    return folded;
}

std::vector<CaseCollision> setAsideCaseCollisions(FileList &source)
{
    std::vector<CaseCollision> found;
    std::unordered_map<std::string, qsizetype> seen; // folded path: its first entry
    std::unordered_set<std::string> collided;
    for (qsizetype i = 0; i < source.count(); ++i) {
        const std::string folded = foldedPath(source.relativePath(i));
        // Entries under a path already found to collide are skipped, so a collision inside a
        // colliding folder is not reported a second time.
        if (!collided.empty() && atOrBelow(folded, collided))
            continue;
        // The first entry of each folded path keeps the slot; a later entry with the same key is
        // the collision, reported as a pair of full paths.
        const auto [first, inserted] = seen.try_emplace(folded, i);
        if (inserted)
            continue;
        found.push_back({source.path(first->second), source.path(i)});
        collided.insert(folded);
    }
    if (found.empty())
        return found;

    std::vector<std::string> spellings;
    std::vector<bool> folders;
    // A second pass drops the colliding entries and everything under them. Only the exact
    // colliding spellings, such as "Docs" and "docs" but not "Docs/a", are gathered, and they are
    // recorded as EEXIST problems once the list is filtered.
    source.retainIf([&](qsizetype i) {
        const std::string folded = foldedPath(source.relativePath(i));
        if (!atOrBelow(folded, collided))
            return true;
        if (collided.contains(folded)) {
            spellings.emplace_back(source.relativePath(i));
            folders.push_back(source.isFolder(i));
        }
        return false;
    });
    for (std::size_t k = 0; k < spellings.size(); ++k)
        source.addProblem(spellings[k], EEXIST, folders[k]);
    return found;
}
