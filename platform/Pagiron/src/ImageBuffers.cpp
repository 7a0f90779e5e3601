#include "ImageBuffers.h"

#include <Foundation/Memory.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarvel::PDF::Core {
namespace {

// Smaller images come cheaply from the allocator's heap. Larger ones are mapped for themselves:
// from the heap, the freed pixels of an image drawn on one worker would stay with that
// thread's arena, an image's worth for every worker.
constexpr size_t kMinKeptBytes = size_t(1) << 20;
constexpr size_t kMaxKeptBuffers = 4;
constexpr size_t kMaxKeptBytes = size_t(32) << 20;
// About seven pages at 150 dpi: page workers draw three or four side by side, and each needs
// room for its next page while its last one waits for the GUI thread.
constexpr size_t kPendingBytes = size_t(64) << 20;

// Each buffer starts with its size; the pixels follow, aligned for any scan-line access.
constexpr size_t kHeader = 64;

struct Spares {
    std::mutex mutex;
    std::vector<unsigned char*> buffers;
    size_t bytes = 0;
};

// Never destroyed: images may outlive every static object.
Spares& TheSpares() {
    static Spares* spares = new Spares;
    return *spares;
}

size_t& SizeOf(unsigned char* buffer) { return *reinterpret_cast<size_t*>(buffer); }

unsigned char* TakeBuffer(size_t bytes) {
    if (bytes >= kMinKeptBytes) {
        Spares& spares = TheSpares();
        std::lock_guard<std::mutex> guard(spares.mutex);
        // The newest spare first: its pixels are the likeliest still in the caches.
        for (auto it = spares.buffers.rbegin(); it != spares.buffers.rend(); ++it)
            if (SizeOf(*it) == bytes) {
                unsigned char* buffer = *it;
                spares.buffers.erase(std::next(it).base());
                spares.bytes -= bytes;
                return buffer;
            }
    }
    unsigned char* buffer = nullptr;
    if (bytes < kMinKeptBytes) {
        buffer = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
    } else {
        void* mapped = mmap(nullptr, kHeader + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        buffer = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
        // Huge pages where the system allows them: filling and drawing a page then walks a
        // few page-table entries instead of thousands. The white fill writes every page of it
        // at once, so they are made in one call rather than a fault each (about 1,300 for a
        // page at 150 dpi, where huge pages are not given); older kernels fault as before.
        if (buffer) {
            madvise(buffer, kHeader + bytes, MADV_HUGEPAGE);
            Zarvel::Core::Memory::FaultIn(buffer, kHeader + bytes);
        }
    }
    if (buffer)
        SizeOf(buffer) = bytes;
    return buffer;
}

void FreeBuffer(unsigned char* buffer) {
    const size_t bytes = SizeOf(buffer);
    if (bytes < kMinKeptBytes)
        std::free(buffer);
    else
        munmap(buffer, kHeader + bytes);
}

void GiveBack(void* pixels) {
    unsigned char* buffer = static_cast<unsigned char*>(pixels) - kHeader;
    const size_t bytes = SizeOf(buffer);
    if (bytes >= kMinKeptBytes) {
        Spares& spares = TheSpares();
        std::lock_guard<std::mutex> guard(spares.mutex);
        // The oldest spare makes room for the newest, whose size is the likeliest next.
        while (!spares.buffers.empty() &&
               (spares.buffers.size() >= kMaxKeptBuffers || spares.bytes + bytes > kMaxKeptBytes)) {
            spares.bytes -= SizeOf(spares.buffers.front());
            FreeBuffer(spares.buffers.front());
            spares.buffers.erase(spares.buffers.begin());
        }
        if (bytes <= kMaxKeptBytes) {
            spares.buffers.push_back(buffer);
            spares.bytes += bytes;
            return;
        }
    }
    FreeBuffer(buffer);
}

struct Budget {
    std::mutex mutex;
    std::condition_variable freed;
    size_t used = 0;
};

Budget& TheBudget() {
    static Budget* budget = new Budget;
    return *budget;
}

}  // namespace

QImage NewPageImage(QSize size) {
    if (size.isEmpty() || size.width() > std::numeric_limits<int>::max() / 4)
        return {};
    const int stride = size.width() * 4;
    unsigned char* buffer = TakeBuffer(size_t(stride) * size_t(size.height()));
    if (!buffer)
        return {};
    unsigned char* pixels = buffer + kHeader;
    QImage image(pixels, size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied,
                 [](void* info) { GiveBack(info); }, pixels);
    if (image.isNull())  // Qt refused the size and will not call the clean-up
        GiveBack(pixels);
    return image;
}

void FillWhite(QImage& image) {
    unsigned char* data = image.bits();
    size_t bytes = static_cast<size_t>(image.sizeInBytes());
#if defined(__SSE2__)
    // A page's image is larger than the caches, and a plain fill (rep stosb) reads every line
    // in before it writes it: stores that bypass the caches fill a 150 dpi page in a third of
    // the time (0.5 ms against 1.5 ms), which is more than the drawing then loses by finding
    // the lines it paints outside the caches.
    if (bytes >= kMinKeptBytes) {
        const size_t head = (16 - reinterpret_cast<uintptr_t>(data) % 16) % 16;
        std::memset(data, 0xFF, head);
        data += head;
        bytes -= head;
        const __m128i white = _mm_set1_epi8(static_cast<char>(0xFF));
        for (; bytes >= 64; data += 64, bytes -= 64) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(data), white);
            _mm_stream_si128(reinterpret_cast<__m128i*>(data + 16), white);
            _mm_stream_si128(reinterpret_cast<__m128i*>(data + 32), white);
            _mm_stream_si128(reinterpret_cast<__m128i*>(data + 48), white);
        }
        _mm_sfence();  // the streamed lines are seen before the drawing's own stores
    }
#endif
    std::memset(data, 0xFF, bytes);
}

void ReleaseSpareImageBuffers() {
    Spares& spares = TheSpares();
    std::vector<unsigned char*> buffers;
    {
        std::lock_guard<std::mutex> guard(spares.mutex);
        buffers.swap(spares.buffers);
        spares.bytes = 0;
    }
    for (unsigned char* buffer : buffers)
        FreeBuffer(buffer);
}

std::shared_ptr<void> ReserveImageBytes(size_t bytes, const std::atomic<bool>& cancelled) {
    Budget& budget = TheBudget();
    std::unique_lock<std::mutex> lock(budget.mutex);
    // In short steps, as cancelling wakes no waiter; at most a second, so a GUI thread that
    // waits for a worker without delivering holds it up only that long.
    for (int step = 0; step < 50 && budget.used > 0 && budget.used + bytes > kPendingBytes; ++step) {
        if (cancelled)
            return nullptr;
        budget.freed.wait_for(lock, std::chrono::milliseconds(20));
    }
    budget.used += bytes;
    return std::shared_ptr<void>(&budget, [bytes](void*) {
        Budget& budget = TheBudget();
        {
            std::lock_guard<std::mutex> guard(budget.mutex);
            budget.used -= bytes;
        }
        budget.freed.notify_all();
    });
}

}  // namespace Zarvel::PDF::Core
