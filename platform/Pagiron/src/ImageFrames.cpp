/*
 * Reads the headers of PNG, JPEG, BMP and TIFF files, without decoding pixels, to learn each
 * frame's size, colour layout, resolution and where its data lies. ReadImageFile picks a reader by
 * the leading bytes, and the readers fetch through the ReadAt callback, so files and memory share
 * one path. Each frame is classed as Kept, Streamed or Whole, which WithinLimits charges against
 * different limits. CheckImageFile joins these steps for a path: signature, reader, limits,
 * verdict. An empty result means the headers could not be used, while moreFrames and tooComplex
 * mark a TIFF whose reading stopped early.
 */
#include "ImageFrames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF::Core::Mu {
namespace {

// Turns pixels per metre into pixels per inch: 11811 gives 299.9994.
constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;
// More strips than this in a file, or chunks of a PNG, mark a file made to be slow.
constexpr uint64_t kMaxPieces = 1 << 20;

// The casts come before the shifts because a byte promotes to a signed int, which a top byte of
// 0x80 or more would overflow.
uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Big16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Little32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

std::optional<Resolution> Make(double x, double y) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // One unusable axis discards both.
    if (!(x > 0) || !(y > 0))
        return std::nullopt;
    return Resolution{x, y};
}

bool IsPng(const unsigned char* p, size_t n) { return n >= 8 && !memcmp(p, "\x89PNG\r\n\x1a\n", 8); }
bool IsJpeg(const unsigned char* p, size_t n) { return n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF; }
bool IsBmp(const unsigned char* p, size_t n) { return n >= 2 && p[0] == 'B' && p[1] == 'M'; }
// The length is given to memcmp because the signatures contain a zero byte. As in the other tests,
// n is checked first, so a short head answers false without being read past its end.
bool IsTiff(const unsigned char* p, size_t n) {
    return n >= 4 && (!memcmp(p, "II*\0", 4) || !memcmp(p, "MM\0*", 4));
}

// ---- PNG ------------------------------------------------------------------------------------

