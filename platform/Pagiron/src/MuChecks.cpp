#include "MuChecks.h"

#include <Pagiron/ImageLimits.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace Zarvel::PDF::Core::Mu {
namespace {

// Objects one page may draw, each counted once; a page beyond is too complex to be drawn.
constexpr size_t kMaxPageObjects = 200'000;
// Samples of one sampled function: MuPDF keeps them as floats, 64 MiB.
constexpr uint64_t kMaxSamples = uint64_t(1) << 24;
// A table short of its data by this much is padded by MuPDF; beyond, the data must be there.
constexpr uint64_t kShortTableSlack = 64 * 1024;
// The pixels an image of a page may declare, as for an image file's page.
constexpr uint64_t kMaxImagePixels = static_cast<uint64_t>(ImageLimits{}.pixelsPerPage);
// How far into a JPX file its codestream is looked for.
constexpr size_t kMaxJpxHeader = 16 * 1024 * 1024;
// How many JBIG2 segments are read for the page information.
constexpr int kMaxJbig2Segments = 64;

// Keys that lead away from what the page draws: up the page tree, to other pages, to actions.
bool LeadsAway(pdf_obj* key) {
    static pdf_obj* const skipped[] = {PDF_NAME(Parent), PDF_NAME(P),     PDF_NAME(Dest), PDF_NAME(A),
                                       PDF_NAME(AA),     PDF_NAME(Popup), PDF_NAME(IRT),  PDF_NAME(B),
                                       PDF_NAME(Next)};
    // A dictionary's keys are names, and a name MuPDF knows is always its one constant.
    return std::find(std::begin(skipped), std::end(skipped), key) != std::end(skipped);
}

// Reads up to `wanted` bytes of the stream, decoded; how many there were.
uint64_t DecodedBytes(fz_context* ctx, pdf_obj* stream, uint64_t wanted) {
    fz_stream* in = pdf_open_stream(ctx, stream);
    uint64_t got = 0;
    fz_try(ctx) {
        while (got < wanted) {
            const size_t skipped = fz_skip(ctx, in, static_cast<size_t>(std::min<uint64_t>(wanted - got, 1 << 20)));
            if (skipped == 0)
                break;
            got += skipped;
        }
    }
    fz_always(ctx) fz_drop_stream(ctx, in);
    fz_catch(ctx) fz_rethrow(ctx);
    return got;
}

const char* CheckSampledFunction(fz_context* ctx, pdf_obj* function) {
    const int inputs = pdf_array_len(ctx, pdf_dict_get(ctx, function, PDF_NAME(Domain))) / 2;
    const int outputs = pdf_array_len(ctx, pdf_dict_get(ctx, function, PDF_NAME(Range))) / 2;
    pdf_obj* size = pdf_dict_get(ctx, function, PDF_NAME(Size));
    const int bits = pdf_dict_get_int(ctx, function, PDF_NAME(BitsPerSample));
    if (inputs < 1 || outputs < 1 || pdf_array_len(ctx, size) < inputs || bits < 1 || bits > 32)
        return "a sampled function declares no table it could hold";
    uint64_t samples = static_cast<uint64_t>(outputs);
    for (int i = 0; i < inputs && samples <= kMaxSamples; ++i) {
        const int64_t side = pdf_array_get_int(ctx, size, i);
        if (side < 1)
            return "a sampled function declares a table side of no samples";
        samples *= static_cast<uint64_t>(std::min<int64_t>(side, int64_t(kMaxSamples) + 1));
    }
    if (samples > kMaxSamples)
        return "a sampled function declares more samples than may be read";
    const uint64_t bytes = (samples * static_cast<uint64_t>(bits) + 7) / 8;
    if (bytes > kShortTableSlack && pdf_is_stream(ctx, function) && DecodedBytes(ctx, function, bytes) < bytes)
        return "a sampled function declares more samples than its data holds";
    return nullptr;
}

const char* CheckStitchingFunction(fz_context* ctx, pdf_obj* function) {
    const int k = pdf_array_len(ctx, pdf_dict_get(ctx, function, PDF_NAME(Functions)));
    if (k < 1 || pdf_array_len(ctx, pdf_dict_get(ctx, function, PDF_NAME(Bounds))) != k - 1 ||
        pdf_array_len(ctx, pdf_dict_get(ctx, function, PDF_NAME(Encode))) < 2 * k)
        return "a stitching function's bounds and encodings do not match its functions";
    return nullptr;
}

uint32_t BigEndian(const unsigned char* p, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | p[i];
    return value;
}

// The size a JPX codestream declares in its SIZ marker, found in a JP2 file's codestream box
// or at the start of a bare codestream. False when there is none to read.
bool JpxSize(fz_context* ctx, fz_stream* in, uint64_t* width, uint64_t* height) {
    unsigned char head[16];
    size_t read = 0;
    for (;;) {
        if (fz_read(ctx, in, head, 2) != 2)
            return false;
        if (head[0] == 0xFF && head[1] == 0x4F)  // SOC: the codestream starts here
            break;
        // A box: length, type, and an extended length when the length is 1.
        if (fz_read(ctx, in, head + 2, 6) != 6)
            return false;
        uint64_t length = BigEndian(head, 4);
        size_t header = 8;
        if (length == 1) {
            if (fz_read(ctx, in, head + 8, 8) != 8)
                return false;
            length = uint64_t(BigEndian(head + 8, 4)) << 32 | BigEndian(head + 12, 4);
            header = 16;
        }
        read += header;
        if (!memcmp(head + 4, "jp2c", 4))
            continue;  // its contents are the codestream
        if (length < header || length - header > kMaxJpxHeader - std::min(read, kMaxJpxHeader))
            return false;
        if (fz_skip(ctx, in, length - header) != length - header)
            return false;
        read += length - header;
    }
    // SIZ: marker, length, capabilities, then Xsiz, Ysiz, XOsiz, YOsiz.
    unsigned char siz[22];
    if (fz_read(ctx, in, siz, sizeof siz) != sizeof siz || siz[0] != 0xFF || siz[1] != 0x51)
        return false;
    const uint32_t x = BigEndian(siz + 6, 4), y = BigEndian(siz + 10, 4);
    const uint32_t x0 = BigEndian(siz + 14, 4), y0 = BigEndian(siz + 18, 4);
    *width = x > x0 ? x - x0 : 0;
    *height = y > y0 ? y - y0 : 0;
    return true;
}

// The page size of an embedded JBIG2 stream's page information segment. False when there is
// none among its first segments.
bool Jbig2Size(fz_context* ctx, fz_stream* in, uint64_t* width, uint64_t* height) {
    for (int segment = 0; segment < kMaxJbig2Segments; ++segment) {
        unsigned char head[5];
        if (fz_read(ctx, in, head, 5) != 5)
            return false;
        const uint32_t number = BigEndian(head, 4);
        const int type = head[4] & 0x3F;
        const bool longPage = (head[4] & 0x40) != 0;
        unsigned char referred[4];
        if (fz_read(ctx, in, referred, 1) != 1)
            return false;
        uint64_t count = referred[0] >> 5;
        size_t retention = 0;
        if (count == 7) {  // the long form: the count in 29 bits, then a bit per segment
            if (fz_read(ctx, in, referred + 1, 3) != 3)
                return false;
            count = BigEndian(referred, 4) & 0x1FFFFFFF;
            retention = static_cast<size_t>((count + 8) / 8);
        }
        const size_t numberBytes = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        const uint64_t skip = retention + count * numberBytes + (longPage ? 4 : 1);
        if (skip > (1u << 20) || fz_skip(ctx, in, static_cast<size_t>(skip)) != skip)
            return false;
        unsigned char length[4];
        if (fz_read(ctx, in, length, 4) != 4)
            return false;
        const uint32_t dataLength = BigEndian(length, 4);
        if (type == 48) {  // page information: width, height
            unsigned char size[8];
            if (fz_read(ctx, in, size, 8) != 8)
                return false;
            *width = BigEndian(size, 4);
            *height = BigEndian(size + 4, 4);
            if (*height == 0xFFFFFFFFu)  // striped, its height told at its end
                *height = 1;
            return true;
        }
        if (dataLength == 0xFFFFFFFFu || fz_skip(ctx, in, dataLength) != dataLength)
            return false;
    }
    return false;
}

bool TooManyPixels(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && (width > kMaxImagePixels || height > kMaxImagePixels / width);
}

// The image filter of a stream that has one filter only; null otherwise.
pdf_obj* OnlyFilter(fz_context* ctx, pdf_obj* image) {
    pdf_obj* filter = pdf_dict_get(ctx, image, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter))
        filter = pdf_array_len(ctx, filter) == 1 ? pdf_array_get(ctx, filter, 0) : nullptr;
    return pdf_is_name(ctx, filter) ? filter : nullptr;
}

