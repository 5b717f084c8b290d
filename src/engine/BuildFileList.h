#pragma once

// Lists a folder tree into a FileList.

#include "platform/FolderIdentity.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FileList;

struct ListingOptions
{
    // A source follows links: a link to a folder is listed and descended as that folder (except one that
    // leads back to its own ancestor). A backup is listed as it stands: a link is an entry of its own and
    // never descended into, so nothing outside the backup is ever taken for part of it.
    bool followLinks = true;
    // A backup is one file system: a folder where another file system (or a bind mount) is mounted is
    // neither listed nor entered, but recorded as the list's mount point. The listed folder itself may be one.
    bool oneFileSystem = false;
    // The listed folder itself may be reached through a link at its own name (a folder the user named).
    // False for a folder this program names and makes: a link there is then a problem of the listing.
    bool followRootLink = true;
    // For a backup target: temporary files of copies that a killed run left half-written in the folder they
    // were made in are deleted and not listed, when they were last changed before this time (nanoseconds
    // since the epoch; 0: never).
    std::int64_t removeCopyLeftoversBefore = 0;
    // Folders left out, entry and contents, by identity: a source walk must never reach the backup it
    // feeds (a link in the source pointing into the target would add one level to the backup every run).
    // Each folder left out is passed to excludedFolderSkipped, by its relative path.
    std::vector<FileIdentity> excludedFolders{};
    std::function<void(std::string_view relativePath)> excludedFolderSkipped{};
    // An entry name at the top of the tree that is never listed, entry and contents: the attic that lies
    // inside a target folder receiving a tree directly. What stands there is passed to rootNameSkipped.
    std::string reservedRootName{};
    std::function<void(std::string_view relativePath)> rootNameSkipped{};
};

// Fills the list with the entries of the folder's whole tree, the folder itself not included. A missing
// folder gives no entries (the root is set all the same). A folder that cannot be read, in whole or in
// part, and an entry whose details cannot be read are recorded as the list's problems, never passed over
// in silence. Sockets, pipes and devices are not listed but recorded as skipped.
void buildFileList(FileList &list, const QString &folder, const ListingOptions &options = {});

// The listed folder's full path as the list's root: absolute, cleaned, with a trailing "/".
QString listingRoot(const QString &folder);

// The folders a source walk must never enter: the item's backup folder, the target and every folder
// above it, each of which would lead the walk into the backup it feeds.
std::vector<FileIdentity> backupFolderAndAncestors(const QString &itemTargetFolder, const QString &targetRoot);

// Now, in the nanoseconds since the epoch that removeCopyLeftoversBefore takes.
std::int64_t nowForListing();
