/*
 * Writes PDFs, images and other small files for tests and reads parts of them back for checking.
 * Documents come about in two ways: through MuPDF calls, with a context made and dropped per
 * operation, or as plain text that RawPdf numbers and indexes. Several writers first save a simple
 * numbered document, then reopen it with WithPdf, change its objects and save it over the same
 * path. Errors thrown by MuPDF end in the nearest fz_catch and reach the caller as false or an
 * empty result.
 */
#include "TestSupport/PdfFixtures.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QImage>

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace Zarvel::Test::Fixtures {
namespace {

// One page as Write draws it. Callers fill the members by position, so their order matters; those
// left out keep the defaults, which mean no crop, no rotation and no colour code.
struct Page {
    double width, height;
    double cropLeft = -1, cropBottom = 0, cropRight = 0, cropTop = 0;  // no crop box when cropLeft < 0
    int rotate = 0;
    int number = -1;  // drawn as its colour code when not negative
};

// What Write adds beyond the pages. The utf16Keys name those info entries to be stored as UTF-16,
// and a claimedCount of 0 or more replaces the true page count; the default -1 leaves it alone.
struct Output {
    std::vector<std::string> utf16Keys;
    std::map<std::string, std::string> info;
    int encrypt = PDF_ENCRYPT_NONE;
    std::string user, owner;
    unsigned permissions = 0;
    int claimedCount = -1;
};

// Info entries as stored bytes, made before any MuPDF call so no C++ object lives in a fz_try.
std::vector<std::pair<std::string, std::string>> EncodeInfo(const Output& out) {
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [key, value] : out.info) {
        bool utf16 = false;
        for (const auto& k : out.utf16Keys)
            utf16 = utf16 || k == key;
        std::string bytes = value;
        if (utf16) {
            // Going through UTF-16 gives characters beyond the basic plane their two code units.
            // The bytes FE FF in front mark the string as big-endian UTF-16, so "é" is stored as
            // FE FF 00 E9.
            const std::u16string wide = QString::fromStdString(value).toStdU16String();
            bytes = "\xFE\xFF";
            for (char16_t c : wide) {
                bytes += static_cast<char>(c >> 8);
                bytes += static_cast<char>(c & 0xFF);
            }
        }
        encoded.emplace_back(key, bytes);
    }
    return encoded;
}

void PutInfo(fz_context* ctx, pdf_document* doc, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Without entries the document gets no Info dictionary at all.
    if (entries.empty())
        return;
    pdf_obj* info = pdf_dict_put_dict(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), 8);
    // The size is passed along because UTF-16 bytes contain zeros, at which a C string would end.
    // The dictionary takes over the new string's reference.
    for (const auto& entry : entries)
        pdf_dict_puts_drop(ctx, info, entry.first.c_str(), pdf_new_string(ctx, entry.second.data(), entry.second.size()));
}

// Reserved bits 7, 8 and 13 to 32 are set, as the format asks.
int PermissionValue(unsigned permissions) { return static_cast<int>(permissions | 0xFFFFF0C0u); }

// Builds the document page by page, applies the extras in out and saves it. The success flag is
// set only after the save has returned, so an error at whatever step yields false.
bool Write(const std::string& path, const std::vector<Page>& pages, const Output& out) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    const auto info = EncodeInfo(out);
    pdf_document* doc = nullptr;
    bool ok = false;
    // fz_try rests on setjmp, and a thrown error jumps back. Variables changed inside the block
    // and read after it must be marked, or their values after the jump are undefined.
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (const Page& p : pages) {
            // The red mark goes in the top left corner of the visible area, which is the crop box
            // when there is one. PDF's y axis points up, so the square starts kMarkSize below the
            // top.
            const double top = p.cropLeft >= 0 ? p.cropTop : p.height;
            const double left = p.cropLeft >= 0 ? p.cropLeft : 0;
            fz_buffer* contents = fz_new_buffer(ctx, 64);
            fz_append_printf(ctx, contents, "1 0 0 rg %g %g %g %g re f\n", left, top - kMarkSize, kMarkSize, kMarkSize);
            if (p.number >= 0) {
                // The colour code fills the middle half of the page in both directions. That
                // covers the centre, the one spot ReadPageNumber looks at.
                const unsigned rgb = PageNumberRgb(p.number);
                fz_append_printf(ctx, contents, "%g %g %g rg %g %g %g %g re f\n", ((rgb >> 16) & 0xFF) / 255.0,
                                 ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, p.width / 4, p.height / 4,
                                 p.width / 2, p.height / 2);
            }
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, p.width, p.height), p.rotate, resources, contents);
            if (p.cropLeft >= 0)
                pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), fz_make_rect(p.cropLeft, p.cropBottom, p.cropRight, p.cropTop));
            // Position -1 appends, so pages keep the order of the list. The document holds its own
            // references afterwards, and the three local ones can be dropped.
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, contents);
        }
        PutInfo(ctx, doc, info);
        // This has to follow the insertions, which keep the count up to date themselves and would
        // overwrite a false one.
        if (out.claimedCount >= 0)
            pdf_dict_put_int(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"), PDF_NAME(Count), out.claimedCount);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        opts.do_garbage = 1;
        opts.do_encrypt = out.encrypt;
        if (out.encrypt != PDF_ENCRYPT_NONE) {
            // The option fields are fixed arrays, and snprintf cuts a longer password to fit and
            // ends it with a zero.
            std::snprintf(opts.upwd_utf8, sizeof opts.upwd_utf8, "%s", out.user.c_str());
            std::snprintf(opts.opwd_utf8, sizeof opts.opwd_utf8, "%s", out.owner.c_str());
            // Permissions of 4, for example, become 0xFFFFF0C4 with the reserved bits added, which
            // as a signed number is -3900.
            opts.permissions = PermissionValue(out.permissions);
        }
        pdf_save_document(ctx, doc, path.c_str(), &opts);
        ok = true;
    }
    // Runs after success and failure alike; doc is still null if creating it failed, and dropping
    // null does nothing.
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = false;
    fz_drop_context(ctx);
    return ok;
}

std::vector<Page> Numbered(int count) {
    std::vector<Page> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back({NumberedPageWidth(i), kPageHeight});
    return pages;
}

void PutU32(std::string& s, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(big ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
}

void PutU16(std::string& s, uint16_t v) {
    // Low byte first only, which suits the TIFF writer, its one user.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void PngChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, whereas the checksum covers type and data. IEND, with no
    // data, has length 0 but still a checksum over its four letters.
    PutU32(out, static_cast<uint32_t>(data.size()), true);
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))), true);
}

}  // namespace

bool WriteNumberedPdf(const std::string& path, int pages) { return Write(path, Numbered(pages), {}); }

bool WriteLyingCountPdf(const std::string& path, int pages, int claimed) {
    Output out;
    // A negative claim means no override here, so the true count would stay.
    out.claimedCount = claimed;
    return Write(path, Numbered(pages), out);
}

bool WriteNumberCodedPdf(const std::string& path, const std::vector<PageSpec>& specs) {
    std::vector<Page> pages;
    for (size_t i = 0; i < specs.size(); ++i) {
        Page page{specs[i].width, specs[i].height};
        page.rotate = specs[i].rotate;
        // Page i is painted in the colour of number i, counted from 0, which lets ReadPageNumber
        // recognise it after rendering.
        page.number = static_cast<int>(i);
        pages.push_back(page);
    }
    return Write(path, pages, {});
}

int ReadPageNumber(const QImage& image) {
    if (image.isNull())
        return -1;
    // One pixel in the middle is enough, as the colour code surrounds it even on a page turned by
    // a multiple of 90 degrees.
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    // Only the numbers 0 to 15 are tried, and the first match wins. A channel may be off by 12,
    // which leaves room for small rendering differences; a null image or an unknown colour gives
    // -1.
    for (int n = 0; n < 16; ++n) {
        const unsigned rgb = PageNumberRgb(n);
        if (std::abs(qRed(centre) - static_cast<int>((rgb >> 16) & 0xFF)) <= 12 &&
            std::abs(qGreen(centre) - static_cast<int>((rgb >> 8) & 0xFF)) <= 12 &&
            std::abs(qBlue(centre) - static_cast<int>(rgb & 0xFF)) <= 12)
            return n;
    }
    return -1;
}

bool WriteRotatedPdf(const std::string& path) {
    // A 400 × 600 page, cropped to left 50, bottom 100, right 350 and top 500, and turned by 90
    // degrees. Cropped and turned, it shows 400 wide and 300 high.
    Page page{400, 600, 50, 100, 350, 500, 90};
    return Write(path, {page}, {});
}

bool WriteEncryptedPdf(const std::string& path, int pages, const std::string& userPassword,
                       const std::string& ownerPassword, unsigned permissions, Cipher cipher) {
    Output out;
    // RC4 with 40 bits is chosen only by its own value; the other ciphers select 128-bit AES.
    out.encrypt = cipher == Cipher::Rc4_40 ? PDF_ENCRYPT_RC4_40 : PDF_ENCRYPT_AES_128;
    out.user = userPassword;
    out.owner = ownerPassword;
    out.permissions = permissions;
    return Write(path, Numbered(pages), out);
}

