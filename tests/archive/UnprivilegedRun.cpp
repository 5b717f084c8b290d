/*
 * Runs a test callback as an unprivileged user when the process is root, so that permission checks
 * apply; otherwise the callback runs directly. As root it hands the tree to nobody without
 * following links and then forks. The child drops its groups, group and user before running the
 * callback. Its exit code decides the parent's check: 0 when all went well, 1 on failed checks, 2
 * when dropping root failed.
 */
#include "UnprivilegedRun.h"

#include <QFile>

#include <ftw.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;

bool giveToNobody(const QString &tree)
{
    // Static because nftw needs a plain function pointer, which only a lambda without captures
    // gives. It is reset on each call, and the callback returns 0 so that one failed lchown does
    // not stop the walk.
    static bool failed = false;
    failed = false;
    const auto give = [](const char *path, const struct stat *, int, FTW *) {
        if (::lchown(path, NobodyUser, NobodyGroup) != 0)
            failed = true;
        return 0;
    };
    return ::nftw(QFile::encodeName(tree).constData(), give, 16, FTW_PHYS) == 0 && !failed;
}

} // namespace

void runUnprivileged(const QString &tree, const std::function<void()> &part)
{
    if (::geteuid() != 0) {
        part();
        return;
    }
    ASSERT_TRUE(giveToNobody(tree)) << tree.toStdString();
    // Flushed before fork so that buffered output is not written by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    // The test has started no thread of its own yet, so the child may go on without exec.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 2;
        // Groups and group id go first, while still root, because after setuid to nobody the
        // process may no longer change them.
        if (::setgroups(0, nullptr) == 0 && ::setgid(NobodyGroup) == 0 && ::setuid(NobodyUser) == 0) {
            part();
            status = ::testing::Test::HasFailure() ? 1 : 0;
        } else {
            std::perror("cannot become nobody");
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged part failed (status " << status << "); its output is above";
}
