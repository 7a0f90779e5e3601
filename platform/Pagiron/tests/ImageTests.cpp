/*
 * Builds small PNG and TIFF files byte by byte, or has Qt save them, and opens them through the
 * document registry to see that they show the right colours or are refused for their size. The
 * writers stack up: Put16 and Put32 lay down numbers in either byte order, Deflated packs pixel
 * data, and Png and Tiff assemble whole files from them. ImageTest puts the bytes on disk and
 * samples a drawn page. The tests of limits replace the fixture's registry with one holding the
 * bounds of Narrow, so it must be swapped before any document is opened. The last test leaves no
 * registry behind, as it destroys it with opens still pending.
 */
#include "EngineTestSupport.h"

#include <Pagiron/ImageLimits.h>
#include <TestSupport/LogCapture.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <zlib.h>

#include <functional>

namespace Zarvel::PDF::Testing {
namespace {


// ---- Image files made byte by byte ----------------------------------------------------------

void Put16(std::string& out, uint32_t v, bool big) {
    // Only the low 16 bits are written, as the casts to char drop the rest; a wider value needs
    // Put32.
    if (big)
        out += char(v >> 8), out += char(v & 0xff);
    else
        out += char(v & 0xff), out += char(v >> 8);
}

// The halves go out in the same order as the bytes within them: 0x01020304 becomes 01 02 03 04
// when big and 04 03 02 01 when little.
void Put32(std::string& out, uint32_t v, bool big) {
    if (big) {
        Put16(out, v >> 16, true);
        Put16(out, v & 0xffff, true);
    } else {
        Put16(out, v & 0xffff, false);
        Put16(out, v >> 16, false);
    }
}

// Gives a zlib stream, the form that both a PNG's IDAT and TIFF compression 8 hold. The buffer
// starts at zlib's worst case; compress sets size to what it used, and the resize cuts off the
// unused zeros, which would otherwise count as data.
std::string Deflated(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(size);
    return packed;
}

// The length counts the data alone, while the checksum covers the type and the data, so the two
// are joined before crc32 runs. Both numbers are big-endian, as PNG demands.
void PngChunk(std::string& png, const char* type, const std::string& data) {
    Put32(png, uint32_t(data.size()), true);
    const std::string body = type + data;
    png += body;
    Put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))), true);
}

// A PNG whose rows (without filter bytes) come from `row`, filtered in turn with none, sub and
// up, so the reader's unfiltering shows; an interlaced one in Adam7's passes, unfiltered.
std::string Png(uint32_t width, uint32_t height, int type, int bits, const std::function<std::string(uint32_t)>& row,
                const std::string& palette = {}, const std::string& transparency = {}, bool interlaced = false) {
    // Bytes from one pixel to the next, the distance the sub filter looks back: 4 for 8-bit RGBA,
    // 2 for 16-bit grey. Below 8 bits the division gives 0, and the filter then works on
    // neighbouring bytes, hence the floor of 1.
    const size_t step = std::max<size_t>(1, size_t(bits / 8) * (type == 2 ? 3 : type == 6 ? 4 : type == 4 ? 2 : 1));
    std::string raw, previous;
    if (interlaced) {
        // Adam7's seven passes, each row unfiltered (whole bytes per pixel only).
        const uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
        const uint32_t dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            // A pass without columns has no rows in the stream, not even filter bytes: at a width
            // of 4 the second pass, starting at column 4, is left out. A pass without rows needs
            // no check, as its loop does not run.
            if (x0[pass] >= width)
                continue;
            for (uint32_t y = y0[pass]; y < height; y += dy[pass]) {
                // The callback gives the full row at its place in the image; the loop below picks
                // this pass's pixels out of it.
                const std::string r = row(y);
                // The filter byte that starts a row, here none.
                raw += '\0';
                for (uint32_t x = x0[pass]; x < width; x += dx[pass])
                    raw += r.substr(x * step, step);
            }
        }
    }
    const int filters[] = {0, 1, 2};
    for (uint32_t y = 0; y < height && !interlaced; ++y) {
        const std::string r = row(y);
        const int filter = filters[y % 3];
        raw += char(filter);
        for (size_t i = 0; i < r.size(); ++i) {
            // The neighbours are taken from the unfiltered bytes, because the reader predicts from
            // pixels it has already restored. What lies left of the row or above the image counts
            // as 0.
            const int left = i >= step ? static_cast<unsigned char>(r[i - step]) : 0;
            const int up = previous.empty() ? 0 : static_cast<unsigned char>(previous[i]);
            const int v = static_cast<unsigned char>(r[i]);
            // The cast keeps the difference modulo 256, and the reader's addition wraps back: 20
            // after 140 is stored as 136, and 140 + 136 = 276 reads as 20. A row of one colour
            // under sub is thus its first pixel followed by zeros.
            raw += char(filter == 1 ? v - left : filter == 2 ? v - up : v);
        }
        previous = r;
    }
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    Put32(header, width, true);
    Put32(header, height, true);
    // After the two sizes: bit depth, colour type, compression, filter method and interlacing, 13
    // bytes in all.
    header += char(bits), header += char(type), header += '\0', header += '\0', header += char(interlaced ? 1 : 0);
    PngChunk(png, "IHDR", header);
    // The order is PNG's own: the palette before its transparency, and both before the pixel data.
    if (!palette.empty())
        PngChunk(png, "PLTE", palette);
    if (!transparency.empty())
        PngChunk(png, "tRNS", transparency);
    PngChunk(png, "IDAT", Deflated(raw));
    PngChunk(png, "IEND", {});
    return png;
}