bool WriteMetadataPdf(const std::string& path, const std::map<std::string, std::string>& info,
                      const std::vector<std::string>& utf16Keys) {
    Output out;
    out.info = info;
    // Keys listed here that have no entry in info have no effect, since the encoder walks the
    // entries and not this list.
    out.utf16Keys = utf16Keys;
    return Write(path, Numbered(1), out);
}

bool WritePng(const std::string& path, int width, int height) {
    // PNG data starts a row with a filter byte and then has three bytes per pixel, so a 2 × 2
    // image comes to 14 bytes before packing.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            // Red grows to the right and green downwards: at width 4 the red values are 0, 63, 127
            // and 191. Both width and height can divide here, since a size of 0 does not reach
            // this line.
            raw += static_cast<char>(x * 255 / width);
            raw += static_cast<char>(y * 255 / height);
            raw += static_cast<char>(128);
        }
    }
    // size goes in as the room available and comes back as the packed length, which the resize
    // below applies.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutU32(header, static_cast<uint32_t>(width), true);
    PutU32(header, static_cast<uint32_t>(height), true);
    // The length 5 is given because three of these bytes are zero. They stand for bit depth 8,
    // colour type 2 (RGB), and the default compression, filter and interlace methods.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return WriteBytes(path, png);
}

bool WriteJpeg(const std::string& path, int width, int height) {
    // The image is one flat colour. JPEG is lossy, so a test should compare decoded pixels with
    // some tolerance.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image.save(QString::fromStdString(path), "JPG");
}

bool WriteTiff(const std::string& path, int width, int height, int frames, bool sharedStrip) {
    // Little-endian, one uncompressed 8-bit grey strip per frame.
    std::string tiff = "II*";
    // The zero is added by itself, as a C string literal would end before it. With the offset 8
    // that follows, the header is 8 bytes long and the first directory starts right behind it.
    tiff += '\0';
    PutU32(tiff, 8, false);
    uint32_t firstStrip = 0;
    for (int f = 0; f < frames; ++f) {
        const uint32_t ifdAt = static_cast<uint32_t>(tiff.size());
        const uint16_t entries = 8;
        // A directory is a 2-byte count, 8 entries of 12 bytes and a 4-byte link, 102 bytes in
        // all. For a 4 × 2 image the first runs from 8 to 110, its 8 pixels follow, and the second
        // directory starts at 118.
        const uint32_t ifdEnd = ifdAt + 2 + entries * 12 + 4;
        // The first frame has to write its strip even when sharing is asked for, as the later ones
        // point back to it.
        const bool shared = sharedStrip && f > 0;
        const uint32_t dataAt = shared ? firstStrip : ifdEnd;
        if (f == 0)
            firstStrip = dataAt;
        const uint32_t bytes = static_cast<uint32_t>(width * height);
        // A sharing frame has no pixels behind its directory, so the next one starts at once: at
        // 220 after a directory at 118. The last frame's link is 0, which ends the list.
        const uint32_t next = f + 1 < frames ? (shared ? ifdEnd : dataAt + bytes) : 0;
        PutU16(tiff, entries);
        // One directory entry holding a single value. Type 3 is a 16-bit number that occupies the
        // first half of the 4-byte value field, so two zero bytes fill it up and the entry stays
        // 12 bytes long.
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
            PutU16(tiff, tag);
            PutU16(tiff, type);
            PutU32(tiff, 1, false);
            if (type == 3) {
                PutU16(tiff, static_cast<uint16_t>(value));
                PutU16(tiff, 0);
            } else {
                PutU32(tiff, value, false);
            }
        };
        // TIFF wants tags in ascending order, and their number must match the entries constant,
        // from which the offsets are worked out. The tags give width, height, 8 bits, no
        // compression, black as zero, strip offset, rows per strip and strip length.
        entry(256, 4, static_cast<uint32_t>(width));
        entry(257, 4, static_cast<uint32_t>(height));
        entry(258, 3, 8);
        entry(259, 3, 1);
        entry(262, 3, 1);
        entry(273, 4, dataAt);
        entry(278, 4, static_cast<uint32_t>(height));
        entry(279, 4, bytes);
        PutU32(tiff, next, false);
        // Frames differ by a shift of 60 grey levels: frame 0 starts at 0 and frame 1 at 60. A
        // sharing frame writes nothing here, in line with the link computed above.
        for (uint32_t i = 0; i < bytes && !shared; ++i)
            tiff += static_cast<char>((i + static_cast<uint32_t>(f) * 60) & 0xFF);
    }
    return WriteBytes(path, tiff);
}

// Opens the file in a context of its own and passes both to use. If opening fails, use is not
// called; an error MuPDF throws within use also gives false. Objects obtained inside must not be
// kept, as document and context are gone on return.
bool WithPdf(const std::string& path, const std::function<void(fz_context*, pdf_document*)>& use) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    pdf_document* doc = nullptr;
    bool ok = false;
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        use(ctx, doc);
        ok = true;
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = false;
    fz_drop_context(ctx);
    return ok;
}

// Writes numbered pages, then reopens the file, lets `add` change page 0 and saves it again.
static bool EditNumberedPdf(const std::string& path, int pages, void (*add)(fz_context*, pdf_document*, pdf_obj* page)) {
    // The second step runs only if the first wrote its file, so a failure cannot lead to editing
    // an older file at that path.
    return WriteNumberedPdf(path, pages) && WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        add(ctx, doc, pdf_lookup_page_obj(ctx, doc, 0));
        pdf_write_options opts = pdf_default_write_options;
        // Level 1 leaves objects that nothing refers to any more out of the saved file.
        opts.do_garbage = 1;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    });
}

bool WriteNestedPdf(const std::string& path, int pages, int perNode) {
    return WriteNumberedPdf(path, pages) && WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        // The old array needs a reference of its own, because replacing /Kids on the next line
        // releases the root's, and the leaves are still read from it below.
        pdf_obj* leaves = pdf_keep_obj(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids)));
        pdf_obj* nodes = pdf_dict_put_array(ctx, root, PDF_NAME(Kids), 8);
        const int n = pdf_array_len(ctx, leaves);
        // Leaves are grouped in order: 5 pages with 2 per node give nodes of 2, 2 and 1. perNode
        // must be at least 1, or the loop would not advance.
        for (int first = 0; first < n; first += perNode) {
            pdf_obj* node = pdf_add_new_dict(ctx, doc, 4);
            pdf_obj* kids = pdf_dict_put_array(ctx, node, PDF_NAME(Kids), perNode);
            int count = 0;
            for (int i = first; i < n && i < first + perNode; ++i, ++count) {
                pdf_obj* leaf = pdf_array_get(ctx, leaves, i);
                // The tree is linked both ways, so the leaf's parent must change along with the
                // node's list of kids. The root's total stays correct because no page is added or
                // lost.
                pdf_dict_put(ctx, leaf, PDF_NAME(Parent), node);
                pdf_array_push(ctx, kids, leaf);
            }
            pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
            pdf_dict_put(ctx, node, PDF_NAME(Parent), root);
            pdf_array_push(ctx, nodes, node);
            // The array holds a reference by now, so the local one can go.
            pdf_drop_obj(ctx, node);
        }
        pdf_drop_obj(ctx, leaves);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_garbage = 1;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    });
}

bool WriteMiscountedNestedPdf(const std::string& path, int pages, int perNode, int node, int claimed) {
    return WriteNestedPdf(path, pages, perNode) && WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        pdf_obj* inner = pdf_array_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids)), node);
        // The true count is read before it is overwritten. Root and node are then made to agree
        // with each other but not with the leaves: with 10 pages, a node holding 3 that claims 5
        // makes the root say 12.
        const int held = pdf_dict_get_int(ctx, inner, PDF_NAME(Count));
        pdf_dict_put_int(ctx, inner, PDF_NAME(Count), claimed);
        pdf_dict_put_int(ctx, root, PDF_NAME(Count), pages - held + claimed);
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    });
}

