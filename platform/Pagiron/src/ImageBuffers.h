#pragma once

#include <QImage>
#include <QSize>

namespace Zarvel::PDF::Core {

// Page images of one size follow each other (every page at one zoom). A freed image's pixels go
// to the next image of that size, so the allocator does not map and fault in fresh memory for
// every page, which costs more than drawing a text page. A few buffers are kept, never more.

// An uninitialised ARGB32_Premultiplied image; null when there is no memory for it.
QImage NewPageImage(QSize size);
// Frees the kept buffers; images still held keep theirs until they go.
void ReleaseSpareImageBuffers();

}  // namespace Zarvel::PDF::Core