// A PNG that declares width × height RGB(A) pixels of zero, packed small: a decompression bomb
// with an honest header.
std::string ZeroPng(uint32_t width, uint32_t height, bool alpha) {
    // Bytes in one row, without its filter byte. Png still builds all rows in memory before
    // packing them, so the test pays for the declared size.
    const uint32_t bytes = width * (alpha ? 4 : 3);
    return Png(width, height, alpha ? 6 : 2, 8, [bytes](uint32_t) { return std::string(bytes, '\0'); });
}

// Filled by position in the tests, so the order of the fields is part of its use; a new field
// belongs at the end.
struct TiffFrame {
    uint32_t width = 0, height = 0;
    // In TIFF's numbering: photometric 0 is grey with white as zero, 1 grey with black as zero, 2
    // RGB; compression 1 is none, 8 deflate. An extra of 2 marks the last sample as unassociated
    // alpha, and 0 leaves that entry out.
    uint16_t samples = 1, bits = 8, photometric = 1, compression = 1, extra = 0;
    uint32_t rowsPerStrip = 0;   // 0: one strip
    // Must hold height full rows, as the strips are cut from it by offset. Samples of 16 bits are
    // copied as they stand, so they must already be in the file's byte order.
    std::string pixels;          // rows of interleaved samples, uncompressed
    // The sharing frame must cut into as many strips as the other: its tables are sized by its own
    // pixels but filled with the other's offsets.
    int sharedWith = -1;         // the strips of that earlier frame, as the hostile file does
    bool littleEndian16 = true;  // how 16-bit pixels are given
};