std::optional<ImageFile> ReadPng(const ReadAt& read, uint64_t size) {
    unsigned char ihdr[25];
    // The first chunk must be IHDR with exactly 13 bytes of data: its length stands at offset 8,
    // its name at 12 and its fields from 16.
    if (!read(0, sizeof ihdr, ihdr) || memcmp(ihdr + 12, "IHDR", 4) || Big32(ihdr + 8) != 13)
        return std::nullopt;
    ImageFrame frame;
    frame.width = Big32(ihdr + 16);
    frame.height = Big32(ihdr + 20);
    frame.bits = ihdr[24];
    unsigned char rest[5];
    if (!read(25, sizeof rest, rest))
        return std::nullopt;
    const int type = rest[0];
    const bool interlaced = rest[3] != 0;
    // Indexed by colour type, without counting alpha: types 4 and 6 give 1 and 3 and set the alpha
    // flag separately. A zero marks a type that does not exist, and the test for type > 6 must
    // stay ahead of the lookup.
    static const int kChannels[] = {1, 0, 3, 1, 1, 0, 3};
    if (type > 6 || !kChannels[type] || frame.width <= 0 || frame.height <= 0 || frame.width > INT32_MAX ||
        frame.height > INT32_MAX || rest[1] != 0 || rest[2] != 0)
        return std::nullopt;
    frame.channels = kChannels[type];
    frame.alpha = type == 4 || type == 6;
    const int bits = frame.bits;
    // The depths allowed depend on the colour type: grey takes 1 to 16 bits, palette indices stop
    // at 8, and the other types have only 8 or 16.
    const bool bitsFit = type == 0 ? (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)
                         : type == 3 ? (bits == 1 || bits == 2 || bits == 4 || bits == 8)
                                     : (bits == 8 || bits == 16);
    if (!bitsFit)
        return std::nullopt;

    // Palette, transparency and resolution chunks count only ahead of the first IDAT; later ones
    // are skipped.
    bool seenData = false;
    std::string transparency;
    // Chunks start at 33: 8 bytes of signature, then IHDR with an 8-byte head, 13 of data and a
    // 4-byte checksum. The condition also keeps size - body below from wrapping around.
    for (uint64_t at = 33; at + 8 <= size;) {
        unsigned char head[8];
        if (!read(at, 8, head))
            break;
        const uint64_t length = Big32(head);
        const uint64_t body = at + 8;
        const uint64_t available = std::min<uint64_t>(length, size - body);
        const auto chunk = [&](const char* name) { return !memcmp(head + 4, name, 4); };
        if (chunk("IEND"))
            break;
        if (chunk("IDAT")) {
            if (frame.pieces.size() >= kMaxPieces)
                return std::nullopt;
            // Only the place of the data is noted. An image split over several IDAT chunks gets
            // one piece for each, in file order, and a chunk cut off by the end of the file is
            // shortened to what is there.
            frame.pieces.push_back({body, available});
            seenData = true;
        } else if (!seenData && chunk("PLTE") && length <= 768 && length % 3 == 0) {
            frame.palette.resize(length);
            // A palette or transparency chunk that cannot be read in full rejects the file, since
            // the colours would be wrong. A failed pHYs only leaves the resolution unset.
            if (!read(body, length, reinterpret_cast<unsigned char*>(frame.palette.data())))
                return std::nullopt;
        } else if (!seenData && chunk("tRNS") && length <= 256) {
            transparency.resize(length);
            if (!read(body, length, reinterpret_cast<unsigned char*>(transparency.data())))
                return std::nullopt;
        } else if (!seenData && chunk("pHYs") && length >= 9) {
            unsigned char phys[9];
            // Unit 1 is the metre; 0 states only the aspect.
            if (read(body, 9, phys) && phys[8] == 1)
                frame.resolution = Make(Big32(phys) * kMetresPerInch, Big32(phys + 4) * kMetresPerInch);
        }
        if (available < length)
            break;  // cut short: what came is what there is
        // Steps over the data and the 4-byte checksum, which is not verified. The sum is 64-bit,
        // so a length near 4 GB cannot wrap it back to an earlier chunk.
        at = body + length + 4;
    }
    if (type == 3 && frame.palette.empty())
        return std::nullopt;
    // tRNS means two things: for a palette image one alpha byte per entry, otherwise a single
    // transparent colour with one 16-bit value per channel.
    if (type == 3) {
        frame.paletteAlpha = transparency;
    } else if (!transparency.empty() && !frame.alpha) {
        // Each value is masked to the sample depth, so at 4 bits 0x0013 becomes 3. A key with too
        // few values for the channels is dropped whole.
        const auto* t = reinterpret_cast<const unsigned char*>(transparency.data());
        for (size_t i = 0; i + 1 < transparency.size() && frame.colourKey.size() < size_t(frame.channels); i += 2)
            frame.colourKey.push_back(Big16(t + i) & ((1 << bits) - 1));
        if (frame.colourKey.size() != size_t(frame.channels))
            frame.colourKey.clear();
    }
    // Interlacing is tested first, so an interlaced image with alpha is Whole, not Streamed. A
    // colour key alone does not stop a frame from being Kept.
    if (interlaced)
        frame.storage = FrameStorage::Whole;
    else if (frame.alpha || !frame.paletteAlpha.empty())
        frame.storage = FrameStorage::Streamed;
    else
        frame.storage = FrameStorage::Kept;
    ImageFile file;
    file.format = ImageFormat::Png;
    file.frames.push_back(std::move(frame));
    return file;
}

// ---- JPEG -----------------------------------------------------------------------------------

