#pragma once

// What the headers of a PNG, JPEG, BMP or TIFF file say about its frames (TIFF pages; one for
// the others), read without decoding a pixel, and how each frame becomes a page.

#include <Pagiron/ImageLimits.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Zarvel::PDF::Core::Mu {

// An image file's page becomes as large as the file says it was drawn: the resolution in dots
// per inch that the file states, or kDefaultImageDpi when it states none.
constexpr double kDefaultImageDpi = 96;

struct Resolution {
    double x = 0;
    double y = 0;
};

enum class ImageFormat { Png, Jpeg, Bmp, Tiff };

// How a frame's samples reach its page.
enum class FrameStorage {
    Kept,      // the file's compressed data as it is, decoded by the PDF reader when drawn
    Streamed,  // decoded a row at a time while opening and compressed anew
    Whole,     // decoded whole while opening, by MuPDF's reader of the format
};

struct ByteRange {
    uint64_t offset = 0;
    uint64_t size = 0;
};

struct ImageFrame {
    int64_t width = 0;
    int64_t height = 0;
    std::optional<Resolution> resolution;
    FrameStorage storage = FrameStorage::Whole;
    int index = 0;  // of the frame in its file

    // Samples as the file stores them: colour channels, then an alpha channel when `alpha`.
    int channels = 0;
    int bits = 0;
    bool alpha = false;
    bool premultiplied = false;  // colour already multiplied by alpha (TIFF)
    bool cmyk = false;
    bool whiteIsZero = false;    // grey 0 is white (TIFF)
    bool littleEndian = false;   // 16-bit samples (TIFF)
    std::string palette;         // RGB triples of an indexed frame
    std::string paletteAlpha;    // alpha of each palette entry (PNG)
    std::vector<int> colourKey;  // a grey or RGB value that is transparent (PNG)

    // PNG: the IDAT chunk bodies, one zlib stream. TIFF: the strips, `rowsPerPiece` rows each.
    std::vector<ByteRange> pieces;
    int64_t rowsPerPiece = 0;
    int compression = 1;  // TIFF's code
    int predictor = 1;
    int faxK = 0;
    bool faxByteAlign = false;
};

struct ImageFile {
    ImageFormat format = ImageFormat::Png;
    std::vector<ImageFrame> frames;
    bool moreFrames = false;  // reading stopped at maxFrames
    bool tooComplex = false;  // more pieces (strips, chunks) than any file needs
};

// Reads `size` bytes at `offset` into `out`; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, size_t size, unsigned char* out)>;

// Whether the first bytes are a PNG, JPEG, BMP or TIFF signature.
bool HasImageSignature(const unsigned char* head, size_t n);

// The frames of a file of `fileSize` bytes; none when its signature is no image's or its
// headers are broken. At most maxFrames frames are read (the rest only noted).
std::optional<ImageFile> ReadImageFile(const ReadAt& read, uint64_t fileSize, int maxFrames);
std::optional<ImageFile> ReadImageFile(const unsigned char* data, size_t size, int maxFrames);

// Whether the file keeps within the limits.
bool WithinLimits(const ImageFile& file, const ImageLimits& limits);

}  // namespace Zarvel::PDF::Core::Mu
