#include <Foundation/Memory.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Grown ahead, the heap's new pages are in memory when this thread's small blocks take them: the
// thread writes 8 MiB of them without a fault for each page, and the heap has not given the
// pages back when GrowHeapAhead returned its own blocks.
TEST(MemoryTest, PagesGrownAheadAreInMemoryForTheCallersBlocks) {
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kBlocks = (8 << 20) / kBlock;
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);

    const char* before = static_cast<char*>(sbrk(0));
    Zarvel::Core::Memory::GrowHeapAhead(12 << 20).wait();
    if (static_cast<char*>(sbrk(0)) == before)
        GTEST_SKIP() << "this allocator does not grow its heap by brk";

    const long faults = ThreadPageFaults();
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        std::memset(blocks.back(), 1, kBlock);
    }
    const long taken = ThreadPageFaults() - faults;
    for (void* block : blocks)
        std::free(block);
    EXPECT_LT(taken, static_cast<long>(kBlocks / 8)) << "page faults for " << kBlocks << " pages of new blocks";
}

}  // namespace
