#pragma once

// Runs part of a test in a forked child process, where something about the process must differ from the
// test's own: the user it runs as, or system calls that fail. The child reports its own failed checks;
// the calling test fails when the child did not end cleanly. Nothing the part changes in memory reaches
// the caller: check files afterwards, results inside the part. The test must have no thread of its own
// running, so the child may go on without exec.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <sys/types.h>

// Where file permissions bite, also when the suite runs as root: there the part runs in a child that gives
// up root for the user nobody, after the test's tree was given to that user; otherwise it simply runs here.
void runUnprivileged(const QString &tree, const std::function<void()> &part);

// A second local user besides nobody: it has no name and owns nothing outside the tests.
inline constexpr uid_t OtherUser = 4242;
inline constexpr gid_t OtherGroup = 4242;

// As runUnprivileged, but the paths of othersPaths (with everything below them) then belong to OtherUser, so
// the part, running as nobody, meets files and folders that are someone else's (neither its own nor root's).
// Only root can give files away: elsewhere the test is skipped.
void runUnprivilegedAmongOthers(const QString &tree, const QStringList &othersPaths, const std::function<void()> &part);

// In a child in which every listed system call (SYS_ numbers) fails with error, as on a file system or a
// machine that refuses them. The part is skipped with a message where the filter cannot be installed.
void runWithFailingSystemCalls(std::initializer_list<long> calls, int error, const std::function<void()> &part);

// In a child with a mount namespace of its own, in which `onto` (an existing folder) shows `folder` through
// a bind mount: one folder under two names, as a second mount of a disk gives it. The mount goes with the
// child. The test is skipped with a message where no mount can be made (not root, no namespaces).
void runWithBindMount(const QString &folder, const QString &onto, const std::function<void()> &part);

// In a child with a mount namespace of its own, in which `folder` (an existing, empty folder) is a tmpfs of
// this many bytes: a disk that fills up. Skipped with a message where no mount can be made.
void runWithSmallFileSystem(const QString &folder, std::int64_t bytes, const std::function<void()> &part);