const char* CheckImage(fz_context* ctx, pdf_obj* image) {
    const int64_t w = pdf_dict_get_int(ctx, image, PDF_NAME(Width));
    const int64_t h = pdf_dict_get_int(ctx, image, PDF_NAME(Height));
    if (w > 0 && h > 0 && TooManyPixels(uint64_t(w), uint64_t(h)))
        return "an image declares more pixels than may be decoded";
    pdf_obj* filter = OnlyFilter(ctx, image);
    const bool jpx = pdf_name_eq(ctx, filter, PDF_NAME(JPXDecode));
    const bool jbig2 = pdf_name_eq(ctx, filter, PDF_NAME(JBIG2Decode));
    if (!pdf_is_stream(ctx, image) || (!jpx && !jbig2))
        return nullptr;
    // MuPDF decodes these at the size their own data declares, whatever the dictionary says.
    uint64_t width = 0, height = 0;
    bool found = false;
    fz_stream* in = pdf_open_raw_stream(ctx, image);
    fz_try(ctx) found = jpx ? JpxSize(ctx, in, &width, &height) : Jbig2Size(ctx, in, &width, &height);
    fz_always(ctx) fz_drop_stream(ctx, in);
    fz_catch(ctx) found = false;
    return found && TooManyPixels(width, height) ? "an image's own data declares more pixels than may be decoded"
                                                 : nullptr;
}