std::optional<ImageFile> ReadJpeg(const ReadAt& read, uint64_t size) {
    ImageFrame frame;
    bool sized = false;
    // Starts after the two-byte start marker and walks from segment to segment until a frame
    // header gives the size. A resolution stated after that header is therefore not seen.
    for (uint64_t at = 2; at + 4 <= size && !sized;) {
        unsigned char head[4];
        if (!read(at, 4, head) || head[0] != 0xFF)
            break;
        const unsigned char marker = head[1];
        // Any number of 0xFF fill bytes may precede a marker, so the walk moves one byte and looks
        // again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone. Reading a length after them would take the next marker's
        // bytes for one.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // Compressed data or the end of the image came before any frame header, so the size stays
        // unknown and the file is refused below.
        if (marker == 0xDA || marker == 0xD9)
            break;
        const uint16_t length = Big16(head + 2);
        // The length counts its own two bytes, so anything below 2 is invalid.
        if (length < 2)
            break;
        if (marker == 0xE0 && length >= 16) {
            unsigned char jfif[12];
            // Counted from the identifier, the unit is at byte 7 and the densities at 8 and 10.
            // Unit 1 is per inch; unit 2 is per centimetre, so 118 becomes 299.72. Unit 0 gives
            // only an aspect ratio and sets no resolution.
            if (read(at + 4, sizeof jfif, jfif) && !memcmp(jfif, "JFIF\0", 5)) {
                const double x = Big16(jfif + 8), y = Big16(jfif + 10);
                if (jfif[7] == 1)
                    frame.resolution = Make(x, y);
                else if (jfif[7] == 2)
                    frame.resolution = Make(x * kCentimetresPerInch, y * kCentimetresPerInch);
            }
        }
        // 0xC4, 0xC8 and 0xCC lie inside the range of frame headers but are not frame headers;
        // taking one for such would read a size from unrelated bytes.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            unsigned char sof[6];
            if (!read(at + 4, sizeof sof, sof))
                break;
            frame.bits = sof[0];
            frame.height = Big16(sof + 1);
            frame.width = Big16(sof + 3);
            frame.channels = sof[5];
            // Baseline, extended and progressive 8-bit frames go to the PDF as they are.
            frame.storage = marker <= 0xC2 && frame.bits == 8 ? FrameStorage::Kept : FrameStorage::Whole;
            sized = true;
        }
        at += 2 + uint64_t(length);
    }
    if (!sized || frame.width <= 0 || frame.height <= 0)
        return std::nullopt;
    // One piece covers the file from its first byte, headers included, as the compressed data
    // cannot be decoded without the tables in them.
    frame.pieces.push_back({0, size});
    ImageFile file;
    file.format = ImageFormat::Jpeg;
    file.frames.push_back(std::move(frame));
    return file;
}

// ---- BMP ------------------------------------------------------------------------------------

std::optional<ImageFile> ReadBmp(const ReadAt& read, uint64_t) {
    unsigned char head[46] = {};
    // 26 bytes are enough for the oldest header with its 16-bit sides. The longer read happens
    // only once the header size calls for it, so a small file of the old kind is not refused for
    // its length.
    if (!read(0, 26, head))
        return std::nullopt;
    const uint32_t headerSize = Little32(head + 14);
    ImageFrame frame;
    if (headerSize == 12) {
        frame.width = head[18] | head[19] << 8;
        frame.height = head[20] | head[21] << 8;
    } else if (headerSize >= 40 && read(0, sizeof head, head)) {
        frame.width = static_cast<int32_t>(Little32(head + 18));
        // Widened to 64 bits before abs, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        frame.height = std::abs(int64_t(static_cast<int32_t>(Little32(head + 22))));  // negative: top-down
        frame.resolution = Make(static_cast<int32_t>(Little32(head + 38)) * kMetresPerInch,
                                static_cast<int32_t>(Little32(head + 42)) * kMetresPerInch);
    } else {
        return std::nullopt;
    }
    if (frame.width <= 0 || frame.height <= 0)
        return std::nullopt;
    frame.storage = FrameStorage::Whole;
    ImageFile file;
    file.format = ImageFormat::Bmp;
    file.frames.push_back(std::move(frame));
    return file;
}

// ---- TIFF -----------------------------------------------------------------------------------

class TiffReader {
public:
    TiffReader(const ReadAt& read, uint64_t size, bool little) : read(read), size(size), little(little) {}