// A TIFF of these frames; deflated (8) strips are compressed here.
std::string Tiff(const std::vector<TiffFrame>& frames, bool big = false) {
    // The lengths are given because the literals contain a zero byte, at which a plain conversion
    // would stop.
    std::string tiff = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    // The first directory follows this 8-byte header directly, so frame 0 starts at offset 8.
    Put32(tiff, 8, big);
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> strips;
    for (size_t f = 0; f < frames.size(); ++f) {
        const TiffFrame& frame = frames[f];
        const uint32_t rows = frame.rowsPerStrip ? frame.rowsPerStrip : frame.height;
        // Rounded up to whole bytes, since a TIFF row starts on a byte: 30 RGB pixels of 8 bits
        // take 90 bytes.
        const size_t rowBytes = (size_t(frame.width) * frame.samples * frame.bits + 7) / 8;
        std::vector<std::string> data;
        for (uint32_t y = 0; y < frame.height; y += rows) {
            // The last strip takes the rows that remain: 20 rows in strips of 3 make seven strips,
            // the last of 2 rows.
            const std::string raw = frame.pixels.substr(y * rowBytes, std::min(rows, frame.height - y) * rowBytes);
            data.push_back(frame.compression == 8 ? Deflated(raw) : raw);
        }
        const uint16_t entries = frame.extra ? 12 : 11;
        const uint32_t ifd = uint32_t(tiff.size());
        // Offsets are worked out before anything is written: the directory (a 2-byte count, 12
        // bytes an entry, a 4-byte link), then bit depths, strip offsets, strip sizes and data.
        // For a lone 30 × 20 RGB frame in one strip that is 146, 152, 156 and 160. The writing at
        // the end of the loop must keep this order and these sizes.
        const uint32_t tables = ifd + 2 + entries * 12u + 4;
        const uint32_t count = uint32_t(data.size());
        const uint32_t bitsAt = tables, offsetsAt = bitsAt + 2u * frame.samples, countsAt = offsetsAt + 4 * count;
        uint32_t dataAt = countsAt + 4 * count;
        std::vector<uint32_t> offsets, sizes;
        if (frame.sharedWith >= 0) {
            std::tie(offsets, sizes) = strips[size_t(frame.sharedWith)];
        } else {
            for (const std::string& d : data) {
                offsets.push_back(dataAt);
                sizes.push_back(uint32_t(d.size()));
                dataAt += uint32_t(d.size());
            }
        }
        // Stored for sharing frames too, so that an index here is the index of the frame.
        strips.emplace_back(offsets, sizes);
        const bool last = f + 1 == frames.size();
        const auto entry = [&](uint16_t tag, uint16_t type, uint32_t n, uint32_t value) {
            Put16(tiff, tag, big);
            Put16(tiff, type, big);
            Put32(tiff, n, big);
            // A single short sits in the first two bytes of the 4-byte value field. In a
            // big-endian file 8 must be 00 08 00 00; written as one 32-bit number it would read as
            // 0.
            if (type == 3 && n == 1) {
                Put16(tiff, value, big);
                Put16(tiff, 0, big);
            } else {
                Put32(tiff, value, big);
            }
        };
        // TIFF wants the entries in ascending order of tag, and their number must match the count
        // written here.
        Put16(tiff, entries, big);
        entry(256, 4, 1, frame.width);
        entry(257, 4, 1, frame.height);
        entry(258, 3, frame.samples, frame.samples == 1 ? frame.bits : bitsAt);
        entry(259, 3, 1, frame.compression);
        entry(262, 3, 1, frame.photometric);
        // A single offset fits the value field and stands there itself; with more strips the field
        // points to the table. The sizes below follow the same rule.
        entry(273, 4, count, count == 1 ? offsets[0] : offsetsAt);
        entry(277, 3, 1, frame.samples);
        entry(278, 4, 1, rows);
        entry(279, 4, count, count == 1 ? sizes[0] : countsAt);
        entry(282, 5, 1, 0);  // no resolution: 96 dpi
        entry(284, 3, 1, 1);
        if (frame.extra)
            entry(338, 3, 1, frame.extra);
        // Where the next directory will start. A sharing frame writes no data, so it ends right
        // after its tables; a link of 0 closes the chain.
        const uint32_t frameEnd = frame.sharedWith >= 0 ? countsAt + 4 * count : dataAt;
        Put32(tiff, last ? 0 : frameEnd, big);
        // The three tables are written even when the entries hold their single value themselves,
        // because the offsets above have counted them in.
        for (uint16_t s = 0; s < frame.samples; ++s)
            Put16(tiff, frame.bits, big);
        for (uint32_t o : offsets)
            Put32(tiff, o, big);
        for (uint32_t s : sizes)
            Put32(tiff, s, big);
        if (frame.sharedWith < 0)
            for (const std::string& d : data)
                tiff += d;
    }
    return tiff;
}

