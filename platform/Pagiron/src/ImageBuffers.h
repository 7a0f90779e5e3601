#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstddef>
#include <memory>

namespace Zarvel::PDF::Core {

// Page images of one size follow each other (every page at one zoom). A freed image's pixels go
// to the next image of that size, so the allocator does not map and fault in fresh memory for
// every page, which costs more than drawing a text page. A few buffers are kept, never more.

// An uninitialised ARGB32_Premultiplied image; null when there is no memory for it.
QImage NewPageImage(QSize size);
// Makes every pixel of the image opaque white.
void FillWhite(QImage& image);
// Frees the kept buffers; images still held keep theirs until they go.
void ReleaseSpareImageBuffers();

// Page images drawn for answers and not yet delivered share one budget of memory: a worker
// waits for a reservation before it draws, so a busy GUI thread cannot make images pile up.
// One image is always allowed, whatever its size, and no wait lasts beyond a second. The
// reservation ends when its last copy goes; null when cancelled turned true while waiting.
std::shared_ptr<void> ReserveImageBytes(size_t bytes, const std::atomic<bool>& cancelled);

}  // namespace Zarvel::PDF::Core