bool WriteLinkedPdf(const std::string& path) {
    return EditNumberedPdf(path, 3, [](fz_context* ctx, pdf_document* doc, pdf_obj* page) {
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 4);
        // Adds a 40-point-wide annotation whose left edge is at x. The result is returned so that
        // callers can add what their subtype needs.
        auto annot = [&](pdf_obj* subtype, float x) {
            pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put(ctx, a, PDF_NAME(Subtype), subtype);
            pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), fz_make_rect(x, 100, x + 40, 140));
            pdf_dict_put(ctx, a, PDF_NAME(P), page);
            pdf_array_push(ctx, annots, a);
            return a;
        };
        // The page gets five annotations: a link with a direct destination to page index 2, one
        // with a GoTo action to index 1, one with a URI action, and a text note with its popup.
        // DescribeAnnotations reports them as "0 Link -> 2", "0 Link -> 1", "0 Link uri", "0 Text"
        // and "0 Popup".
        pdf_obj* direct = annot(PDF_NAME(Link), 10);
        pdf_obj* dest = pdf_dict_put_array(ctx, direct, PDF_NAME(Dest), 2);
        pdf_array_push(ctx, dest, pdf_lookup_page_obj(ctx, doc, 2));
        pdf_array_push(ctx, dest, PDF_NAME(Fit));
        pdf_obj* action = pdf_dict_put_dict(ctx, annot(PDF_NAME(Link), 60), PDF_NAME(A), 2);
        pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(GoTo));
        pdf_obj* goTo = pdf_dict_put_array(ctx, action, PDF_NAME(D), 2);
        pdf_array_push(ctx, goTo, pdf_lookup_page_obj(ctx, doc, 1));
        pdf_array_push(ctx, goTo, PDF_NAME(Fit));
        pdf_obj* uri = pdf_dict_put_dict(ctx, annot(PDF_NAME(Link), 110), PDF_NAME(A), 2);
        pdf_dict_put(ctx, uri, PDF_NAME(S), PDF_NAME(URI));
        pdf_dict_put_string(ctx, uri, PDF_NAME(URI), "https://example.org/", 20);
        pdf_obj* note = annot(PDF_NAME(Text), 160);
        pdf_dict_put_text_string(ctx, note, PDF_NAME(Contents), "A note");
        pdf_obj* popup = annot(PDF_NAME(Popup), 200);
        // Note and popup refer to each other, so code that copies or removes one of them meets a
        // cycle.
        pdf_dict_put(ctx, popup, PDF_NAME(Parent), note);
        pdf_dict_put(ctx, note, PDF_NAME(Popup), popup);
    });
}

bool WriteRgbGroupPdf(const std::string& path) {
    return EditNumberedPdf(path, 1, [](fz_context* ctx, pdf_document*, pdf_obj* page) {
        // Declares the page itself a transparency group that blends in DeviceRGB.
        pdf_obj* group = pdf_dict_put_dict(ctx, page, PDF_NAME(Group), 2);
        pdf_dict_put(ctx, group, PDF_NAME(S), PDF_NAME(Transparency));
        pdf_dict_put(ctx, group, PDF_NAME(CS), PDF_NAME(DeviceRGB));
    });
}

// An annotation of that subtype over rect, its appearance the drawing given, on page.
static pdf_obj* AddDrawnAnnotation(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* subtype, fz_rect rect,
                                   const char* drawing) {
    // An existing list is extended, so several calls on one page add up.
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    if (!annots)
        annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 2);
    pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
    pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, a, PDF_NAME(Subtype), subtype);
    pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), rect);
    pdf_dict_put(ctx, a, PDF_NAME(P), page);
    fz_buffer* content = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(drawing), std::strlen(drawing));
    // The appearance has its own origin: a rectangle from (150, 20) to (250, 120) gives a box from
    // (0, 0) to (100, 100), and the drawing must use those coordinates.
    const fz_rect box = fz_make_rect(0, 0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    pdf_obj* appearance = pdf_new_xobject(ctx, doc, box, fz_identity, nullptr, content);
    pdf_dict_put_drop(ctx, pdf_dict_put_dict(ctx, a, PDF_NAME(AP), 1), PDF_NAME(N), appearance);
    fz_drop_buffer(ctx, content);
    // The array takes over the reference. The returned pointer is borrowed and must not be dropped
    // by the caller.
    pdf_array_push_drop(ctx, annots, a);
    return a;
}

// A link at (150, 20) on page to the named destination name, drawn as a blue square.
static void AddNamedLink(fz_context* ctx, pdf_document* doc, pdf_obj* page, const char* name) {
    pdf_obj* link = AddDrawnAnnotation(ctx, doc, page, PDF_NAME(Link), fz_make_rect(150, 20, 250, 120),
                                       "0 0 1 rg 0 0 100 100 re f");
    // The link stores only a name. It leads somewhere once AddDestination has registered the same
    // bytes in the catalog.
    pdf_dict_put_string(ctx, link, PDF_NAME(Dest), name, std::strlen(name));
}

// The named destination name to the whole of page target.
static void AddDestination(fz_context* ctx, pdf_document* doc, const char* name, pdf_obj* target) {
    // Creates new /Names and /Dests dictionaries in the catalog. They replace whatever was there,
    // so a document ends up with one destination, and a second call would discard the first.
    pdf_obj* names = pdf_dict_put_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Names), 1);
    pdf_obj* dests = pdf_dict_put_array(ctx, pdf_dict_put_dict(ctx, names, PDF_NAME(Dests), 1), PDF_NAME(Names), 2);
    pdf_array_push_string(ctx, dests, name, std::strlen(name));
    pdf_obj* where = pdf_array_push_array(ctx, dests, 2);
    pdf_array_push(ctx, where, target);
    pdf_array_push(ctx, where, PDF_NAME(Fit));
}

static void AddGreenSquare(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    AddDrawnAnnotation(ctx, doc, page, PDF_NAME(Square), fz_make_rect(150, 200, 250, 300), "0 1 0 rg 0 0 100 100 re f");
}

static void SaveEdited(fz_context* ctx, pdf_document* doc, const std::string& path) {
    pdf_write_options opts = pdf_default_write_options;
    opts.do_garbage = 1;
    pdf_save_document(ctx, doc, path.c_str(), &opts);
}

bool WriteBlendedLinksPdf(const std::string& path) {
    return WriteNumberedPdf(path, 2) && WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        // Both pages link to this one name, so the destination is registered once, outside the
        // loop.
        AddDestination(ctx, doc, "second", pdf_lookup_page_obj(ctx, doc, 1));
        static const char kBlended[] = "q /Fvd gs 1 1 0 rg 20 20 100 100 re f Q\n";
        for (int i = 0; i < 2; ++i) {
            pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
            // The name Fvd must match the one used by gs in the drawing above, or the blend mode
            // would not apply. Each page has its own resources here, so the state is added to
            // both.
            pdf_obj* state = pdf_dict_puts_dict(ctx, pdf_dict_put_dict(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)),
                                                                          PDF_NAME(ExtGState), 1),
                                                "Fvd", 1);
            pdf_dict_put_name(ctx, state, PDF_NAME(BM), "Difference");
            // The page's contents become an array: the original stream first, then the blended
            // square, which is thus painted over what is already there. The size passed for the
            // square leaves out the literal's closing zero.
            pdf_obj* contents = pdf_new_array(ctx, doc, 2);
            pdf_array_push(ctx, contents, pdf_dict_get(ctx, page, PDF_NAME(Contents)));
            fz_buffer* blended = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(kBlended),
                                                                sizeof kBlended - 1);
            pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, blended, nullptr, 0));
            fz_drop_buffer(ctx, blended);
            // Storing the array under /Contents replaces the single stream, which lives on as the
            // array's first element.
            pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), contents);
            AddNamedLink(ctx, doc, page, "second");
        }
        // Only the first page is turned, and only the second gets the green square, so the two
        // differ in both respects.
        pdf_dict_put_int(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Rotate), 90);
        AddGreenSquare(ctx, doc, pdf_lookup_page_obj(ctx, doc, 1));
        SaveEdited(ctx, doc, path);
    });
}

bool AddLinkToFirstPage(const std::string& path, bool square) {
    return WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        // In a document with one page the last page is the first, so the link leads to its own
        // page. Names already in the catalog are replaced by the new entry.
        AddDestination(ctx, doc, "last", pdf_lookup_page_obj(ctx, doc, pdf_count_pages(ctx, doc) - 1));
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
        AddNamedLink(ctx, doc, page, "last");
        if (square)
            AddGreenSquare(ctx, doc, page);
        SaveEdited(ctx, doc, path);
    });
}

bool WriteScreenAndPrintPdf(const std::string& path) {
    return EditNumberedPdf(path, 1, [](fz_context* ctx, pdf_document* doc, pdf_obj* page) {
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 2);
        const float width = static_cast<float>(NumberedPageWidth(0));
        // The first square, at the left edge, has no flags: it shows on screen but does not print.
        // The second, at the right edge, has Print and NoView and so behaves the other way round.
        const struct {
            float x;
            int flags;
        } squares[] = {{0, 0}, {width - 100, 4 | 32}};  // 4 Print, 32 NoView
        for (const auto& square : squares) {
            const fz_rect rect = fz_make_rect(square.x, 0, square.x + 100, 100);
            pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put(ctx, a, PDF_NAME(Subtype), PDF_NAME(Square));
            pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), rect);
            pdf_dict_put_int(ctx, a, PDF_NAME(F), square.flags);
            // The buffer borrows the bytes instead of copying them, which works because a string
            // literal lives as long as the program. The 25 is the literal's length without its
            // closing zero.
            fz_buffer* drawing = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char*>("0 0 1 rg 0 0 100 100 re f"), 25);
            pdf_obj* appearance = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 100, 100), fz_identity, nullptr, drawing);
            pdf_dict_put_drop(ctx, pdf_dict_put_dict(ctx, a, PDF_NAME(AP), 1), PDF_NAME(N), appearance);
            fz_drop_buffer(ctx, drawing);
            pdf_array_push_drop(ctx, annots, a);
        }
    });
}

