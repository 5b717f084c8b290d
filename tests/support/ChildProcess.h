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
#include <vector>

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

// One mount for runWithMounts to make.
struct TestMount
{
    // `onto` (an existing folder) shows `folder` through a bind mount: one folder under two names, as a
    // second mount of a disk gives it.
    static TestMount bind(const QString &folder, const QString &onto) { return {folder, onto, 0}; }
    // `onto` (an existing folder, whose entries it hides) is a tmpfs of this many bytes: another file
    // system, a disk that fills up.
    static TestMount smallFileSystem(const QString &onto, std::int64_t bytes) { return {{}, onto, bytes}; }

    QString folder; // empty: a tmpfs
    QString onto;
    std::int64_t bytes = 0;
};

// In a child with a mount namespace of its own, in which the mounts are made in order (a later one may lie
// inside an earlier one). They go with the child. The test is skipped with a message where no mount can be
// made (not root, no namespaces).
void runWithMounts(const std::vector<TestMount> &mounts, const std::function<void()> &part);

// runWithMounts with one bind mount of folder onto `onto`.
void runWithBindMount(const QString &folder, const QString &onto, const std::function<void()> &part);
// runWithMounts with one tmpfs of this many bytes at `folder` (an existing, empty folder).
void runWithSmallFileSystem(const QString &folder, std::int64_t bytes, const std::function<void()> &part);
