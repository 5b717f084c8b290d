/*
 * Runs a test body in a forked child that has been set up in a particular way: with chosen system
 * calls made to fail through a seccomp filter, as an unprivileged user after handing file trees
 * over, or inside a private mount namespace with bind or tmpfs mounts. Every helper goes through
 * runInChild, which turns the child's gtest result into an exit status that the parent then
 * checks. The ownership helpers share global state with nftw's callback, so only one walk can be
 * in progress at a time.
 */
#include "support/ChildProcess.h"

#include <QFile>

#include <ftw.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;

// nftw's callback takes no state of its own.
uid_t giveUser = 0;
gid_t giveGroup = 0;
bool giveFailed = false;

bool giveTo(const QString &tree, uid_t user, gid_t group)
{
    giveUser = user;
    giveGroup = group;
    giveFailed = false;
    // The callback always returns 0, so the walk continues past a failed entry and the failure is
    // recorded in giveFailed instead.
    const auto give = [](const char *path, const struct stat *, int, FTW *) {
        if (::lchown(path, giveUser, giveGroup) != 0)
            giveFailed = true;
        return 0;
    };
    // FTW_PHYS stops nftw from following symbolic links, and lchown changes the links themselves.
    // Success needs both a complete walk and no failed lchown.
    return ::nftw(QFile::encodeName(tree).constData(), give, 16, FTW_PHYS) == 0 && !giveFailed;
}

bool giveToNobody(const QString &tree)
{
    return giveTo(tree, NobodyUser, NobodyGroup);
}

// The child's status when its setting up is impossible on this machine rather than broken.
constexpr int CannotSetUp = 77;

// Forks; the child runs setUp and, when it succeeds, the part; the parent waits and checks the child's end.
// With skipWhenSetUpFails, a failed setUp skips the test instead of failing it.
void runInChild(const std::function<bool()> &setUp, const std::function<void()> &part, bool skipWhenSetUpFails = false)
{
    // Flushing before fork keeps buffered output from being printed twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If setUp fails, the child exits with 2, or with CannotSetUp when the caller asked for a
        // skip.
        int status = skipWhenSetUpFails ? CannotSetUp : 2;
        if (setUp()) {
            part();
            // gtest failures recorded in the child never reach the parent's results, so the exit
            // status carries them.
            status = ::testing::Test::HasFailure() ? 1 : 0;
        }
        // _exit skips stdio flushing and the parent's exit handlers, so output is flushed here
        // explicitly.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (skipWhenSetUpFails && WIFEXITED(status) && WEXITSTATUS(status) == CannotSetUp)
        GTEST_SKIP() << "the child could not be set up here; its reason is above";
    // A child killed by a signal is not WIFEXITED, so it also fails the test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part in the child process failed (status " << status << "); its output is above";
}

#if defined(__x86_64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_AARCH64;
#else
// Zero marks a processor with no filter, which makes runWithFailingSystemCalls skip.
constexpr std::uint32_t AuditArch = 0;
#endif

bool failSystemCalls(const std::vector<long> &calls, int error)
{
    // A call from a different architecture jumps to the first return and is allowed, so its system
    // call numbers are never compared.
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long call : calls) {
        // On a match, jump-true of 0 falls through to the error return; on a mismatch, jump-false
        // of 1 skips it. For example, two calls give 4 + 4 + 1 = 9 instructions.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
        // Only the low 16 bits fit in SECCOMP_RET_DATA, which becomes the errno the call returns.
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & 0xffff)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // PR_SET_NO_NEW_PRIVS must be set first, or a process without CAP_SYS_ADMIN cannot install a
    // filter.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("cannot install the system call filter");
        return false;
    }
    return true;
}

void runUnprivilegedAmong(const QString &tree, const QStringList &othersPaths, const std::function<void()> &part)
{
    // A process that is not root already lacks root's rights, so the part runs here without
    // changing any ownership.
    if (::geteuid() != 0) {
        part();
        return;
    }
    // Ownership is handed over in the parent while it is still root, so the child can use the tree
    // after giving up root.
    ASSERT_TRUE(giveToNobody(tree)) << tree.toStdString();
    for (const QString &path : othersPaths)
        ASSERT_TRUE(giveTo(path, OtherUser, OtherGroup)) << path.toStdString();
    runInChild(
        [] {
            // Groups are dropped before setuid, because after setuid the process can no longer
            // change them.
            if (::setgroups(0, nullptr) == 0 && ::setgid(NobodyGroup) == 0 && ::setuid(NobodyUser) == 0)
                return true;
            std::perror("cannot become nobody");
            return false;
        },
        part);
}

} // namespace

void runWithFailingSystemCalls(std::initializer_list<long> calls, int error, const std::function<void()> &part)
{
    if (AuditArch == 0)
        GTEST_SKIP() << "no system call filter for this processor";
    // The lambda captures list by reference, which works because runInChild waits for the child
    // before returning.
    const std::vector<long> list(calls);
    runInChild([&] { return failSystemCalls(list, error); }, part);
}

void runUnprivileged(const QString &tree, const std::function<void()> &part)
{
    runUnprivilegedAmong(tree, {}, part);
}

void runUnprivilegedAmongOthers(const QString &tree, const QStringList &othersPaths, const std::function<void()> &part)
{
    // Handing files to another user needs root, so the test is skipped instead of failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user";
    runUnprivilegedAmong(tree, othersPaths, part);
}

void runWithMounts(const std::vector<TestMount> &mounts, const std::function<void()> &part)
{
    // The final true argument makes a failed mount setup skip the test, since mount namespaces may
    // be unavailable on some machines.
    runInChild(
        [&] {
            // Private propagation first, so that the mounts stay in this namespace.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                std::perror("no mount namespace here");
                return false;
            }
            for (const TestMount &each : mounts) {
                const QByteArray onto = QFile::encodeName(each.onto);
                // An empty folder selects a tmpfs limited to each.bytes, for example
                // "size=1048576"; otherwise the folder is bind-mounted onto the target.
                const int made =
                    each.folder.isEmpty()
                        ? ::mount("tmpfs", onto.constData(), "tmpfs", 0,
                                  ("size=" + QByteArray::number(static_cast<qlonglong>(each.bytes))).constData())
                        : ::mount(QFile::encodeName(each.folder).constData(), onto.constData(), nullptr, MS_BIND,
                                  nullptr);
                if (made != 0) {
                    std::perror(("no mount at " + onto).constData());
                    return false;
                }
            }
            return true;
        },
        part, true);
}

void runWithBindMount(const QString &folder, const QString &onto, const std::function<void()> &part)
{
    runWithMounts({TestMount::bind(folder, onto)}, part);
}

void runWithSmallFileSystem(const QString &folder, std::int64_t bytes, const std::function<void()> &part)
{
    runWithMounts({TestMount::smallFileSystem(folder, bytes)}, part);
}
