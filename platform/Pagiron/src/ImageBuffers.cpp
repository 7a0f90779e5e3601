#include "ImageBuffers.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

namespace Zarvel::PDF::Core {
namespace {

// Smaller images come cheaply from the allocator's heap.
constexpr size_t kMinKeptBytes = size_t(1) << 20;
constexpr size_t kMaxKeptBuffers = 4;
constexpr size_t kMaxKeptBytes = size_t(48) << 20;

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
        for (auto it = spares.buffers.begin(); it != spares.buffers.end(); ++it)
            if (SizeOf(*it) == bytes) {
                unsigned char* buffer = *it;
                spares.buffers.erase(it);
                spares.bytes -= bytes;
                return buffer;
            }
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
    if (buffer)
        SizeOf(buffer) = bytes;
    return buffer;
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
            std::free(spares.buffers.front());
            spares.buffers.erase(spares.buffers.begin());
        }
        if (bytes <= kMaxKeptBytes) {
            spares.buffers.push_back(buffer);
            spares.bytes += bytes;
            return;
        }
    }
    std::free(buffer);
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

void ReleaseSpareImageBuffers() {
    Spares& spares = TheSpares();
    std::vector<unsigned char*> buffers;
    {
        std::lock_guard<std::mutex> guard(spares.mutex);
        buffers.swap(spares.buffers);
        spares.bytes = 0;
    }
    for (unsigned char* buffer : buffers)
        std::free(buffer);
}

}  // namespace Zarvel::PDF::Core
