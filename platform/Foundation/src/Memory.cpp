#include <Foundation/Memory.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Zarvel::Core::Memory {
namespace {

constexpr int kMappedFrom = 4 << 20;
constexpr int kKeptTop = 16 << 20;
constexpr std::size_t kMostAhead = 12 << 20;  // well below the kept top: the heap never trims it
constexpr std::size_t kGrowthBlock = 64 << 10;
constexpr int kDefaultTopPad = 128 << 10;  // glibc's
// Populated a piece at a time: the call holds the address space's lock for reading, and a
// library loaded meanwhile waits for it to map itself.
constexpr std::size_t kPopulateStep = 1 << 20;

char* Break() { return static_cast<char*>(sbrk(0)); }

std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

char* PageAbove(char* address) {
    const std::uintptr_t page = PageSize();
    return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(address) + page - 1) & ~(page - 1));
}

char* PageBelow(char* address) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(address) & ~(PageSize() - 1));
}

}  // namespace

void KeepHeapTops() {
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

std::future<void> GrowHeapAhead(std::size_t bytes) {
    KeepHeapTops();
    bytes = std::min(bytes, kMostAhead);
    // The heap grows by what a block needs and a pad: a block larger than its free top, with
    // the pad raised for it, grows it at once. Given back, the block joins the top again.
    char* const before = Break();
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    // A free block of the heap large enough may take the request instead; held, the next
    // request does not find it again.
    std::array<void*, 4> blocks{};
    for (void*& block : blocks) {
        block = std::malloc(mallinfo2().keepcost + kGrowthBlock);
        if (Break() != before)
            break;
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        std::free(*block);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    std::promise<void> done;
    std::future<void> ready = done.get_future();
    char* const from = PageAbove(before);
    char* const to = Break();
    if (to <= from) {
        done.set_value();
        return ready;
    }
    // Only the kernel's page tables change: the heap's contents are not touched, so the caller
    // may allocate from these pages while they come in.
    try {
        std::thread([from, to, done = std::move(done)]() mutable {
            for (char* piece = from; piece < to; piece += kPopulateStep)
                FaultIn(piece, std::min(kPopulateStep, static_cast<std::size_t>(to - piece)));
            done.set_value();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the caller's writes fault the pages in, as without the growth.
        // The promise went with the thread's function, which leaves the future ready.
    }
    return ready;
}

void FaultIn(void* address, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    char* const from = PageBelow(static_cast<char*>(address));
    madvise(from, static_cast<std::size_t>(static_cast<char*>(address) + bytes - from), MADV_POPULATE_WRITE);
#else
    (void)address;
    (void)bytes;
#endif
}

}  // namespace Zarvel::Core::Memory
