#pragma once

#include <Pagiron/IBitmap.h>

#include <cstdint>
#include <vector>

namespace Zarvel::PDF::Core {

// A bitmap that owns its pixels. Rows run top to bottom, stride bytes apart; a stride or pixel
// buffer too small for the size gives an empty bitmap.
class Bitmap final : public IBitmap {
public:
    Bitmap(int format, int width, int height, int stride, std::vector<uint8_t> pixels);

    int GetFormat() const override { return format; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetStride() const override { return stride; }
    const uint8_t* GetData() const override { return pixels.empty() ? nullptr : pixels.data(); }

    // Bits per pixel of a format; 0 for an unknown one.
    static int BitsPerPixel(int format);

private:
    int format;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace Zarvel::PDF::Core
