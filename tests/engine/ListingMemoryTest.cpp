// Running out of memory while the backup is listed on the helper thread ends the run, not the program.

#include "EngineTestSupport.h"

#include <QDir>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The size of one block of a file list's path storage: the first thing a listing allocates.
constexpr std::size_t ListBlockSize = std::size_t(1) << 20;
std::atomic<bool> g_refuseListBlocks{false};

void *allocate(std::size_t size)
{
    if (size == ListBlockSize && g_refuseListBlocks)
        throw std::bad_alloc();
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

// This program's allocations go through here, so a test can make one kind of them fail.
void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

TEST_F(EngineTest, OutOfMemoryWhileListingTheBackupEndsTheRunWithItsLine)
{
    // The source stays empty, so only the backup's listing, on its helper thread, needs a block.
    writeAt(m_target + u'/' + engine.sourceFolderName(m_source) + QStringLiteral("/old.txt"), "o");
    g_refuseListBlocks = true;
    const bool done = backup();
    g_refuseListBlocks = false;
    EXPECT_FALSE(done);
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_TRUE(log.messages.contains(QStringLiteral("..exception: std::bad_alloc")))
        << log.messages.join(u'\n').toStdString();
    EXPECT_FALSE(state.running);
}
