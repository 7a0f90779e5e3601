#pragma once

#include <cstddef>
#include <future>

namespace Zarvel::Core::Memory {

// The heaps keep a free top of up to 16 MiB and give blocks of up to 4 MiB from themselves.
// glibc hands the free top of a heap back to the system as soon as it passes 128 KiB (until a
// freed block of its own mapping raises that limit), so a thread that frees and allocates again
// faults the same pages in anew, one by one, and every release flushes the other threads'
// address translations. Blocks above the limit have mappings of their own. Idempotent; the
// engine trims the heaps itself when documents close.
void KeepHeapTops();

// Grows the calling thread's heap by about `bytes` (at most 12 MiB, below the kept top) at once
// and has a thread of its own fault those pages in, so that the caller's next allocations find
// them in memory instead of taking a page fault for each new page of the heap. Keeps the heaps'
// tops first, so the heap keeps these pages. The future is ready once the pages are in, or at
// once where the heap does not grow by `brk` (a sanitizer's allocator).
std::future<void> GrowHeapAhead(std::size_t bytes);

// Brings the pages of writable memory in, in one call, where the caller is about to write all
// of them: a fault for each page costs several times as much. Kernels before 5.14 leave the
// faults to the writes.
void FaultIn(void* address, std::size_t bytes);

}  // namespace Zarvel::Core::Memory