// Gives one line per annotation in page order: the page index, the subtype, and then either the
// target page or "uri". Pages without annotations add nothing. An error clears what was gathered,
// so an unreadable file looks like one with no annotations.
std::vector<std::string> DescribeAnnotations(const std::string& path) {
    std::vector<std::string> lines;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return lines;
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        for (int p = 0; p < pdf_count_pages(ctx, doc); ++p) {
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, p), PDF_NAME(Annots));
            for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
                pdf_obj* a = pdf_array_get(ctx, annots, i);
                char line[128];
                int n = std::snprintf(line, sizeof line, "%d %s", p, pdf_to_name(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype))));
                pdf_obj* dest = pdf_dict_get(ctx, a, PDF_NAME(Dest));
                pdf_obj* action = pdf_dict_get(ctx, a, PDF_NAME(A));
                // A direct destination takes precedence, and the GoTo action is consulted only
                // without one.
                if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                    dest = pdf_dict_get(ctx, action, PDF_NAME(D));
                // Only destinations written as arrays are resolved. A named one is a string, so
                // such a link is listed with its subtype alone.
                if (pdf_is_array(ctx, dest)) {
                    // The destination's first element is the page object. When it cannot be found
                    // among the document's pages the line ends in "?", which shows a link left
                    // dangling.
                    const int target = pdf_lookup_page_number(ctx, doc, pdf_array_get(ctx, dest, 0));
                    if (target >= 0)
                        std::snprintf(line + n, sizeof line - n, " -> %d", target);
                    else
                        std::snprintf(line + n, sizeof line - n, " -> ?");
                } else if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(URI))) {
                    std::snprintf(line + n, sizeof line - n, " uri");
                }
                lines.push_back(line);
            }
        }
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) lines.clear();
    fz_drop_context(ctx);
    return lines;
}

bool WriteBenchmarkPdf(const std::string& path, int pages) {
    // The font has to be installed at this path; otherwise loading it throws and the function
    // returns false.
    const char* fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    pdf_document* doc = nullptr;
    fz_font* font = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_image* image = nullptr;
    bool ok = false;
    fz_var(doc);
    fz_var(font);
    fz_var(pixmap);
    fz_var(image);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        font = fz_new_font_from_file(ctx, nullptr, fontFile, 0, 0);
        // Font and image are added once and shared by all pages, so the file does not grow by a
        // copy per page.
        pdf_obj* fontRef = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), 128, 128, nullptr, 0);
        unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
        // Three bytes per pixel, as the pixmap has no alpha. Red follows the column and green the
        // row, doubled to reach 254: pixel 130 is column 2 of row 1 and becomes 4, 2, 142.
        for (int i = 0; i < 128 * 128; ++i) {
            samples[3 * i] = static_cast<unsigned char>(i % 128 * 2);
            samples[3 * i + 1] = static_cast<unsigned char>(i / 128 * 2);
            samples[3 * i + 2] = static_cast<unsigned char>((i * 7) & 0xFF);
        }
        image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
        pdf_obj* imageRef = pdf_add_image(ctx, doc, image);
        for (int p = 0; p < pages; ++p) {
            pdf_obj* resources = pdf_new_dict(ctx, doc, 2);
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1), "F1", fontRef);
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "Im0", imageRef);
            fz_buffer* contents = fz_new_buffer(ctx, 4096);
            // TL sets a leading of 14, and the ' operator used below moves down by it before
            // showing a line. The 40 lines therefore run from y 726 to 180.
            fz_append_printf(ctx, contents, "BT /F1 11 Tf 14 TL 56 740 Td\n");
            for (int line = 0; line < 40; ++line)
                fz_append_printf(ctx, contents,
                                 "(Page %d line %d: the quick brown fox jumps over the lazy dog 0123456789.) '\n",
                                 p + 1, line + 1);
            fz_append_printf(ctx, contents, "ET\n");
            // Twelve filled and stroked quadrilaterals, 40 points apart. Their blue part also
            // depends on the page, so pages differ in more than the text.
            for (int shape = 0; shape < 12; ++shape)
                fz_append_printf(ctx, contents,
                                 "%g %g %g rg 0 0 0.6 RG 1.5 w %d %d m %d %d l %d %d c %d %d l h B\n",
                                 (shape * 37 % 100) / 100.0, (shape * 59 % 100) / 100.0, ((p + shape) * 13 % 100) / 100.0,
                                 60 + shape * 40, 80, 90 + shape * 40, 160, 120 + shape * 40, 40, 80 + shape * 40, 120);
            fz_append_printf(ctx, contents, "q 140 0 0 140 420 160 cm /Im0 Do Q\n");
            pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, resources, contents);
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            fz_drop_buffer(ctx, contents);
            pdf_drop_obj(ctx, resources);
        }
        // The pages refer to image and font by now, so the local references are no longer needed.
        pdf_drop_obj(ctx, imageRef);
        pdf_drop_obj(ctx, fontRef);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        opts.do_garbage = 1;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
        ok = true;
    }
    // Whatever had not been created when an error struck is still null, and the drop functions
    // accept null.
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_font(ctx, font);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) ok = false;
    fz_drop_context(ctx);
    return ok;
}

// Joins the objects into a complete file. The first string becomes object 1 and must be the
// catalog, because the trailer's /Root names it. The strings are copied as they are, so broken
// objects can be written on purpose while the file structure around them stays valid.
std::string RawPdf(const std::vector<std::string>& objects) {
    // The second line is a comment of bytes above 127, which tells transfer programs that the file
    // is binary.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is noted before the object's text is added, as the table must point at its
        // number.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // The table starts with entry 0, the head of the free list, so it has one line more than there
    // are objects.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // A table entry must be exactly 20 bytes, since readers find entries by multiplication.
        // Ten digits, five digits, the letter, the blanks and the line feed add up to that.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string RawStream(const std::string& dict, const std::string& data) {
    // /Length counts the data alone, without the line feed before endstream: "abc" gives 3. The
    // dictionary text passed in must therefore not bring a /Length itself.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

namespace {

std::string RectOf(const FormWidget& w) {
    char text[96];
    // The order is left, bottom, right, top, as a PDF rectangle has it.
    std::snprintf(text, sizeof text, "[%g %g %g %g]", w.left, w.bottom, w.right, w.top);
    return text;
}

const FormWidget& WidgetNamed(const std::vector<FormWidget>& all, const std::string& name) {
    for (const FormWidget& w : all)
        if (name == w.name)
            return w;
    // An unknown name yields the first widget instead of an error, so a misspelt name shows up as
    // a wrong position. The list must not be empty.
    return all.front();
}

// Objects 1 catalog, 2 pages, 3 and 4 the pages, 5 the font, 6 and 7 check marks; fields follow.
constexpr int kFirstField = 8;

}  // namespace

bool WriteOverlongStreamPdf(const std::string& path) {
    const std::string content = "0 0 1 rg 10 10 50 50 re f";
    // The first page is sound and draws object 5. The second draws object 6, whose dictionary
    // claims 1,500,000,000 bytes over the same 25; it is written by hand because RawStream would
    // state the true length.
    return WriteBytes(path, RawPdf({
                                "<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
                                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                    "\nendstream",
                                "<< /Length 1500000000 >>\nstream\n" + content + "\nendstream",
                            }));
}


const std::vector<FormWidget>& FormPageWidgets() {
    // Positions in page points, given as left, bottom, right and top. WriteFormPdf takes its
    // rectangles from this table by name, so the document and tests that click on it agree. The
    // radio group has one row per button.
    static const std::vector<FormWidget> widgets = {
        {"name", 50, 700, 250, 720},     {"notes", 50, 600, 250, 680},   {"secret", 50, 560, 250, 580},
        {"agree", 50, 520, 70, 540},     {"choice.a", 50, 480, 70, 500}, {"choice.b", 100, 480, 120, 500},
        {"color", 50, 440, 250, 460},    {"size", 50, 360, 250, 420},    {"go", 300, 700, 400, 720},
        {"fixed", 300, 660, 500, 680},   {"sig", 300, 600, 500, 640},    {"amount", 300, 560, 500, 580},
    };
    return widgets;
}

bool WriteFormPdf(const std::string& path) {
    const auto& w = FormPageWidgets();
    auto rect = [&](const char* name) { return RectOf(WidgetNamed(w, name)); };
    // Shared by the widgets on the first page, object 3. The /Ff values used below are PDF field
    // flags: 4096 multi-line, 8192 password, 131072 combo box, 65536 push button, 1 read-only and
    // 49152 a radio group that cannot be switched off.
    const std::string common = " /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g)";
    // Object 6 draws the ticked state and 7 the empty frame. The radio buttons below use the same
    // two drawings under their own state names, a and b.
    const std::string check = "/AP << /N << /Yes 6 0 R /Off 7 0 R >> >>";
    // Field objects from kFirstField: name, its two widgets, then one object per other widget,
    // the radio group's parent last.
    std::vector<std::string> fields = {
        "<< /FT /Tx /T (name) /V (abc) /MaxLen 10 /DA (/Helv 12 Tf 0 g) /Kids [9 0 R 10 0 R] >>",
        "<<" + common + " /Parent 8 0 R /Rect " + rect("name") + " >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 4 0 R /Parent 8 0 R /Rect " + rect("name") + " >>",
        "<<" + common + " /FT /Tx /T (notes) /Ff 4096 /V () /Rect " + rect("notes") + " >>",
        "<<" + common + " /FT /Tx /T (secret) /Ff 8192 /V (pw) /Rect " + rect("secret") + " >>",
        "<<" + common + " /FT /Btn /T (agree) /V /Off /AS /Off " + check + " /Rect " + rect("agree") + " >>",
        "<<" + common + " /Parent 23 0 R /AS /Off /AP << /N << /a 6 0 R /Off 7 0 R >> >> /Rect " + rect("choice.a") + " >>",
        "<<" + common + " /Parent 23 0 R /AS /Off /AP << /N << /b 6 0 R /Off 7 0 R >> >> /Rect " + rect("choice.b") + " >>",
        "<<" + common + " /FT /Ch /T (color) /Ff 131072 /Opt [(Red) (Green) (Blue)] /V (Green) /Rect " + rect("color") + " >>",
        "<<" + common + " /FT /Ch /T (size) /Opt [(Small) (Medium) (Large)] /V (Small) /Rect " + rect("size") + " >>",
        "<<" + common + " /FT /Btn /T (go) /Ff 65536 /A << /S /JavaScript /JS (app.alert\\(1\\)) >> /Rect " + rect("go") + " >>",
        "<<" + common + " /FT /Tx /T (fixed) /Ff 1 /V (fixed) /Rect " + rect("fixed") + " >>",
        "<<" + common + " /FT /Sig /T (sig) /Rect " + rect("sig") + " >>",
        "<<" + common + " /FT /Tx /T (amount) /V () /AA << /K << /S /JavaScript /JS (event.rc = false;) >> >> /Rect " +
            rect("amount") + " >>",
        "<< >>",  // 22: unused
        "<< /FT /Btn /T (choice) /Ff 49152 /V /Off /Kids [14 0 R 15 0 R] >>",
    };
    // These seven objects come first, which is what makes the fields start at kFirstField. /Fields
    // lists the fields and skips objects 9, 10, 14 and 15, which are only widgets of a parent; the
    // /Annots lists do the opposite and name the widgets, not the parents 8 and 23.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R 11 0 R 12 0 R 13 0 R 23 0 R 16 0 R 17 0 R "
        "18 0 R 19 0 R 20 0 R 21 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [9 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R "
        "16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        RawStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 0 rg 4 4 12 12 re f"),
        RawStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 0 RG 0.5 0.5 19 19 re S"),
    };
    objects.insert(objects.end(), fields.begin(), fields.end());
    return WriteBytes(path, RawPdf(objects));
}

