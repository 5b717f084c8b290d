#pragma once

// Where one mount ends inside a folder tree. A backup folder is one file system: what is mounted inside it
// (another disk, a memory file system, a bind mount of some folder, even one of the same disk) is neither
// entered, written, moved nor deleted by a run, as `rm --one-file-system` leaves it. Mounts are told apart
// by the kernel's mount id, so a bind mount of the same disk counts too; where the id is not known, by device.

#include <optional>
#include <string>
#include <string_view>

// Opens the folder `name` of the folder open as parentFd, never through a link and never across a mount:
// -1 with errno ELOOP or ENOTDIR where a link or a file stands there, EXDEV where something is mounted there.
int openFolderOnSameMount(int parentFd, const char *name);
// The same for a relative path of any depth ("a/b/c") beneath the folder open as rootFd, never above it; ""
// opens the folder itself again. Every step is checked: EXDEV when the path crosses into another mount.
int openFolderBeneath(int rootFd, std::string_view relative);

// Whether the entry `name` of the folder open as parentFd is a mount point, i.e. lies on another mount than
// the folder. A link never is one (it is not followed).
bool isMountPoint(int parentFd, const char *name);

// The first mount point inside the folder open as folderFd, as a path relative to it; nothing when the
// folder holds none. Read from the system's mount table, or, where that cannot be read, found by walking
// the folder.
std::optional<std::string> mountPointInside(int folderFd);