const char* CheckObject(fz_context* ctx, pdf_obj* dict) {
    pdf_obj* type = pdf_dict_get(ctx, dict, PDF_NAME(FunctionType));
    if (pdf_is_int(ctx, type)) {
        const int kind = pdf_to_int(ctx, type);
        return kind == 0 ? CheckSampledFunction(ctx, dict) : kind == 3 ? CheckStitchingFunction(ctx, dict) : nullptr;
    }
    // MuPDF reads a function whose /FunctionType is missing or no number as type 0: a
    // dictionary with a sampled function's table sizes (an array /Size, which nothing else has)
    // is checked as one, whatever else it lacks. Without /Range it would read samples it never
    // allocated.
    if (pdf_is_array(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Size))))
        return CheckSampledFunction(ctx, dict);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Image)))
        return CheckImage(ctx, dict);
    return nullptr;
}

bool IsOtherPage(fz_context* ctx, pdf_obj* dict) {
    pdf_obj* type = pdf_dict_get(ctx, dict, PDF_NAME(Type));
    return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages));
}

}  // namespace

const char* HostileObject(fz_context* ctx, pdf_obj* page) {
    std::vector<pdf_obj*> pending;
    std::unordered_set<int> seen;
    size_t visited = 0;
    const char* found = nullptr;
    fz_var(found);
    fz_try(ctx) {
        auto push = [&](pdf_obj* obj) {
            if (!pdf_is_dict(ctx, obj) && !pdf_is_array(ctx, obj))
                return;
            if (pdf_is_indirect(ctx, obj) && !seen.insert(pdf_to_num(ctx, obj)).second)
                return;
            if (++visited > kMaxPageObjects)
                found = "the page draws more objects than may be drawn";
            else
                pending.push_back(obj);
        };
        push(page);
        while (!pending.empty() && !found) {
            pdf_obj* held = pending.back();
            pending.pop_back();
            // Resolved once: MuPDF looks a reference up again on every read through it, and a
            // font's widths are an array of hundreds read through one.
            pdf_obj* obj = pdf_resolve_indirect_chain(ctx, held);
            if (pdf_is_array(ctx, obj)) {
                for (int i = 0, n = pdf_array_len(ctx, obj); i < n && !found; ++i)
                    push(pdf_array_get(ctx, obj, i));
                continue;
            }
            if (held != page && IsOtherPage(ctx, obj))
                continue;
            // Held as found: a stream is known by its reference.
            if ((found = CheckObject(ctx, held)))
                break;
            for (int i = 0, n = pdf_dict_len(ctx, obj); i < n && !found; ++i) {
                pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
                pdf_obj* value = pdf_dict_get_val(ctx, obj, i);
                const bool undrawn = obj == page && pdf_name_eq(ctx, key, PDF_NAME(Annots)) &&
                                     pdf_array_len(ctx, value) > kMaxDrawnAnnotations;
                if (!undrawn && !LeadsAway(key))
                    push(value);
            }
        }
    }
    fz_catch(ctx) found = nullptr;
    return found;
}

size_t WriteStackBytes(fz_context* ctx, pdf_document* doc) {
    // A level of the marking takes two of MuPDF's frames, well under this.
    constexpr size_t kPerObject = 512;
    int objects = 0;
    fz_try(ctx) objects = pdf_xref_len(ctx, doc);
    fz_catch(ctx) objects = 0;
    return static_cast<size_t>(std::max(objects, 0)) * kPerObject;
}

}  // namespace Zarvel::PDF::Core::Mu