const std::vector<FormWidget>& MalformedFormWidgets() {
    static const std::vector<FormWidget> widgets = {
        {"orphan", 50, 700, 150, 720},  {"loopA", 50, 650, 150, 670},   {"norect", 0, 0, 0, 0},
        {"huge", 50, 550, 150, 570},    {"negative", 50, 500, 150, 520}, {"unknown", 50, 450, 150, 470},
        {"parentloop", 50, 400, 150, 420}, {"kidsloop", 50, 350, 150, 370},
    };
    return widgets;
}

bool WriteMalformedFormPdf(const std::string& path, int optionCount) {
    const auto& w = MalformedFormWidgets();
    auto rect = [&](const char* name) { return RectOf(WidgetNamed(w, name)); };
    std::string options = "[";
    // Builds the choice list: 3 options give (o0), (o1) and (o2), and a large count makes the list
    // itself the burden.
    for (int i = 0; i < optionCount; ++i)
        options += "(o" + std::to_string(i) + ") ";
    options += "]";
    const std::string common = " /Type /Annot /Subtype /Widget /P 3 0 R";
    // Objects 4, 6 and 7 are empty fillers that keep the fields starting at 8. The loops are by
    // number: 9 and 10 are parent and kid of each other, 15 is its own parent, and 16 lists itself
    // among its kids.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R 9 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] "
        "/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [8 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R "
        "15 0 R 17 0 R] >>",
        "<< >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< >>",
        "<< >>",
        "<<" + common + " /Rect " + rect("orphan") + " >>",
        "<< /FT /Tx /T (loopA) /Kids [10 0 R] /Parent 10 0 R >>",
        "<<" + common + " /T (loopB) /Parent 9 0 R /Kids [9 0 R] /Rect " + rect("loopA") + " >>",
        "<<" + common + " /FT /Tx /T (norect) /V (x) >>",
        "<<" + common + " /FT /Ch /T (huge) /Ff 131072 /Opt " + options + " /Rect " + rect("huge") + " >>",
        "<<" + common + " /FT /Tx /T (negative) /MaxLen -5 /V (v) /DA (/Helv 12 Tf 0 g) /Rect " + rect("negative") + " >>",
        "<<" + common + " /FT /Zz /T (unknown) /Rect " + rect("unknown") + " >>",
        "<<" + common + " /T (parentloop) /Parent 15 0 R /Rect " + rect("parentloop") + " >>",
        "<< /FT /Tx /T (kidsloop) /V (k) /Kids [17 0 R 16 0 R] >>",
        "<<" + common + " /Parent 16 0 R /Rect " + rect("kidsloop") + " >>",
    };
    return WriteBytes(path, RawPdf(objects));
}

namespace {

pdf_obj* LookupField(fz_context* ctx, pdf_document* doc, const std::string& name) {
    // Searches from the catalog's field list. A field that is not found gives null, which callers
    // have to allow for.
    return pdf_lookup_field(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields"), name.c_str());
}

void CollectNames(fz_context* ctx, pdf_obj* fields, const std::string& prefix, int depth, std::vector<std::string>* out) {
    // The depth limit ends the walk in documents whose kids lead back to an ancestor. At depth 16
    // nothing more is added.
    for (int i = 0; depth < 16 && i < pdf_array_len(ctx, fields); ++i) {
        pdf_obj* field = pdf_array_get(ctx, fields, i);
        pdf_obj* t = pdf_dict_get(ctx, field, PDF_NAME(T));
        // Partial names are joined by dots, so b below a is "a.b". A field without a name of its
        // own goes by its parent's.
        const std::string name = t ? prefix + (prefix.empty() ? "" : ".") + pdf_to_text_string(ctx, t) : prefix;
        pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
        bool named = false;
        // Kids with a name are fields and are walked in turn. Kids without one are merely widgets,
        // so the field itself is listed, and only once however many widgets it has.
        for (int k = 0; k < pdf_array_len(ctx, kids); ++k)
            named = named || pdf_dict_get(ctx, pdf_array_get(ctx, kids, k), PDF_NAME(T));
        if (named)
            CollectNames(ctx, kids, name, depth + 1, out);
        else
            out->push_back(name);
    }
}

}  // namespace

// The result is empty for an unreadable file, an unknown field and an empty value alike, so a test
// that must tell these apart needs another check.
std::string ReadFieldValue(const std::string& path, const std::string& name) {
    std::string value;
    WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* field = LookupField(ctx, doc, name);
        if (field)
            value = pdf_field_value(ctx, field);
    });
    return value;
}

std::string ReadAppearance(const std::string& path, const std::string& name) {
    std::string text;
    WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* field = LookupField(ctx, doc, name);
        pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
        // A field with kids is represented by its first widget; in the form written above, "name"
        // is read from its widget on the first page.
        pdf_obj* widget = pdf_array_len(ctx, kids) > 0 ? pdf_array_get(ctx, kids, 0) : field;
        pdf_obj* stream = pdf_dict_getp(ctx, widget, "AP/N");
        // A check box has a dictionary of states here instead of one stream, and gives an empty
        // text.
        if (!pdf_is_stream(ctx, stream))
            return;
        // The stream is loaded decoded, so the text holds plain drawing operators even if the file
        // is compressed.
        fz_buffer* buffer = pdf_load_stream(ctx, stream);
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buffer, &data);
        text.assign(reinterpret_cast<const char*>(data), size);
        fz_drop_buffer(ctx, buffer);
    });
    return text;
}

std::vector<std::string> ListFieldNames(const std::string& path) {
    std::vector<std::string> names;
    WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        CollectNames(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields"), "", 0, &names);
    });
    return names;
}