    uint16_t U16(const unsigned char* p) const { return little ? uint16_t(p[0] | p[1] << 8) : Big16(p); }
    uint32_t U32(const unsigned char* p) const { return little ? Little32(p) : Big32(p); }

    // One 12-byte directory entry. The value bytes stay raw, because they hold either the values
    // themselves or the file offset of them, depending on type and count.
    struct Entry {
        uint16_t tag = 0, type = 0;
        uint32_t count = 0;
        unsigned char value[4] = {};
    };

    static size_t TypeSize(uint16_t type) {
        switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        // A size of 0 marks an unknown type, which Values refuses.
        default: return 0;
        }
    }

    // The entry's values as unsigned integers (SHORT, LONG or BYTE), at most `most` of them.
    bool Values(const Entry& e, uint64_t most, std::vector<uint64_t>* out) const {
        const size_t unit = TypeSize(e.type);
        // The count comes from the file, so it is held against the caller's limit before any
        // memory is taken for it.
        if (!unit || (e.type != 1 && e.type != 3 && e.type != 4) || e.count > most)
            return false;
        const uint64_t bytes = uint64_t(e.count) * unit;
        std::vector<unsigned char> data(bytes);
        if (bytes == 0) {  // an entry without values: no buffer to copy into
            out->clear();
            return true;
        }
        // Values that fit in four bytes sit in the entry itself; longer lists lie at the offset
        // stored there. Two SHORTs are inline, while three need 6 bytes and are fetched.
        if (bytes <= 4)
            memcpy(data.data(), e.value, bytes);
        else if (!read(U32(e.value), bytes, data.data()))
            return false;
        out->resize(e.count);
        for (uint32_t i = 0; i < e.count; ++i) {
            const unsigned char* p = data.data() + i * unit;
            (*out)[i] = unit == 1 ? *p : unit == 2 ? U16(p) : U32(p);
        }
        return true;
    }

    // The first value, or 0 when the entry is empty, unreadable, of another type or has more than
    // 65536 values. Frame relies on this: a width or height of 0 rejects the frame.
    uint64_t Value(const Entry& e) const {
        std::vector<uint64_t> v;
        return Values(e, 1 << 16, &v) && !v.empty() ? v[0] : 0;
    }

    double Rational(const Entry& e) const {
        unsigned char r[8];
        // A rational is two 32-bit numbers, too long for the entry, so it is always fetched from
        // its offset. The 0 returned on failure becomes no resolution in Make.
        if (e.type != 5 || !read(U32(e.value), 8, r) || U32(r + 4) == 0)
            return 0;
        return double(U32(r)) / U32(r + 4);
    }

    // At most `mostPieces` strips are read; `tooMany` tells of a frame with more.
    std::optional<ImageFrame> Frame(uint64_t ifd, int index, uint64_t* next, uint64_t mostPieces,
                                    bool* tooMany) const {
        unsigned char countBytes[2];
        if (!read(ifd, 2, countBytes))
            return std::nullopt;
        const uint16_t count = U16(countBytes);
        // A directory is a 2-byte count, 12 bytes per entry and the 4-byte offset of the next one.
        // With a 16-bit count the table stays below 800 KB.
        std::vector<unsigned char> table(size_t(count) * 12 + 4);
        if (!read(ifd + 2, table.size(), table.data()))
            return std::nullopt;
        *next = U32(table.data() + size_t(count) * 12);

        ImageFrame frame;
        frame.index = index;
        frame.littleEndian = little;
        std::vector<uint64_t> bits, offsets, counts, colourMap;
        // These starting values stand for tags the file leaves out; a missing resolution unit, for
        // one, means inches.
        int photometric = -1, planar = 1, fillOrder = 1, sampleFormat = 1, inkSet = 1, unit = 2;
        int64_t samples = 1, extra = 0, extraKind = 0;
        uint64_t faxOptions = 0;
        bool tiled = false;
        double xres = 0, yres = 0;
        for (uint16_t i = 0; i < count; ++i) {
            Entry e;
            const unsigned char* p = table.data() + size_t(i) * 12;
            e.tag = U16(p);
            e.type = U16(p + 2);
            e.count = U32(p + 4);
            memcpy(e.value, p + 8, 4);
            switch (e.tag) {
            case 256: frame.width = int64_t(Value(e)); break;
            case 257: frame.height = int64_t(Value(e)); break;
            case 258: Values(e, 16, &bits); break;
            case 259: frame.compression = int(Value(e)); break;
            case 262: photometric = int(Value(e)); break;
            case 266: fillOrder = int(Value(e)); break;
            case 273:
                // A longer list is only flagged, not loaded. ReadTiff then stops at this frame and
                // marks the file as too complex.
                if (e.count > mostPieces)
                    *tooMany = true;
                else
                    Values(e, mostPieces, &offsets);
                break;
            case 277: samples = int64_t(Value(e)); break;
            case 278: frame.rowsPerPiece = int64_t(Value(e)); break;
            case 279:
                if (e.count > mostPieces)
                    *tooMany = true;
                else
                    Values(e, mostPieces, &counts);
                break;
            case 282: xres = Rational(e); break;
            case 283: yres = Rational(e); break;
            case 284: planar = int(Value(e)); break;
            case 292: case 293: faxOptions = Value(e); break;
            case 296: unit = int(Value(e)); break;
            case 317: frame.predictor = int(Value(e)); break;
            case 320: Values(e, 3 << 16, &colourMap); break;
            case 322: case 323: case 324: case 325: tiled = true; break;
            case 332: inkSet = int(Value(e)); break;
            case 338:
                extra = e.count;
                extraKind = int64_t(Value(e));
                break;
            case 339: sampleFormat = int(Value(e)); break;
            default: break;
            }
        }
        if (frame.width <= 0 || frame.height <= 0 || frame.width > INT32_MAX || frame.height > INT32_MAX)
            return std::nullopt;
        if (unit == 3)
            frame.resolution = Make(xres * kCentimetresPerInch, yres * kCentimetresPerInch);
        else if (unit == 2)
            frame.resolution = Make(xres, yres);

        frame.bits = bits.empty() ? 1 : int(bits[0]);
        const bool sameBits = std::all_of(bits.begin(), bits.end(), [&](uint64_t b) { return b == bits[0]; });
        // A missing or oversized row count means a single strip. Otherwise the strips are rounded
        // up: 1000 rows at 300 per strip give (1000 + 299) / 300 = 4, the last one holding 100
        // rows.
        if (frame.rowsPerPiece <= 0 || frame.rowsPerPiece > frame.height)
            frame.rowsPerPiece = frame.height;
        const uint64_t strips = uint64_t((frame.height + frame.rowsPerPiece - 1) / frame.rowsPerPiece);
        bool stripsFit = !offsets.empty() && offsets.size() == counts.size() && offsets.size() == strips;
        // A strip that starts beyond the file rules out using the strips directly, and the frame
        // becomes Whole. One that merely runs past the end is cut to the bytes present.
        for (size_t i = 0; stripsFit && i < offsets.size(); ++i) {
            if (offsets[i] >= size)
                stripsFit = false;
            else
                frame.pieces.push_back({offsets[i], std::min<uint64_t>(counts[i], size - offsets[i])});
        }

        // Colour: grey, RGB, palette or CMYK; one alpha channel may follow.
        if (photometric == 0 || photometric == 1 || photometric == 3)
            frame.channels = 1;
        else if (photometric == 2)
            frame.channels = 3;
        else if (photometric == 5 && inkSet == 1)
            frame.channels = 4;
        frame.cmyk = photometric == 5;
        frame.whiteIsZero = photometric == 0;
        // Associated (premultiplied) or unassociated alpha; other extra samples are no alpha.
        frame.alpha = frame.channels && samples == frame.channels + 1 && extra == 1 && (extraKind == 1 || extraKind == 2);
        frame.premultiplied = extraKind == 1;
        // The colour map lists all reds, then all greens, then all blues, as 16-bit values. With
        // 256 entries, colour 2 comes from positions 2, 258 and 514; the top byte of each is kept,
        // and the palette ends up as RGB triples.
        if (photometric == 3 && frame.bits <= 8 && colourMap.size() == size_t(3) << frame.bits) {
            const size_t entries = colourMap.size() / 3;
            for (size_t i = 0; i < entries; ++i)
                for (size_t c = 0; c < 3; ++c)
                    frame.palette += char(colourMap[c * entries + i] >> 8);
        }
        const bool colourFits = frame.channels && samples == frame.channels + (frame.alpha ? 1 : 0) && sameBits &&
                                (photometric != 3 || !frame.palette.empty());
        // What the strips must satisfy to be used without decoding the whole frame. Separate
        // planes pass only with one sample per pixel, where the two layouts are the same.
        const bool plain = colourFits && !tiled && stripsFit && sampleFormat == 1 && fillOrder == 1 &&
                           (planar == 1 || samples == 1) &&
                           (frame.bits == 1 || frame.bits == 2 || frame.bits == 4 || frame.bits == 8 ||
                            frame.bits == 16) &&
                           (frame.predictor == 1 || frame.predictor == 2);
        const int c = frame.compression;
        const bool fax = (c == 3 || c == 4) && frame.bits == 1 && samples == 1 && photometric == 0;
        // Follows the K parameter of PDF's fax filter: negative for Group 4, 0 for one-dimensional
        // Group 3 and positive for mixed coding, which bit 0 of the options announces.
        frame.faxK = c == 4 ? -1 : (faxOptions & 1) ? 1 : 0;
        frame.faxByteAlign = c == 3 && (faxOptions & 4);
        const bool pdfCodec = c == 1 || c == 5 || c == 8 || c == 32946 || c == 32773 || fax;
        if (!plain || !pdfCodec || (fax && (faxOptions & 2)))
            frame.storage = FrameStorage::Whole;
        else if (frame.alpha || (frame.bits == 16 && little) || (frame.pieces.size() > 1 && c != 1))
            frame.storage = FrameStorage::Streamed;
        else
            frame.storage = FrameStorage::Kept;
        return frame;
    }

