#pragma once

#include <cstdint>

namespace Zarvel::PDF {

// Pixels with rows from top to bottom.
class IBitmap {
public:
    enum Format : int { Mono = 1, Gray = 2, Gray2 = 3, Gray4 = 4, Bgr8 = 5, Bgr = 6, Bgrx = 7, Bgra = 8 };

    virtual ~IBitmap() = default;
    virtual int GetFormat() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetStride() const = 0;
    virtual const uint8_t* GetData() const = 0;
};

}  // namespace Zarvel::PDF
