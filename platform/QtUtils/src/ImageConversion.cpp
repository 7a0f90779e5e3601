/*
 * Copies pixels between QImage and IBitmap, for the four layouts both sides share: 32-bit with and
 * without alpha, 8-bit gray and mono. Two switch functions map the formats, and an unmapped one
 * ends in a null pointer or a null image. Colour and gray rows are copied as they are; mono needs
 * care, since a QImage bit is an index into a colour table while a bitmap's bit means white.
 */
#include <QtUtils/ImageConversion.h>

#include <Pagiron/Core/Bitmap.h>

#include <cstring>
#include <vector>

namespace Zarvel::Util {

using PDF::IBitmap;

namespace {

// Returns 0 for a format with no counterpart, which CreateBitmapFromQImage takes as a refusal.
// Must stay the inverse of ImageFormatOf.
int BitmapFormatOf(QImage::Format format) {
    switch (format) {
    case QImage::Format_ARGB32: return IBitmap::Bgra;
    case QImage::Format_RGB32: return IBitmap::Bgrx;
    case QImage::Format_Grayscale8: return IBitmap::Gray;
    case QImage::Format_Mono: return IBitmap::Mono;
    default: return 0;
    }
}

QImage::Format ImageFormatOf(int format) {
    switch (format) {
    case IBitmap::Bgra: return QImage::Format_ARGB32;
    case IBitmap::Bgrx: return QImage::Format_RGB32;
    case IBitmap::Gray: return QImage::Format_Grayscale8;
    case IBitmap::Mono: return QImage::Format_Mono;
    default: return QImage::Format_Invalid;
    }
}

// Splits at the middle of the gray range: 127 counts as black, 128 as white.
bool IsWhite(QRgb rgb) { return qGray(rgb) >= 128; }

// A mono image's bits say which colour-table entry a pixel takes; the bitmap's bits say white.
std::vector<uint8_t> MonoPixels(const QImage& image) {
    const int stride = image.bytesPerLine();
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(image.height()));
    const QVector<QRgb> table = image.colorTable();
    // Missing table entries default to 0 black and 1 white, so an image without a table has its
    // bits copied unchanged.
    const bool zeroWhite = table.size() > 0 && IsWhite(table[0]);
    const bool oneWhite = table.size() > 1 ? IsWhite(table[1]) : true;
    // When both entries fall on the same side the bits carry no difference, and the whole image
    // becomes one solid colour.
    const uint8_t fill = zeroWhite && oneWhite ? 0xFF : 0x00;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* source = image.constScanLine(y);
        uint8_t* target = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < stride; ++x) {
            if (zeroWhite == oneWhite)
                target[x] = fill;
            else
                target[x] = zeroWhite ? static_cast<uint8_t>(~source[x]) : source[x];
        }
    }
    return pixels;
}

}  // namespace

QImage ConvertToConvenientFormat(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
    case QImage::Format_Grayscale8:
    case QImage::Format_Mono:
        return image;
    default:
        return image.convertToFormat(QImage::Format_ARGB32);
    }
}

std::unique_ptr<IBitmap> CreateBitmapFromQImage(const QImage& image) {
    const int format = BitmapFormatOf(image.format());
    if (format == 0 || image.isNull())
        return nullptr;
    // The bitmap takes over the image's stride, padding included, so rows can be copied whole.
    const int stride = image.bytesPerLine();
    std::vector<uint8_t> pixels;
    if (format == IBitmap::Mono) {
        pixels = MonoPixels(image);
    } else {
        pixels.resize(static_cast<size_t>(stride) * static_cast<size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride),
                        image.constScanLine(y), static_cast<size_t>(stride));
    }
    auto bitmap = std::make_unique<PDF::Core::Bitmap>(format, image.width(), image.height(), stride,
                                                      std::move(pixels));
    // A bitmap that holds no data after construction is reported as a failure, not handed out.
    if (!bitmap->GetData())
        return nullptr;
    return bitmap;
}

QImage CreateImageFromBitmap(const IBitmap& bitmap) {
    const QImage::Format format = ImageFormatOf(bitmap.GetFormat());
    const uint8_t* data = bitmap.GetData();
    // Bytes a row really uses, rounded up: 10 pixels of 1 bit give (10 + 7) / 8 = 2. The product
    // is taken in long long so that a large width does not overflow an int.
    const long long rowBytes =
        (static_cast<long long>(bitmap.GetWidth()) * PDF::Core::Bitmap::BitsPerPixel(bitmap.GetFormat()) + 7) / 8;
    // A stride shorter than the row would make the copy below read past the row's end.
    if (format == QImage::Format_Invalid || !data || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0 ||
        bitmap.GetStride() < rowBytes)
        return {};
    QImage image(bitmap.GetWidth(), bitmap.GetHeight(), format);
    if (image.isNull())
        return {};
    // Entry 0 black and entry 1 white give the bits the meaning they have in the bitmap.
    if (format == QImage::Format_Mono)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Row by row, because QImage aligns its lines to 4 bytes and the bitmap's stride may differ.
    // Only the used bytes are copied.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), data + static_cast<size_t>(y) * static_cast<size_t>(bitmap.GetStride()),
                    static_cast<size_t>(rowBytes));
    return image;
}

const char* BitmapFormatName(int format) {
    switch (format) {
    case PDF::IBitmap::Mono: return "Mono";
    case PDF::IBitmap::Gray: return "Gray";
    case PDF::IBitmap::Gray2: return "Gray2";
    case PDF::IBitmap::Gray4: return "Gray4";
    case PDF::IBitmap::Bgr8: return "Bgr8";
    case PDF::IBitmap::Bgr: return "Bgr";
    case PDF::IBitmap::Bgrx: return "Bgrx";
    case PDF::IBitmap::Bgra: return "Bgra";
    default: return "Unknown";
    }
}

}  // namespace Zarvel::Util
