/*
 * Finds the resolution an image states by walking its headers in memory, with no pixel decoded.
 * StatedResolution picks a parser by the signature; the parser finds the two densities and their
 * unit, converts them to dots per inch and hands them to Make, which turns unusable values into
 * none. The parsers rely on that signature check: Tiff, for one, reads the first eight bytes
 * without testing the size again. No state is kept between calls.
 */
#include "ImageResolution.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace Zarvel::PDF::Core::Mu {
namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;

uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Big16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Little32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Both axes must be positive: a zero or negative value on one discards the pair. The negated
// comparisons would turn away NaN too.
std::optional<Resolution> Make(double x, double y) {
    if (!(x > 0) || !(y > 0))
        return std::nullopt;
    return Resolution{x, y};
}

std::optional<Resolution> Png(const unsigned char* data, size_t size) {
    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, hence the step of 12 +
    // length. The loop condition also keeps size - at - 8 from wrapping below zero.
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t length = Big32(data + at);
        const unsigned char* type = data + at + 4;
        if (!memcmp(type, "IDAT", 4) || length > size - at - 8)
            break;
        if (!memcmp(type, "pHYs", 4) && length >= 9) {
            const unsigned char* body = data + at + 8;
            // Unit 1 is the metre; 0 states only the aspect.
            if (body[8] != 1)
                return std::nullopt;
            // For example, 3780 pixels per metre * 0.0254 gives 96.012 dpi.
            return Make(Big32(body) * kMetresPerInch, Big32(body + 4) * kMetresPerInch);
        }
        at += 12 + size_t(length);
    }
    return std::nullopt;
}

std::optional<Resolution> Jpeg(const unsigned char* data, size_t size) {
    for (size_t at = 2; at + 4 <= size;) {
        if (data[at] != 0xFF)
            break;
        const unsigned char marker = data[at + 1];
        // A marker may be preceded by fill bytes of 0xFF, so step one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone: reading a length after them would misplace everything that
        // follows.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const uint16_t length = Big16(data + at + 2);
        // The length counts its own two bytes but not the marker. The 14 covers length (2),
        // identifier (5), version (2), unit (1) and densities (4), so the reads up to body + 11
        // stay inside the segment.
        if (marker == 0xE0 && length >= 14 && at + 2 + length <= size && !memcmp(data + at + 4, "JFIF\0", 5)) {
            const unsigned char* body = data + at + 4;
            const double x = Big16(body + 8), y = Big16(body + 10);
            if (body[7] == 1)
                return Make(x, y);
            if (body[7] == 2)
                return Make(x * kCentimetresPerInch, y * kCentimetresPerInch);
            return std::nullopt;
        }
        at += 2 + size_t(length);
    }
    return std::nullopt;
}

std::optional<Resolution> Bmp(const unsigned char* data, size_t size) {
    // BITMAPINFOHEADER and later: pixels per metre at 38 and 42.
    if (size < 46 || Little32(data + 14) < 40)
        return std::nullopt;
    // Read as signed, so a negative density is rejected by Make instead of becoming a huge one.
    const auto x = static_cast<int32_t>(Little32(data + 38));
    const auto y = static_cast<int32_t>(Little32(data + 42));
    return Make(x * kMetresPerInch, y * kMetresPerInch);
}

std::optional<Resolution> Tiff(const unsigned char* data, size_t size, int frame) {
    const bool little = data[0] == 'I';
    const auto u16 = [&](size_t at) { return little ? uint16_t(data[at] | data[at + 1] << 8) : Big16(data + at); };
    const auto u32 = [&](size_t at) { return little ? Little32(data + at) : Big32(data + at); };
    size_t ifd = u32(4);
    std::set<size_t> seen;
    // Each step skips one directory: a 2-byte entry count, 12 bytes per entry, then the offset of
    // the next. An offset met twice means the chain loops, and the search ends.
    for (int i = 0; i < frame; ++i) {
        if (ifd + 2 > size || !seen.insert(ifd).second)
            return std::nullopt;
        const size_t next = ifd + 2 + size_t(u16(ifd)) * 12;
        if (next + 4 > size)
            return std::nullopt;
        ifd = u32(next);
    }
    if (ifd == 0 || ifd + 2 > size)
        return std::nullopt;
    // The entry holds the offset of a numerator and a denominator: 720000 / 10000 gives 72. A
    // value out of bounds or over zero becomes 0, which Make turns into none.
    const auto rational = [&](size_t entry) -> double {
        const size_t at = u32(entry + 8);
        if (at + 8 > size || u32(at + 4) == 0)
            return 0;
        return double(u32(at)) / u32(at + 4);
    };
    double x = 0, y = 0;
    int unit = 2;  // inches unless the file says otherwise
    const uint16_t count = u16(ifd);
    for (uint16_t e = 0; e < count; ++e) {
        const size_t entry = ifd + 2 + size_t(e) * 12;
        if (entry + 12 > size)
            break;
        switch (u16(entry)) {
        case 282:
            x = rational(entry);
            break;
        case 283:
            y = rational(entry);
            break;
        case 296:
            // A 16-bit value fills the first two bytes of the value field in either byte order.
            unit = u16(entry + 8);
            break;
        default:
            break;
        }
    }
    if (unit == 3)
        return Make(x * kCentimetresPerInch, y * kCentimetresPerInch);
    return unit == 2 ? Make(x, y) : std::nullopt;
}

}  // namespace

std::optional<Resolution> StatedResolution(const unsigned char* data, size_t size, int frame) {
    if (size >= 8 && !memcmp(data, "\x89PNG\r\n\x1a\n", 8))
        return Png(data, size);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Jpeg(data, size);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return Bmp(data, size);
    if (size >= 8 && (!memcmp(data, "II*\0", 4) || !memcmp(data, "MM\0*", 4)))
        return Tiff(data, size, frame);
    return std::nullopt;
}

}  // namespace Zarvel::PDF::Core::Mu
