#pragma once

// Whether the data folder is the user's own, as ssh treats ~/.ssh. Whoever can write there can name the
// update server and the keys its installers are checked with, or add an item that copies the user's files
// to a folder of theirs; so the folder and every file the program reads or writes in it (dataFolderFiles)
// must belong to the user or root and be writable by nobody else, a group only when it is the user's own
// private group. A file may be missing, but never a link or anything other than a plain file. Checked
// before anything there is read.

#include "settings/DataFolder.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Why the data folder may not be used, naming the path and what mends it; empty when it may. For the user
// the process runs as (its effective user). A folder that does not exist holds nothing to distrust.
QString untrustedDataFolderReason(const DataLocation &location);

// What the account databases say about a group, seen from one user.
struct GroupFacts
{
    QString userName;
    gid_t userPrimaryGroup = 0;
    gid_t group = 0;
    QString groupName;
    QStringList members;             // as the group database lists them
    bool primaryOfOtherUser = false; // another account has it as its primary group
};

// The facts for the user and the group, from the account databases.
GroupFacts groupFacts(uid_t user, gid_t group);

// A user's private group: the user's primary group, with the user's name, and no one else in it (listed
// as a member or having it as primary group). Group write access through it reaches the user alone.
bool isPrivateGroup(const GroupFacts &facts);
