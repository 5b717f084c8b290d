#pragma once

// Lists a folder tree into a FileList.

#include <QString>

class FileList;

struct ListingOptions
{
    // For a backup target: copies that a killed run left half-written are deleted and not listed.
    bool removeCopyLeftovers = false;
};

// Fills the list with the entries of the folder's whole tree, the folder itself not included. A missing
// folder, or one that cannot be read, gives no entries (the root is set all the same). Folders and folder
// links are descended into, except a link that leads back to one of its own ancestors; sockets, pipes and
// devices are not listed.
void BuildFileList(FileList &list, const QString &folder, const ListingOptions &options = {});

// The listed folder's full path as the list's root: absolute, cleaned, with a trailing "/".
QString ListRoot(const QString &folder);