std::vector<std::string> WriteBrokenVariants(const std::string& source, const std::string& folder) {
    const std::string bytes = ReadBytes(source);
    std::vector<std::string> written;
    if (bytes.empty())
        return written;
    // A file of 1000 bytes is cut to 100, 500, 900 and 990. The last cut removes little more than
    // the end marker. The source should be longer than 10 bytes, as the subtraction is unsigned.
    const size_t cuts[] = {bytes.size() / 10, bytes.size() / 2, bytes.size() * 9 / 10, bytes.size() - 10};
    for (size_t cut : cuts) {
        const std::string path = folder + "/truncated-" + std::to_string(cut) + ".pdf";
        // Only paths that were really written are returned, so the caller can open whatever it
        // gets.
        if (WriteBytes(path, bytes.substr(0, cut)))
            written.push_back(path);
    }
    std::string flipped = bytes;
    // The start at 9 spares a header line such as "%PDF-1.7", so the copy still looks like a PDF.
    // From there one byte in 37 is changed, and XOR with a value other than zero is sure to alter
    // it.
    for (size_t i = 9; i < flipped.size(); i += 37)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    if (WriteBytes(folder + "/flipped.pdf", flipped))
        written.push_back(folder + "/flipped.pdf");
    return written;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends as they are, on which the offsets in RawPdf depend. A file that
    // cannot be opened leaves the stream failed, and the function returns false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    all << in.rdbuf();
    return all.str();
}

std::string ShapedLike(const std::string& fileName) {
    // Only the part after the last dot counts, in lower case: "a.b.DOCX" is treated as docx. A
    // name without a dot has an empty suffix and gets the plain body.
    const size_t dot = fileName.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    for (char& c : suffix)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string body = "input";
    static const std::set<std::string> zips = {"docx", "xlsx", "pptx", "odt", "ods", "odp", "epub"};
    if (zips.count(suffix))
        return std::string("PK\x03\x04", 4) + body + std::string("PK\x05\x06", 4) + std::string(18, '\0');
    const std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // The TIFF signature ends in a zero byte, so its length is given. Only the leading bytes fit
    // the type; what follows is no real document.
    static const std::map<std::string, std::string> magic = {
        {"doc", compound}, {"xls", compound}, {"ppt", compound}, {"png", "\x89PNG\r\n\x1a\n"},
        {"jpg", "\xFF\xD8\xFF"}, {"jpeg", "\xFF\xD8\xFF"}, {"bmp", "BM"}, {"tif", std::string("II*\0", 4)},
        {"tiff", std::string("II*\0", 4)}, {"djvu", "AT&TFORM"}, {"djv", "AT&TFORM"}};
    const auto it = magic.find(suffix);
    return it == magic.end() ? body : it->second + body;
}

std::string ReadZipEntry(const std::string& path, const std::string& entry) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return {};
    std::string text;
    fz_archive* archive = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(archive);
    fz_var(buffer);
    fz_try(ctx) {
        // An archive that does not open and an entry that is not there both throw, and the catch
        // below turns them into an empty text.
        archive = fz_open_zip_archive(ctx, path.c_str());
        buffer = fz_read_archive_entry(ctx, archive, entry.c_str());
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buffer, &data);
        text.assign(reinterpret_cast<const char*>(data), size);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
        fz_drop_archive(ctx, archive);
    }
    fz_catch(ctx) text.clear();
    fz_drop_context(ctx);
    return text;
}

}  // namespace Zarvel::Test::Fixtures

namespace Zarvel::Test::Fixtures {
namespace {

// A fresh document, filled by build and saved compressed.
template <typename Build>
bool WriteNew(const std::string& path, Build build) {
    // The same frame as in Write, with the filling left to build. Errors build raises arrive in
    // the catch here, but references it holds are not released by this function; that is why the
    // builders below use inner try blocks.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    pdf_document* doc = nullptr;
    bool ok = false;
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        build(ctx, doc);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        opts.do_garbage = 1;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
        ok = true;
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = false;
    fz_drop_context(ctx);
    return ok;
}

void AddPage(fz_context* ctx, pdf_document* doc, pdf_obj* resources, const std::string& content, int rotate = 0,
             fz_rect box = fz_make_rect(0, 0, 612, 792)) {
    fz_buffer* contents = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()),
                                                         content.size());
    pdf_obj* page = nullptr;
    // The inner block drops page and contents on both paths, and the error is then thrown on so
    // that WriteNew reports the failure. The document keeps its own references to an inserted
    // page.
    fz_try(ctx) {
        page = pdf_add_page(ctx, doc, box, rotate, resources, contents);
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

namespace {

// One line of text at (x, y) in the text fixtures' font and colour.
void AppendTextLine(std::ostringstream& s, double x, double y, const std::string& text) {
    // The matrix places a line absolutely, so its position does not depend on the lines before it.
    s << "1 0 0 1 " << x << ' ' << y << " Tm (";
    for (char c : text) {
        // Parentheses and backslashes have a meaning within a PDF string, so "f(x)" is written as
        // "f\(x\)".
        if (c == '(' || c == ')' || c == '\\')
            s << '\\';
        s << c;
    }
    s << ") Tj ";
}

std::string TextContent(const std::vector<PlacedText>& lines, double size = kTextSize) {
    std::ostringstream s;
    // The colour is split into parts from 0 to 1. The font is named F1, so the page's resources
    // must have an entry of that name.
    s << ((kTextRgb >> 16) & 0xFF) / 255.0 << ' ' << ((kTextRgb >> 8) & 0xFF) / 255.0 << ' '
      << (kTextRgb & 0xFF) / 255.0 << " rg BT /F1 " << size << " Tf ";
    for (const PlacedText& line : lines)
        AppendTextLine(s, line.x, line.y, line.text);
    s << "ET\n";
    return s.str();
}

constexpr char kTextFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The text fixtures' font, embedded in the document, under its own name unless one is given;
// the caller drops the reference.
pdf_obj* AddTextFont(fz_context* ctx, pdf_document* doc, const char* file, const std::string& baseFont) {
    fz_font* font = fz_new_font_from_file(ctx, nullptr, file, 0, 0);
    pdf_obj* fontRef = nullptr;
    fz_try(ctx) {
        fontRef = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        // The name stands in two places, the font and its descriptor, and both are changed so that
        // they agree. The embedded font data stays the same, whatever the name says.
        if (!baseFont.empty()) {
            pdf_dict_put_name(ctx, fontRef, PDF_NAME(BaseFont), baseFont.c_str());
            pdf_dict_put_name(ctx, pdf_dict_get(ctx, fontRef, PDF_NAME(FontDescriptor)), PDF_NAME(FontName),
                              baseFont.c_str());
        }
    }
    fz_always(ctx) fz_drop_font(ctx, font);
    fz_catch(ctx) fz_rethrow(ctx);
    return fontRef;
}

bool WriteTextPages(const std::string& path, const std::vector<std::string>& contents, int rotate,
                    const char* fontFile = kTextFontFile, const std::string& baseFont = {}) {
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
        // One font and one resources dictionary serve all pages. Both are dropped in the always
        // block, since the pages hold references of their own.
        pdf_obj* fontRef = AddTextFont(ctx, doc, fontFile, baseFont);
        pdf_obj* resources = nullptr;
        fz_var(resources);
        fz_try(ctx) {
            resources = pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1), "F1", fontRef);
            for (const std::string& content : contents)
                AddPage(ctx, doc, resources, content, rotate);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, fontRef);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

}  // namespace

bool WriteTextPdf(const std::string& path, const std::vector<std::vector<std::string>>& pages, int rotate) {
    std::vector<std::string> contents;
    for (const auto& lines : pages) {
        std::vector<PlacedText> placed;
        for (size_t j = 0; j < lines.size(); ++j)
            placed.push_back({kTextLeft, kTextTop - kTextLeading * double(j), lines[j]});
        contents.push_back(TextContent(placed));
    }
    return WriteTextPages(path, contents, rotate);
}

bool WritePlacedTextPdf(const std::string& path, const std::vector<PlacedText>& lines, double size) {
    return WriteTextPages(path, {TextContent(lines, size)}, 0);
}

bool WritePlacedTextPdf(const std::string& path, const std::vector<PlacedText>& lines, double size,
                        const std::string& fontFile, const std::string& baseFont) {
    // With an empty baseFont the font keeps the name from its file.
    return WriteTextPages(path, {TextContent(lines, size)}, 0, fontFile.c_str(), baseFont);
}

bool WriteUriLinksPdf(const std::string& path, const std::vector<std::string>& uris) {
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
        fz_try(ctx) AddPage(ctx, doc, resources, "");
        fz_always(ctx) pdf_drop_obj(ctx, resources);
        fz_catch(ctx) fz_rethrow(ctx);
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), static_cast<int>(uris.size()));
        for (size_t k = 0; k < uris.size(); ++k) {
            pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put(ctx, a, PDF_NAME(Subtype), PDF_NAME(Link));
            // Links are 40 wide and 50 apart on one row: the third covers x 110 to 150. The page
            // is 612 wide, so the twelfth, from 560 to 600, is the last that fits on it.
            const float x = 10.0f + 50.0f * static_cast<float>(k);
            pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), fz_make_rect(x, 100, x + 40, 140));
            // The array owns the annotation from here on, and the pointer stays valid for the
            // lines below because the array keeps it alive.
            pdf_array_push_drop(ctx, annots, a);
            pdf_obj* action = pdf_dict_put_dict(ctx, a, PDF_NAME(A), 2);
            pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
            pdf_dict_put_string(ctx, action, PDF_NAME(URI), uris[k].c_str(), uris[k].size());
        }
    });
}

