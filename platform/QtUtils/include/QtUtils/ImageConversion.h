#pragma once

#include <QImage>

#include <memory>

namespace Zarvel::PDF {
class IBitmap;
}

namespace Zarvel::Util {

// The image itself when it is ARGB32 (premultiplied or not), RGB32, Grayscale8 or Mono;
// otherwise the image converted to ARGB32.
QImage ConvertToConvenientFormat(const QImage& image);

// ARGB32 → Bgra, RGB32 → Bgrx, Grayscale8 → Gray, Mono → Mono (1 bits white); null for any
// other format, premultiplied included, and for a null image.
std::unique_ptr<PDF::IBitmap> CreateBitmapFromQImage(const QImage& image);

// The reverse of CreateBitmapFromQImage; a null image for any other bitmap format or for a
// bitmap without pixels.
QImage CreateImageFromBitmap(const PDF::IBitmap& bitmap);

// The name of an engine bitmap format for logs ("Bgra", …); "Unknown" for any other number.
const char* BitmapFormatName(int format);

}  // namespace Zarvel::Util