private:
    // Held by reference, so a reader must not outlive the callback it was given; ReadTiff uses it
    // within a single call.
    const ReadAt& read;
    const uint64_t size;
    const bool little;
};

std::optional<ImageFile> ReadTiff(const ReadAt& read, uint64_t size, int maxFrames) {
    unsigned char head[8];
    if (!read(0, 8, head))
        return std::nullopt;
    const TiffReader tiff(read, size, head[0] == 'I');
    ImageFile file;
    file.format = ImageFormat::Tiff;
    std::set<uint64_t> seen;
    uint64_t ifd = tiff.U32(head + 4);
    uint64_t pieces = 0;
    // Directories form a linked list that ends at offset 0. Remembering the offsets visited ends
    // the walk when a file links back to an earlier directory.
    for (int index = 0; ifd != 0 && ifd < size && seen.insert(ifd).second; ++index) {
        if (index >= maxFrames) {
            file.moreFrames = true;
            break;
        }
        uint64_t next = 0;
        bool tooMany = false;
        // The strip allowance is shared by all frames: each gets what the earlier ones left, so
        // many frames with moderate lists cannot pass the limit together.
        std::optional<ImageFrame> frame = tiff.Frame(ifd, index, &next, kMaxPieces - pieces, &tooMany);
        if (!frame)
            break;  // frames after a broken one cannot be found
        pieces += frame->pieces.size();
        if (tooMany || pieces >= kMaxPieces) {
            file.tooComplex = true;
            break;
        }
        file.frames.push_back(std::move(*frame));
        ifd = next;
    }
    // Damage in a later frame keeps the ones before it; only a file without a single usable frame
    // is refused.
    if (file.frames.empty())
        return std::nullopt;
    return file;
}

}  // namespace