// A pixel given as a literal ends at its first zero byte; one that contains zeros needs a
// std::string of explicit length.
std::string Repeated(const std::string& pixel, size_t count) {
    std::string out;
    out.reserve(pixel.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += pixel;
    return out;
}

// Files from an independent writer, beside those made by hand here. A format Qt cannot write gives
// an empty string.
std::string QtSaved(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Far below the real limits, so files of a few kilobytes reach them.
ImageLimits Narrow() {
    // Sizes in the tests are chosen around these numbers: 200 × 200 pixels just fill a page, and
    // ten such pages fill the file.
    ImageLimits limits;
    limits.pixelsPerPage = 40'000;
    limits.pagesPerFile = 50;
    limits.totalPixels = 400'000;
    limits.decodedPixels = 100'000;
    limits.wholeFramePixels = 20'000;
    return limits;
}

class ImageTest : public EngineTest {
protected:
    // A failed write is reported but does not end the test; the path comes back either way.
    // Writing the same name again replaces the file.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        EXPECT_TRUE(Zarvel::Test::Fixtures::WriteBytes(path, bytes));
        return path;
    }

    // The colour at the middle of page `page`, drawn at 40 × 40 over white.
    static QColor Middle(IDocumentView& view, int page) {
        const QImage image = view.GetPage(page)->RenderImage(QSize(40, 40));
        // An invalid colour reads as 0,0,0, which is near none of the expected colours, so a
        // failed drawing fails the comparison.
        return image.isNull() ? QColor() : image.pixelColor(20, 20);
    }
};

// The slack of 6 a channel takes up JPEG's loss and the rounding of blended or 16-bit colours.
// Alpha is not compared.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

std::string Format(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// Every way a frame reaches its page shows the file's own colours: data kept as it is (PNG with
// its predictors, a palette, a colour key; TIFF strips as stored), decoded a row at a time
// (alpha, a palette's transparency, many compressed strips, 16-bit little-endian samples) and
// decoded whole (interlaced PNG, BMP).
TEST_F(ImageTest, EveryStorageShowsTheFilesColours) {
    const QColor teal(20, 140, 160), white(255, 255, 255);
    const std::string tealRgb = {char(20), char(140), char(160)};
    // Entry 0 is red and entry 1 teal, so a reader that mixes up the indices shows red.
    const std::string palette = std::string("\xff\x00\x00", 3) + tealRgb;
    const std::string half = {char(20), char(140), char(160), char(128)};
    // Halfway between teal and white, rounded up: (20 + 255) / 2 gives 138. Alpha 128 of 255 lands
    // within about one step of it, which Near allows.
    const QColor halfOverWhite(138, 198, 208);

    QImage qtAlpha(30, 20, QImage::Format_ARGB32);
    qtAlpha.fill(QColor(20, 140, 160, 128));
    QImage qtPlain(30, 20, QImage::Format_RGB32);
    qtPlain.fill(teal);

    // The high byte carries the colour and the low byte is 0x55 throughout, so samples read in the
    // wrong byte order would show an even grey of 85.
    std::string wide;  // 16-bit RGB, little-endian
    for (int i = 0; i < 30 * 20; ++i)
        for (int c : {20, 140, 160})
            wide += char(0x55), wide += char(c);

    struct Case {
        std::string name, bytes;
        QColor expected;
    };
    // The expected colours follow from the bytes. The colour key names teal itself, so the whole
    // image vanishes and the white page shows. In the 4-bit palette image 0x11 is two pixels of
    // entry 1, whose transparency is 0, so it is white too. With white as zero, 0x40 shows as 255
    // - 64 = 191.
    const Case cases[] = {
        {"PNG RGB", Png(30, 20, 2, 8, [&](uint32_t) { return Repeated(tealRgb, 30); }), teal},
        {"PNG grey 16-bit", Png(30, 20, 0, 16, [](uint32_t) { return Repeated("\x80\x10", 30); }), QColor(128, 128, 128)},
        {"PNG palette", Png(30, 20, 3, 8, [](uint32_t) { return std::string(30, '\1'); }, palette), teal},
        {"PNG colour key", Png(30, 20, 2, 8, [&](uint32_t) { return Repeated(tealRgb, 30); }, {},
                               std::string("\0\x14\0\x8c\0\xa0", 6)),
         white},
        {"PNG RGBA", Png(30, 20, 6, 8, [&](uint32_t) { return Repeated(half, 30); }), halfOverWhite},
        {"PNG RGBA by Qt", QtSaved(qtAlpha, "PNG"), halfOverWhite},
        {"PNG palette with transparency", Png(30, 20, 3, 4, [](uint32_t) { return std::string(15, '\x11'); }, palette,
                                               std::string("\xff\x00", 2)),
         white},
        {"PNG interlaced", Png(30, 20, 2, 8, [&](uint32_t) { return Repeated(tealRgb, 30); }, {}, {}, true), teal},
        {"BMP by Qt", QtSaved(qtPlain, "BMP"), teal},
        {"JPEG by Qt", QtSaved(qtPlain, "JPEG"), teal},
        {"TIFF RGB, one strip", Tiff({{30, 20, 3, 8, 2, 1, 0, 0, Repeated(tealRgb, 600)}}), teal},
        {"TIFF RGB, big-endian", Tiff({{30, 20, 3, 8, 2, 1, 0, 0, Repeated(tealRgb, 600)}}, true), teal},
        {"TIFF RGB, strips of 3 rows", Tiff({{30, 20, 3, 8, 2, 1, 0, 3, Repeated(tealRgb, 600)}}), teal},
        {"TIFF RGB, deflated strips of 3 rows", Tiff({{30, 20, 3, 8, 2, 8, 0, 3, Repeated(tealRgb, 600)}}), teal},
        {"TIFF grey, white is zero", Tiff({{30, 20, 1, 8, 0, 8, 0, 0, std::string(600, '\x40')}}),
         QColor(191, 191, 191)},
        {"TIFF RGBA, unassociated", Tiff({{30, 20, 4, 8, 2, 8, 2, 5, Repeated(half, 600)}}), halfOverWhite},
        {"TIFF RGB, 16-bit little-endian", Tiff({{30, 20, 3, 16, 2, 1, 0, 0, wide}}), teal},
        {"Qt's TIFF", QtSaved(qtPlain, "TIFF"), teal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so the kind of file can only be told from its bytes.
        const std::string path = Write("frame", c.bytes);
        EXPECT_EQ(CheckImageFile(path), ImageVerdict::Fits);
        const auto [id, needsPassword] = registry->Open(path);
        ASSERT_GE(id, 0);
        const auto view = registry->GetView(id);
        ASSERT_EQ(view->GetPageCount(), 1);
        const auto info = view->GetPage(0)->GeneratePageInfo();
        // The width in points: 30 pixels at 96 dpi are 30 × 72 / 96 = 22.5, at 100 dpi 21.6. The
        // case's name decides which is expected, so "Qt" belongs in the names of files Qt saved
        // and in no others.
        EXPECT_NEAR(info.width, c.name.find("Qt") == std::string::npos ? 22.5 : 21.6, 0.01);  // Qt states 100 dpi
        const QColor middle = Middle(*view, 0);
        EXPECT_TRUE(Near(middle, c.expected)) << Format(middle) << " instead of " << Format(c.expected);
        registry->Close(id);
    }
}

// The hostile files, in small: each opens within the limits, or is refused as too large before
// any pixel is decoded. Appending one (importing its pages) takes the same road.
TEST_F(ImageTest, HostileImagesOpenWithinTheLimitsOrAreRefused) {
    registry = std::make_unique<Core::DocumentRegistry>(nullptr, Core::RegistryOptions{0, Narrow()});
    const std::string grey(200 * 200, '\x80');
    // Twelve pages of 40,000 pixels claim 480,000, beyond the 400,000 allowed, while the file
    // holds one packed strip; each further frame adds only 148 bytes.
    std::vector<TiffFrame> shared(12, TiffFrame{200, 200, 1, 8, 1, 8, 0, 0, grey});
    for (size_t i = 1; i < shared.size(); ++i)
        shared[i].sharedWith = 0;
    // The first nine, 360,000 pixels. The slice keeps frame 0, which holds the strip the others
    // point to.
    std::vector<TiffFrame> sharedFew(shared.begin(), shared.begin() + 9);
    // Each page is well within its own bound at 22,500 pixels; only the sum of 450,000 is too
    // much.
    const std::vector<TiffFrame> large(20, TiffFrame{150, 150, 1, 8, 1, 1, 0, 0, std::string(150 * 150, '\x20')});
    const std::vector<TiffFrame> manySmall(51, TiffFrame{10, 10, 1, 8, 1, 1, 0, 0, std::string(100, '\x60')});
    const std::vector<TiffFrame> fewSmall(50, TiffFrame{10, 10, 1, 8, 1, 1, 0, 0, std::string(100, '\x60')});
    // Noise, so the cut falls inside the compressed data.
    QImage photo(160, 120, QImage::Format_RGB32);
    // A fixed seed makes the same picture on each run; the unsigned arithmetic wraps by design,
    // and the shift uses the upper 24 bits as the colour.
    quint32 seed = 7;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    const std::string jpeg = QtSaved(photo, "JPEG");
    // The first entry, the width, given no values (its count, at byte 14, zero).
    std::string valueless = Tiff({{20, 20, 1, 8, 1, 1, 0, 0, std::string(400, '\x60')}});
    // Byte 14 is the 8-byte header, the 2-byte number of entries, then the entry's tag and type at
    // 2 bytes each.
    valueless.replace(14, 4, std::string(4, '\0'));

    struct Case {
        std::string name, bytes;
        ImageVerdict verdict;
        int pages;  // when it opens
    };
    // Cases are sized to meet one bound at a time. The page of 201 × 200 is 200 pixels over. Three
    // RGBA frames need 120,000 decoded pixels of the 100,000 allowed, though their total would
    // pass. The interlaced 150 × 150 has 22,500 against 20,000 for a frame decoded whole, while
    // the 190 × 190 with alpha, at 36,100, passes because it is decoded by rows.
    const Case cases[] = {
        {"frames sharing one strip, beyond the total", Tiff(shared), ImageVerdict::TooLarge, 0},
        {"frames sharing one strip, within the total", Tiff(sharedFew), ImageVerdict::Fits, 9},
        {"large frames beyond the total", Tiff(large), ImageVerdict::TooLarge, 0},
        {"more small frames than pages allowed", Tiff(manySmall), ImageVerdict::TooLarge, 0},
        {"as many small frames as allowed", Tiff(fewSmall), ImageVerdict::Fits, 50},
        {"a page beyond the pixels per page", ZeroPng(201, 200, false), ImageVerdict::TooLarge, 0},
        {"a bomb with an honest header, kept packed", ZeroPng(200, 200, false), ImageVerdict::Fits, 1},
        {"a bomb with alpha, decoded a row at a time", ZeroPng(190, 190, true), ImageVerdict::Fits, 1},
        {"alpha beyond what may be decoded", Tiff({{200, 200, 4, 8, 2, 8, 2, 0, std::string(160000, '\0')},
                                                   {200, 200, 4, 8, 2, 8, 2, 0, std::string(160000, '\0')},
                                                   {200, 200, 4, 8, 2, 8, 2, 0, std::string(160000, '\0')}}),
         ImageVerdict::TooLarge, 0},
        {"a frame decoded whole beyond its bound", Png(150, 150, 2, 8, [](uint32_t) { return std::string(450, 'x'); },
                                                       {}, {}, true),
         ImageVerdict::TooLarge, 0},
        {"a truncated JPEG", jpeg.substr(0, jpeg.size() * 2 / 3), ImageVerdict::Fits, 1},
        {"a JPEG cut inside its header", jpeg.substr(0, 40), ImageVerdict::Damaged, 0},
        {"a TIFF entry without values", valueless, ImageVerdict::Damaged, 0},
    };
    Zarvel::Test::LogCapture log;
    // One target gathers the pages of all the cases that open, so its page count is read afresh
    // before each import.
    const long long target = registry->Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("hostile", c.bytes);
        // The check on its own and the open below must agree on the verdict, given the same
        // limits.
        EXPECT_EQ(CheckImageFile(path, Narrow()), c.verdict);
        const auto [id, needsPassword] = registry->Open(path);
        EXPECT_FALSE(needsPassword);
        if (c.verdict != ImageVerdict::Fits) {
            EXPECT_LT(id, 0);
            if (c.verdict == ImageVerdict::TooLarge) {
                EXPECT_TRUE(log.contains(google::GLOG_WARNING, "beyond the image limits"));
            }
            continue;
        }
        ASSERT_GE(id, 0) << log.dump();
        const auto view = registry->GetView(id);
        EXPECT_EQ(view->GetPageCount(), c.pages);
        // The last page stands for the rest, and only has to yield an image: the truncated JPEG
        // has no complete picture to compare.
        EXPECT_FALSE(view->GetPage(c.pages - 1)->RenderImage(QSize(30, 30)).isNull());
        const int before = registry->GetView(target)->GetPageCount();
        EXPECT_TRUE(registry->ImportAllPages(id, target, uint32_t(before)));
        EXPECT_EQ(registry->GetView(target)->GetPageCount(), before + c.pages);
        registry->Close(id);
        log.clear();
    }
}

// A page that holds an image larger than may be decoded whole is drawn no larger than the bound,
// however far a view zooms into it: MuPDF would decode the image whole beside the page image.
// A page of small images is drawn at the size asked for.
TEST_F(ImageTest, PagesOfLargeImagesAreDrawnWithinTheirBound) {
    ImageLimits limits = Narrow();
    // Equal to 100 × 100, the size the first case is cut down to when 400 × 400 is asked for. Its
    // 36,100 pixels exceed the 20,000 for a whole frame; the second case's 10,000 do not.
    limits.pixelsDrawnWithLargeImages = 10'000;
    registry = std::make_unique<Core::DocumentRegistry>(nullptr, Core::RegistryOptions{0, limits});
    const struct {
        const char* name;
        int side;
        QSize drawn;
    } cases[] = {
        {"an image beyond the whole-frame bound", 190, QSize(100, 100)},
        {"an image within it", 100, QSize(400, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [id, needsPassword] = registry->Open(Write("page.png", ZeroPng(c.side, c.side, false)));
        ASSERT_GE(id, 0);
        const QImage image = registry->GetView(id)->GetPage(0)->RenderImage(QSize(400, 400));
        // The square shape is kept as the drawing shrinks. The request for 90 × 90 further down,
        // 8,100 pixels, is already under the bound.
        EXPECT_EQ(image.size(), c.drawn);
        // Small requests are drawn as asked either way.
        EXPECT_EQ(registry->GetView(id)->GetPage(0)->RenderImage(QSize(90, 90)).size(), QSize(90, 90));
        registry->Close(id);
    }
}

// Opening in the background answers on the GUI thread after the call, with the reason when the
// file is beyond the limits; a cancelled open answers never, also when the registry goes first.
TEST_F(ImageTest, BackgroundOpensAnswerLaterOrNotAtAllOnceCancelled) {
    registry = std::make_unique<Core::DocumentRegistry>(nullptr, Core::RegistryOptions{0, Narrow()});
    const std::string fits = Write("fits.png", ZeroPng(190, 190, true));
    const std::string vast = Write("vast.png", ZeroPng(400, 400, false));
    const std::string pdf = Numbered(2);

    std::vector<std::pair<std::string, IDocumentRegistry::OpenOutcome>> outcomes;
    // Once false it stays false, so a single answer on another thread is enough to fail the check
    // at the end.
    bool onGuiThread = true;
    const auto record = [&](const std::string& name) {
        // The name is captured by copy because the parameter is gone by the time the answer comes;
        // the list and the flag are locals of the test, captured by reference.
        return [&, name](const IDocumentRegistry::OpenOutcome& outcome) {
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            outcomes.emplace_back(name, outcome);
        };
    };
    registry->OpenInBackground(fits, {}, record("fits"));
    registry->OpenInBackground(vast, {}, record("vast"));
    registry->OpenInBackground(pdf, {}, record("pdf"));
    for (const std::string& file : {fits, pdf})
        registry->CancelOpen(registry->OpenInBackground(file, {}, record("cancelled")));
    // Holds however fast the opens finish, as answers need the event loop, which first runs in the
    // wait below.
    EXPECT_TRUE(outcomes.empty());
    ASSERT_TRUE(WaitFor([&] { return outcomes.size() == 3; }));
    // Gives a cancelled open the time to answer wrongly before the outcomes are looked at.
    Settle();
    EXPECT_TRUE(onGuiThread);
    std::map<std::string, IDocumentRegistry::OpenOutcome> by(outcomes.begin(), outcomes.end());
    // Asked with count, since the brackets would add the missing name. With three answers and none
    // of them cancelled, the lookups below find real outcomes.
    ASSERT_EQ(by.count("cancelled"), 0u);
    EXPECT_GE(by["fits"].id, 0);
    EXPECT_EQ(registry->GetView(by["fits"].id)->GetPageCount(), 1);
    EXPECT_LT(by["vast"].id, 0);
    EXPECT_TRUE(by["vast"].tooLarge);
    EXPECT_EQ(registry->GetView(by["pdf"].id)->GetPageCount(), 2);
    EXPECT_FALSE(by["pdf"].tooLarge);

    outcomes.clear();
    registry->OpenInBackground(fits, {}, record("left"));
    registry->OpenInBackground(pdf, {}, record("left"));
    // Destroys the registry while both opens are pending; Settle then runs the event loop so that
    // an answer still queued would show.
    registry.reset();
    Settle();
    EXPECT_TRUE(outcomes.empty());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
