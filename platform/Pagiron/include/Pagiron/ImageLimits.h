#pragma once

#include <cstdint>
#include <string>

namespace Zarvel::PDF {

// What an image file may hold to be taken in at all: opened, appended, merged or converted.
// Every road checks it from the file's headers before any pixel is decoded.
struct ImageLimits {
    int64_t pixelsPerPage = 150'000'000;
    int pagesPerFile = 10'000;
    int64_t totalPixels = 4'000'000'000;
    // Most frames keep their compressed data and are decoded only when drawn. Others must be
    // decoded while the file opens: a row at a time (a PNG with transparency, a TIFF of many
    // compressed strips), or whole (an interlaced PNG, a BMP, a JPEG-compressed or tiled TIFF).
    // These bound that work: all such pixels of a file, and each frame decoded whole.
    int64_t decodedPixels = 100'000'000;
    int64_t wholeFramePixels = 25'000'000;
    // A page that holds an image larger than wholeFramePixels is never drawn at more pixels than
    // this (2^24): drawn larger, MuPDF decodes such an image whole beside the page image (a
    // 144 MP one, 432 MB) when a view zooms into it.
    int64_t pixelsDrawnWithLargeImages = 16'777'216;
};

enum class ImageVerdict {
    NotAnImage,  // no PNG, JPEG, BMP or TIFF signature
    Damaged,     // the signature of one, but headers that cannot be read
    Fits,
    TooLarge,    // beyond a limit: "too large or too complex"
};

// Reads only the headers of the file at `path` (UTF-8), a few small reads however large it is.
ImageVerdict CheckImageFile(const std::string& path, const ImageLimits& limits = {});

}  // namespace Zarvel::PDF