bool HasImageSignature(const unsigned char* head, size_t n) {
    return IsPng(head, n) || IsJpeg(head, n) || IsBmp(head, n) || IsTiff(head, n);
}

std::optional<ImageFile> ReadImageFile(const ReadAt& read, uint64_t fileSize, int maxFrames) {
    unsigned char head[8] = {};
    // A file shorter than 8 bytes is read only as far as it goes, and the signature tests receive
    // that shorter length.
    const size_t n = size_t(std::min<uint64_t>(fileSize, sizeof head));
    if (!read(0, n, head))
        return std::nullopt;
    if (IsPng(head, n))
        return ReadPng(read, fileSize);
    if (IsJpeg(head, n))
        return ReadJpeg(read, fileSize);
    if (IsBmp(head, n))
        return ReadBmp(read, fileSize);
    if (IsTiff(head, n))
        return ReadTiff(read, fileSize, maxFrames);
    return std::nullopt;
}

std::optional<ImageFile> ReadImageFile(const unsigned char* data, size_t size, int maxFrames) {
    const ReadAt read = [data, size](uint64_t offset, size_t n, unsigned char* out) {
        // Subtracting after the first test avoids offset + n, which could overflow and let a bad
        // range through.
        if (offset > size || n > size - offset)
            return false;
        memcpy(out, data + offset, n);
        return true;
    };
    return ReadImageFile(read, size, maxFrames);
}

