#pragma once

#include <cstddef>
#include <optional>

namespace Zarvel::PDF::Core::Mu {

// An image file's page becomes as large as the file says it was drawn: the resolution in dots
// per inch that the file states, or kDefaultImageDpi when it states none.
constexpr double kDefaultImageDpi = 96;

struct Resolution {
    double x = 0;
    double y = 0;
};

// The resolution a PNG (pHYs), JPEG (JFIF), BMP or TIFF file states for its frame `frame`
// (TIFF pages; 0 for the others); none when it states none or only an aspect ratio.
std::optional<Resolution> StatedResolution(const unsigned char* data, size_t size, int frame = 0);

}  // namespace Zarvel::PDF::Core::Mu