bool WriteSharedImagePdf(const std::string& path) {
    const double* m = kSharedImageMatrix;
    char draw[128];
    std::snprintf(draw, sizeof draw, "q %g %g %g %g %g %g cm /Im0 Do Q", m[0], m[1], m[2], m[3], m[4], m[5]);
    const std::string formContent = draw;
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
        // Created before the try block: if this fails there is nothing to release yet, and the
        // error goes straight to WriteNew.
        fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), 10, 10, nullptr, 0);
        fz_image* image = nullptr;
        pdf_obj* imageRef = nullptr;
        pdf_obj* formResources = nullptr;
        pdf_obj* form = nullptr;
        pdf_obj* resources = nullptr;
        fz_buffer* buffer = nullptr;
        fz_var(image);
        fz_var(imageRef);
        fz_var(formResources);
        fz_var(form);
        fz_var(resources);
        fz_var(buffer);
        fz_try(ctx) {
            unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
            // A plain red picture of 10 × 10 pixels.
            for (int i = 0; i < 100; ++i) {
                samples[3 * i] = 255;
                samples[3 * i + 1] = 0;
                samples[3 * i + 2] = 0;
            }
            image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
            imageRef = pdf_add_image(ctx, doc, image);
            formResources = pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, formResources, PDF_NAME(XObject), 1), "Im0", imageRef);
            buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(formContent.data()),
                                                    formContent.size());
            // The picture is reached through two steps: the pages draw the form Fm0, and the form
            // draws Im0 from its own resources. Both pages share one form and one image, so a
            // change made to either object shows on both.
            form = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 612, 792), fz_identity, formResources, buffer);
            resources = pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "Fm0", form);
            AddPage(ctx, doc, resources, "/Fm0 Do\n");
            AddPage(ctx, doc, resources, "/Fm0 Do\n");
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, buffer);
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, form);
            pdf_drop_obj(ctx, formResources);
            pdf_drop_obj(ctx, imageRef);
            fz_drop_image(ctx, image);
            fz_drop_pixmap(ctx, pixmap);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

bool WriteLinkKindsPdf(const std::string& path) {
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
        fz_try(ctx) {
            AddPage(ctx, doc, resources, "");
            AddPage(ctx, doc, resources, "");
        }
        fz_always(ctx) pdf_drop_obj(ctx, resources);
        fz_catch(ctx) fz_rethrow(ctx);
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
        pdf_obj* target = pdf_lookup_page_obj(ctx, doc, 1);
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 5);
        // Adds link number k to the row and returns it. The array owns the link, so the pointer is
        // borrowed.
        auto link = [&](int k) {
            pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put(ctx, a, PDF_NAME(Subtype), PDF_NAME(Link));
            const float x = 10.0f + 50.0f * k;
            pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), fz_make_rect(x, 100, x + 40, 140));
            pdf_array_push_drop(ctx, annots, a);
            return a;
        };
        // Goes to the point (30, 300) on the second page; the null in the zoom's place means that
        // the current zoom is kept.
        pdf_obj* xyz = pdf_dict_put_array(ctx, link(0), PDF_NAME(Dest), 5);
        pdf_array_push(ctx, xyz, target);
        pdf_array_push(ctx, xyz, PDF_NAME(XYZ));
        pdf_array_push_int(ctx, xyz, 30);
        pdf_array_push_int(ctx, xyz, 300);
        pdf_array_push(ctx, xyz, PDF_NULL);
        auto uriAction = [&](pdf_obj* a) {
            pdf_obj* action = pdf_dict_put_dict(ctx, a, PDF_NAME(A), 2);
            pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
            // The address contains a space, a character that a URI should have encoded. The 23 is
            // the length of the string.
            pdf_dict_put_string(ctx, action, PDF_NAME(URI), "https://example.org/a b", 23);
        };
        uriAction(link(1));
        // This link has both a destination and an action, so it shows which of the two a reader
        // follows.
        pdf_obj* both = link(2);
        pdf_obj* fit = pdf_dict_put_array(ctx, both, PDF_NAME(Dest), 2);
        pdf_array_push(ctx, fit, target);
        pdf_array_push(ctx, fit, PDF_NAME(Fit));
        uriAction(both);
        pdf_obj* launch = pdf_dict_put_dict(ctx, link(3), PDF_NAME(A), 2);
        pdf_dict_put(ctx, launch, PDF_NAME(S), PDF_NAME(Launch));
        pdf_dict_put_string(ctx, launch, PDF_NAME(F), "/bin/true", 9);
        // This link stores a name, which the tree built below resolves. Name and key have to match
        // byte for byte.
        pdf_dict_put_string(ctx, link(4), PDF_NAME(Dest), "Second", 6);
        // The name tree of destinations: /Root /Names /Dests /Names [(Second) [page /FitH 250]]
        pdf_obj* names = pdf_dict_put_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Names), 1);
        pdf_obj* dests = pdf_dict_put_dict(ctx, names, PDF_NAME(Dests), 1);
        pdf_obj* list = pdf_dict_put_array(ctx, dests, PDF_NAME(Names), 2);
        pdf_array_push_string(ctx, list, "Second", 6);
        pdf_obj* named = pdf_array_push_array(ctx, list, 3);
        pdf_array_push(ctx, named, target);
        pdf_array_push(ctx, named, PDF_NAME(FitH));
        pdf_array_push_int(ctx, named, 250);
    });
}

}  // namespace Zarvel::Test::Fixtures

namespace Zarvel::Test::Fixtures {

namespace {
void PutRgb(unsigned char* pixel, unsigned rgb) {
    // Takes a colour as 0xRRGGBB. The casts keep the low 8 bits, so 0x123456 becomes 12, 34 and
    // 56.
    pixel[0] = static_cast<unsigned char>(rgb >> 16);
    pixel[1] = static_cast<unsigned char>(rgb >> 8);
    pixel[2] = static_cast<unsigned char>(rgb);
}

// The page's /Annots, made when it has none.
pdf_obj* Annots(fz_context* ctx, pdf_obj* page) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    // A value that is not an array is replaced as well. The result is borrowed from the page and
    // must not be dropped.
    return pdf_is_array(ctx, annots) ? annots : pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 2);
}

void AddHighlight(fz_context* ctx, pdf_document* doc, int pageIndex) {
    const double* b = kEditingHighlightBox;
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, pageIndex);
    pdf_obj* annots = Annots(ctx, page);
    pdf_obj* annot = pdf_add_new_dict(ctx, doc, 6);
    pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Highlight));
    pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(float(b[0]), float(b[1]), float(b[2]), float(b[3])));
    pdf_obj* quads = pdf_dict_put_array(ctx, annot, PDF_NAME(QuadPoints), 8);
    // The box holds left, bottom, right and top. The corners are written as top left, top right,
    // bottom left, bottom right, row by row and not around the edge.
    for (double v : {b[0], b[3], b[2], b[3], b[0], b[1], b[2], b[1]})
        pdf_array_push_real(ctx, quads, v);
    pdf_obj* color = pdf_dict_put_array(ctx, annot, PDF_NAME(C), 3);
    // Takes red, green and blue out of the packed colour in turn and scales them to the range 0 to
    // 1.
    for (int shift : {16, 8, 0})
        pdf_array_push_real(ctx, color, ((kEditingHighlightRgb >> shift) & 0xFF) / 255.0);
    pdf_dict_put_real(ctx, annot, PDF_NAME(CA), 0.4);
    pdf_array_push_drop(ctx, annots, annot);
}

// The editing document's two-tone picture, added to the document; the caller drops the reference.
pdf_obj* AddEditingImage(fz_context* ctx, pdf_document* doc) {
    fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), kEditingImageWidth, kEditingImageHeight, nullptr, 0);
    fz_image* image = nullptr;
    pdf_obj* imageRef = nullptr;
    fz_var(image);
    fz_var(imageRef);
    fz_try(ctx) {
        unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
        // The rows above the middle get one colour and the rest the other, which shows whether the
        // picture is upright. With an odd height the extra row belongs to the bottom. The index
        // assumes three bytes per pixel and rows without padding.
        for (int y = 0; y < kEditingImageHeight; ++y)
            for (int x = 0; x < kEditingImageWidth; ++x)
                PutRgb(samples + 3 * (y * kEditingImageWidth + x),
                       y < kEditingImageHeight / 2 ? kEditingImageTopRgb : kEditingImageBottomRgb);
        image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
        imageRef = pdf_add_image(ctx, doc, image);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return imageRef;
}