bool WithinLimits(const ImageFile& file, const ImageLimits& limits) {
    // A file whose reading stopped early is refused at once, because its frame list is incomplete
    // and the sums below would be too low.
    if (file.moreFrames || file.tooComplex || file.frames.size() > size_t(std::max(limits.pagesPerFile, 0)))
        return false;
    int64_t total = 0, decoded = 0;
    for (const ImageFrame& frame : file.frames) {
        const int64_t pixels = frame.width * frame.height;  // each side below 2^31
        if (pixels > limits.pixelsPerPage)
            return false;
        if (frame.storage == FrameStorage::Whole && pixels > limits.wholeFramePixels)
            return false;
        total += pixels;
        // Streamed and Whole frames both count as decoded. A Kept frame adds to the total alone,
        // so a file of Kept frames can hold more pixels than decodedPixels allows.
        if (frame.storage != FrameStorage::Kept)
            decoded += pixels;
        if (total > limits.totalPixels || decoded > limits.decodedPixels)
            return false;
    }
    return true;
}

}  // namespace Zarvel::PDF::Core::Mu

namespace Zarvel::PDF {

ImageVerdict CheckImageFile(const std::string& path, const ImageLimits& limits) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; this way the open returns
    // and the regular-file test below turns the pipe away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ImageVerdict::NotAnImage;
    struct stat st {};
    ImageVerdict verdict = ImageVerdict::NotAnImage;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const Core::Mu::ReadAt read = [fd](uint64_t offset, size_t n, unsigned char* out) {
            size_t done = 0;
            // pread may return fewer bytes than asked, so it repeats until n are there. End of
            // file or an error fails the whole read, and zero bytes succeed without a call.
            while (done < n) {
                const ssize_t got = ::pread(fd, out + done, n - done, off_t(offset + done));
                if (got <= 0)
                    return false;
                done += size_t(got);
            }
            return true;
        };
        unsigned char head[8] = {};
        const size_t n = size_t(std::min<off_t>(st.st_size, off_t(sizeof head)));
        // The signature separates the verdicts: without one the file is NotAnImage, which includes
        // an empty file, and with one an unusable header makes it Damaged.
        if (read(0, n, head) && Core::Mu::HasImageSignature(head, n)) {
            const auto file = Core::Mu::ReadImageFile(read, uint64_t(st.st_size), std::max(limits.pagesPerFile, 0));
            verdict = !file ? ImageVerdict::Damaged
                      : Core::Mu::WithinLimits(*file, limits) ? ImageVerdict::Fits
                                                        : ImageVerdict::TooLarge;
        }
    }
    ::close(fd);
    return verdict;
}

}  // namespace Zarvel::PDF
