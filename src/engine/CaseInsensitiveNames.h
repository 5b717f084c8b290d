#pragma once

// File lists as a backup folder that ignores letter case (FAT, exFAT, SMB, casefolded folders) sees them:
// there "Report.txt" and "report.txt" are one name.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class FileList;

// The key under which such a folder finds a relative path: letters folded (Unicode where the name is
// UTF-8, ASCII only in names that are not).
std::string foldedPath(std::string_view relative);

// The same entries, problems included, in the same order, under their folded paths.
FileList foldedCopy(const FileList &list);

// Two source entries, by full path, that one such folder cannot hold side by side.
struct CaseCollision
{
    QString first;
    QString second;
};

// Takes every entry whose name collides with another after folding, with everything below it, out of the
// source list, so that neither is copied over the other, and records each as a part of the source the
// list does not describe (a problem), so that nothing in the backup under either name is deleted.
// Collisions below a colliding folder are not reported again.
std::vector<CaseCollision> setAsideCaseCollisions(FileList &source);