// Resources naming the text font F1 and the picture Im0.
pdf_obj* TextAndImageResources(fz_context* ctx, pdf_document* doc, pdf_obj* fontRef, pdf_obj* imageRef) {
    // The names F1 and Im0 are those that TextContent and DrawImage write into the page contents.
    pdf_obj* resources = pdf_new_dict(ctx, doc, 2);
    pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1), "F1", fontRef);
    pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "Im0", imageRef);
    return resources;
}

// Adds the pages of these contents and sizes over the text font and the editing picture, then
// lets decorate add annotations.
template <typename Decorate>
bool WriteTextAndImagePages(const std::string& path, const std::vector<std::pair<std::string, fz_rect>>& pages,
                            Decorate decorate) {
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* fontRef = nullptr;
        pdf_obj* imageRef = nullptr;
        pdf_obj* resources = nullptr;
        fz_var(fontRef);
        fz_var(imageRef);
        fz_var(resources);
        fz_try(ctx) {
            fontRef = AddTextFont(ctx, doc, kTextFontFile, {});
            imageRef = AddEditingImage(ctx, doc);
            resources = TextAndImageResources(ctx, doc, fontRef, imageRef);
            for (const auto& [content, box] : pages)
                AddPage(ctx, doc, resources, content, 0, box);
            // This must follow the page loop, since the decorations look pages up by index.
            decorate(ctx, doc);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, imageRef);
            pdf_drop_obj(ctx, fontRef);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

std::string DrawImage(const double* m) {
    char draw[128];
    // An image fills the unit square, and the matrix gives it size and place. q and Q confine that
    // matrix, so drawing that follows is not affected.
    std::snprintf(draw, sizeof draw, "q %g %g %g %g %g %g cm /Im0 Do Q\n", m[0], m[1], m[2], m[3], m[4], m[5]);
    return draw;
}

}  // namespace

bool WriteEditingPdf(const std::string& path) {
    std::vector<PlacedText> lines;
    for (size_t j = 0; j < std::size(kEditingLines); ++j)
        lines.push_back({kTextLeft, kTextTop - kTextLeading * double(j), kEditingLines[j]});
    const fz_rect portrait = fz_make_rect(0, 0, 612, 792);
    return WriteTextAndImagePages(
        path,
        {{DrawImage(kEditingImageMatrix) + TextContent(lines), portrait},
         {TextContent({{kTextLeft, kTextTop, "The second page"}}), portrait},
         {TextContent({{kTextLeft, 500, "A landscape page"}}), fz_make_rect(0, 0, 792, 612)}},
        [](fz_context* ctx, pdf_document* doc) { AddHighlight(ctx, doc, 0); });
}

namespace {

fz_rect BoxRect(const double* b) { return fz_make_rect(float(b[0]), float(b[1]), float(b[2]), float(b[3])); }

// Both page indexes count from 0 and must exist already. The destination refers to the page object
// itself, so it stays right when pages are moved.
void AddPageLink(fz_context* ctx, pdf_document* doc, int pageIndex, const double* box, int target) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, pageIndex);
    pdf_obj* link = pdf_add_new_dict(ctx, doc, 5);
    pdf_dict_put(ctx, link, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, link, PDF_NAME(Subtype), PDF_NAME(Link));
    pdf_dict_put_rect(ctx, link, PDF_NAME(Rect), BoxRect(box));
    pdf_obj* dest = pdf_dict_put_array(ctx, link, PDF_NAME(Dest), 2);
    pdf_array_push(ctx, dest, pdf_lookup_page_obj(ctx, doc, target));
    pdf_array_push(ctx, dest, PDF_NAME(Fit));
    pdf_array_push_drop(ctx, Annots(ctx, page), link);
}

// An empty single-line text field with one widget, in Helvetica 12, listed in the AcroForm.
void AddTextField(fz_context* ctx, pdf_document* doc, int pageIndex, const char* name, const double* box) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, pageIndex);
    pdf_obj* helv = pdf_add_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, helv, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, helv, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, helv, PDF_NAME(BaseFont), "Helvetica");
    pdf_dict_put(ctx, helv, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    // A new AcroForm replaces one already in the catalog, so a document can have one field made
    // this way.
    pdf_obj* form = pdf_dict_put_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(AcroForm), 3);
    pdf_dict_put_text_string(ctx, form, PDF_NAME(DA), "/Helv 12 Tf 0 g");
    // The entry must be called Helv, the name that the default appearance strings use. The
    // dictionary takes over the font's reference.
    pdf_dict_puts_drop(ctx, pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 1), PDF_NAME(Font), 1),
                       "Helv", helv);
    pdf_obj* field = pdf_add_new_dict(ctx, doc, 10);
    pdf_dict_put(ctx, field, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, field, PDF_NAME(Subtype), PDF_NAME(Widget));
    pdf_dict_put(ctx, field, PDF_NAME(FT), PDF_NAME(Tx));
    pdf_dict_put_text_string(ctx, field, PDF_NAME(T), name);
    pdf_dict_put_text_string(ctx, field, PDF_NAME(V), "");
    pdf_dict_put_text_string(ctx, field, PDF_NAME(DA), "/Helv 12 Tf 0 g");
    pdf_dict_put_int(ctx, field, PDF_NAME(F), 4);  // Print
    pdf_dict_put_rect(ctx, field, PDF_NAME(Rect), BoxRect(box));
    pdf_dict_put(ctx, field, PDF_NAME(P), page);
    pdf_obj* look = pdf_dict_put_dict(ctx, field, PDF_NAME(MK), 2);
    // An array with one number is a grey level: the border gets 0.5 and the background 0.95.
    for (auto [key, grey] : {std::pair{PDF_NAME(BC), 0.5}, std::pair{PDF_NAME(BG), 0.95}}) {
        pdf_obj* colour = pdf_dict_put_array(ctx, look, key, 1);
        pdf_array_push_real(ctx, colour, grey);
    }
    // The field is one object in two lists: the form's list makes it a field, the page's makes it
    // visible. The first push adds a reference, and the second hands over the local one.
    pdf_array_push(ctx, pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 1), field);
    pdf_array_push_drop(ctx, Annots(ctx, page), field);
}

}  // namespace

bool WritePageViewPdf(const std::string& path) {
    std::vector<std::pair<std::string, fz_rect>> pages;
    for (int i = 0; i < kPageViewPages; ++i) {
        const bool landscape = i == kPageViewLandscapePage;
        const fz_rect box = landscape ? fz_make_rect(0, 0, 792, 612) : fz_make_rect(0, 0, 612, 792);
        // A square in the page's number colour sits at the centre, where ReadPageNumber samples a
        // rendered page.
        const unsigned rgb = PageNumberRgb(i);
        char code[160];
        std::snprintf(code, sizeof code, "%g %g %g rg %g %g %g %g re f\n", ((rgb >> 16) & 0xFF) / 255.0,
                      ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, (box.x1 - kPageViewCodeSize) / 2,
                      (box.y1 - kPageViewCodeSize) / 2, kPageViewCodeSize, kPageViewCodeSize);
        std::vector<PlacedText> lines;
        for (int j = 0; j < 3; ++j)
            lines.push_back({kTextLeft, (landscape ? kPageViewLandscapeTop : kTextTop) - kTextLeading * j,
                             "Page " + std::to_string(i + 1) + " line " + std::to_string(j + 1)});
        // The label starts slightly inside the link's box, so the text shows where to click.
        if (i == 0)
            lines.push_back({kPageViewLinkBox[0] + 8, kPageViewLinkBox[1] + 12, kPageViewLinkLabel});
        // The colour square comes first and the text after it, so where they meet the text stays
        // readable.
        std::string content = code + TextContent(lines);
        if (i == 0) {
            const double* l = kPageViewLinkBox;
            char frame[96];
            std::snprintf(frame, sizeof frame, "0 0 1 RG 1 w %g %g %g %g re S\n", l[0], l[1], l[2] - l[0], l[3] - l[1]);
            // Only the first page gets the picture and the frame around the link. The frame takes
            // width and height, hence the differences of the box's corners.
            content += DrawImage(kPageViewImageMatrix) + frame;
        }
        pages.emplace_back(content, box);
    }
    // The highlight, link and field all go on the first page; the link's target must be a page the
    // loop above has made.
    return WriteTextAndImagePages(path, pages, [](fz_context* ctx, pdf_document* doc) {
        AddHighlight(ctx, doc, 0);
        AddPageLink(ctx, doc, 0, kPageViewLinkBox, kPageViewLinkTarget);
        AddTextField(ctx, doc, 0, kPageViewFieldName, kPageViewFieldBox);
    });
}

}  // namespace Zarvel::Test::Fixtures
