#include "TestSupport/PdfFixtures.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QImage>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Zarvel::Test::Fixtures {
namespace {

struct Page {
    double width, height;
    double cropLeft = -1, cropBottom = 0, cropRight = 0, cropTop = 0;  // no crop box when cropLeft < 0
    int rotate = 0;
};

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
    if (entries.empty())
        return;
    pdf_obj* info = pdf_dict_put_dict(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), 8);
    for (const auto& entry : entries)
        pdf_dict_puts_drop(ctx, info, entry.first.c_str(), pdf_new_string(ctx, entry.second.data(), entry.second.size()));
}

// Reserved bits 7, 8 and 13 to 32 are set, as the format asks.
int PermissionValue(unsigned permissions) { return static_cast<int>(permissions | 0xFFFFF0C0u); }

bool Write(const std::string& path, const std::vector<Page>& pages, const Output& out) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    const auto info = EncodeInfo(out);
    pdf_document* doc = nullptr;
    bool ok = false;
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (const Page& p : pages) {
            const double top = p.cropLeft >= 0 ? p.cropTop : p.height;
            const double left = p.cropLeft >= 0 ? p.cropLeft : 0;
            fz_buffer* contents = fz_new_buffer(ctx, 64);
            fz_append_printf(ctx, contents, "1 0 0 rg %g %g %g %g re f\n", left, top - kMarkSize, kMarkSize, kMarkSize);
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, p.width, p.height), p.rotate, resources, contents);
            if (p.cropLeft >= 0)
                pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), fz_make_rect(p.cropLeft, p.cropBottom, p.cropRight, p.cropTop));
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, contents);
        }
        PutInfo(ctx, doc, info);
        if (out.claimedCount >= 0)
            pdf_dict_put_int(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"), PDF_NAME(Count), out.claimedCount);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        opts.do_garbage = 1;
        opts.do_encrypt = out.encrypt;
        if (out.encrypt != PDF_ENCRYPT_NONE) {
            std::snprintf(opts.upwd_utf8, sizeof opts.upwd_utf8, "%s", out.user.c_str());
            std::snprintf(opts.opwd_utf8, sizeof opts.opwd_utf8, "%s", out.owner.c_str());
            opts.permissions = PermissionValue(out.permissions);
        }
        pdf_save_document(ctx, doc, path.c_str(), &opts);
        ok = true;
    }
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
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void PngChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()), true);
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))), true);
}

}  // namespace

bool WriteNumberedPdf(const std::string& path, int pages) { return Write(path, Numbered(pages), {}); }

bool WriteLyingCountPdf(const std::string& path, int pages, int claimed) {
    Output out;
    out.claimedCount = claimed;
    return Write(path, Numbered(pages), out);
}

bool WriteRotatedPdf(const std::string& path) {
    Page page{400, 600, 50, 100, 350, 500, 90};
    return Write(path, {page}, {});
}

bool WriteEncryptedPdf(const std::string& path, int pages, const std::string& userPassword,
                       const std::string& ownerPassword, unsigned permissions, Cipher cipher) {
    Output out;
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
    out.utf16Keys = utf16Keys;
    return Write(path, Numbered(1), out);
}

bool WritePng(const std::string& path, int width, int height) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            raw += static_cast<char>(x * 255 / width);
            raw += static_cast<char>(y * 255 / height);
            raw += static_cast<char>(128);
        }
    }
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
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return WriteBytes(path, png);
}

bool WriteJpeg(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image.save(QString::fromStdString(path), "JPG");
}

bool WriteTiff(const std::string& path, int width, int height, int frames) {
    // Little-endian, one uncompressed 8-bit grey strip per frame.
    std::string tiff = "II*";
    tiff += '\0';
    PutU32(tiff, 8, false);
    for (int f = 0; f < frames; ++f) {
        const uint32_t ifdAt = static_cast<uint32_t>(tiff.size());
        const uint16_t entries = 8;
        const uint32_t dataAt = ifdAt + 2 + entries * 12 + 4;
        const uint32_t bytes = static_cast<uint32_t>(width * height);
        const uint32_t next = f + 1 < frames ? dataAt + bytes : 0;
        PutU16(tiff, entries);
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
        entry(256, 4, static_cast<uint32_t>(width));
        entry(257, 4, static_cast<uint32_t>(height));
        entry(258, 3, 8);
        entry(259, 3, 1);
        entry(262, 3, 1);
        entry(273, 4, dataAt);
        entry(278, 4, static_cast<uint32_t>(height));
        entry(279, 4, bytes);
        PutU32(tiff, next, false);
        for (uint32_t i = 0; i < bytes; ++i)
            tiff += static_cast<char>((i + static_cast<uint32_t>(f) * 60) & 0xFF);
    }
    return WriteBytes(path, tiff);
}

// Writes numbered pages, then reopens the file, lets `add` change page 0 and saves it again.
// `add` runs inside MuPDF's error handling, so it holds no C++ object with a destructor.
static bool EditNumberedPdf(const std::string& path, int pages, void (*add)(fz_context*, pdf_document*, pdf_obj* page)) {
    if (!WriteNumberedPdf(path, pages))
        return false;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    pdf_document* doc = nullptr;
    bool ok = false;
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        add(ctx, doc, pdf_lookup_page_obj(ctx, doc, 0));
        pdf_write_options opts = pdf_default_write_options;
        opts.do_garbage = 1;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
        ok = true;
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = false;
    fz_drop_context(ctx);
    return ok;
}

bool WriteLinkedPdf(const std::string& path) {
    return EditNumberedPdf(path, 3, [](fz_context* ctx, pdf_document* doc, pdf_obj* page) {
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 4);
        auto annot = [&](pdf_obj* subtype, float x) {
            pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put(ctx, a, PDF_NAME(Subtype), subtype);
            pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), fz_make_rect(x, 100, x + 40, 140));
            pdf_dict_put(ctx, a, PDF_NAME(P), page);
            pdf_array_push(ctx, annots, a);
            return a;
        };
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
        pdf_dict_put(ctx, popup, PDF_NAME(Parent), note);
        pdf_dict_put(ctx, note, PDF_NAME(Popup), popup);
    });
}

bool WriteScreenAndPrintPdf(const std::string& path) {
    return EditNumberedPdf(path, 1, [](fz_context* ctx, pdf_document* doc, pdf_obj* page) {
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 2);
        const float width = static_cast<float>(NumberedPageWidth(0));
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
            fz_buffer* drawing = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char*>("0 0 1 rg 0 0 100 100 re f"), 25);
            pdf_obj* appearance = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 100, 100), fz_identity, nullptr, drawing);
            pdf_dict_put_drop(ctx, pdf_dict_put_dict(ctx, a, PDF_NAME(AP), 1), PDF_NAME(N), appearance);
            fz_drop_buffer(ctx, drawing);
            pdf_array_push_drop(ctx, annots, a);
        }
    });
}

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
                if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                    dest = pdf_dict_get(ctx, action, PDF_NAME(D));
                if (pdf_is_array(ctx, dest)) {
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
        pdf_obj* fontRef = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), 128, 128, nullptr, 0);
        unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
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
            fz_append_printf(ctx, contents, "BT /F1 11 Tf 14 TL 56 740 Td\n");
            for (int line = 0; line < 40; ++line)
                fz_append_printf(ctx, contents,
                                 "(Page %d line %d: the quick brown fox jumps over the lazy dog 0123456789.) '\n",
                                 p + 1, line + 1);
            fz_append_printf(ctx, contents, "ET\n");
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
        pdf_drop_obj(ctx, imageRef);
        pdf_drop_obj(ctx, fontRef);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        opts.do_garbage = 1;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
        ok = true;
    }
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

std::vector<std::string> WriteBrokenVariants(const std::string& source, const std::string& folder) {
    const std::string bytes = ReadBytes(source);
    std::vector<std::string> written;
    if (bytes.empty())
        return written;
    const size_t cuts[] = {bytes.size() / 10, bytes.size() / 2, bytes.size() * 9 / 10, bytes.size() - 10};
    for (size_t cut : cuts) {
        const std::string path = folder + "/truncated-" + std::to_string(cut) + ".pdf";
        if (WriteBytes(path, bytes.substr(0, cut)))
            written.push_back(path);
    }
    std::string flipped = bytes;
    for (size_t i = 9; i < flipped.size(); i += 37)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    if (WriteBytes(folder + "/flipped.pdf", flipped))
        written.push_back(folder + "/flipped.pdf");
    return written;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace Zarvel::Test::Fixtures

namespace Zarvel::Test::Fixtures {
namespace {

// A fresh document, filled by build and saved compressed.
template <typename Build>
bool WriteNew(const std::string& path, Build build) {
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

void AddPage(fz_context* ctx, pdf_document* doc, pdf_obj* resources, const std::string& content, int rotate = 0) {
    fz_buffer* contents = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()),
                                                         content.size());
    pdf_obj* page = nullptr;
    fz_try(ctx) {
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), rotate, resources, contents);
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

bool WriteTextPdf(const std::string& path, const std::vector<std::vector<std::string>>& pages, int rotate) {
    std::vector<std::string> contents;
    for (const auto& lines : pages) {
        std::ostringstream s;
        s << ((kTextRgb >> 16) & 0xFF) / 255.0 << ' ' << ((kTextRgb >> 8) & 0xFF) / 255.0 << ' '
          << (kTextRgb & 0xFF) / 255.0 << " rg BT /F1 " << kTextSize << " Tf ";
        for (size_t j = 0; j < lines.size(); ++j) {
            s << "1 0 0 1 " << kTextLeft << ' ' << kTextTop - kTextLeading * double(j) << " Tm (";
            for (char c : lines[j]) {
                if (c == '(' || c == ')' || c == '\\')
                    s << '\\';
                s << c;
            }
            s << ") Tj ";
        }
        s << "ET\n";
        contents.push_back(s.str());
    }
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
        fz_font* font = fz_new_font_from_file(ctx, nullptr, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, 0);
        pdf_obj* fontRef = nullptr;
        pdf_obj* resources = nullptr;
        fz_try(ctx) {
            fontRef = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
            resources = pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1), "F1", fontRef);
            for (const std::string& content : contents)
                AddPage(ctx, doc, resources, content, rotate);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, fontRef);
            fz_drop_font(ctx, font);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

bool WriteSharedImagePdf(const std::string& path) {
    const double* m = kSharedImageMatrix;
    char draw[128];
    std::snprintf(draw, sizeof draw, "q %g %g %g %g %g %g cm /Im0 Do Q", m[0], m[1], m[2], m[3], m[4], m[5]);
    const std::string formContent = draw;
    return WriteNew(path, [&](fz_context* ctx, pdf_document* doc) {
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
        auto link = [&](int k) {
            pdf_obj* a = pdf_add_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, a, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put(ctx, a, PDF_NAME(Subtype), PDF_NAME(Link));
            const float x = 10.0f + 50.0f * k;
            pdf_dict_put_rect(ctx, a, PDF_NAME(Rect), fz_make_rect(x, 100, x + 40, 140));
            pdf_array_push_drop(ctx, annots, a);
            return a;
        };
        pdf_obj* xyz = pdf_dict_put_array(ctx, link(0), PDF_NAME(Dest), 5);
        pdf_array_push(ctx, xyz, target);
        pdf_array_push(ctx, xyz, PDF_NAME(XYZ));
        pdf_array_push_int(ctx, xyz, 30);
        pdf_array_push_int(ctx, xyz, 300);
        pdf_array_push(ctx, xyz, PDF_NULL);
        auto uriAction = [&](pdf_obj* a) {
            pdf_obj* action = pdf_dict_put_dict(ctx, a, PDF_NAME(A), 2);
            pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
            pdf_dict_put_string(ctx, action, PDF_NAME(URI), "https://example.org/a b", 23);
        };
        uriAction(link(1));
        pdf_obj* both = link(2);
        pdf_obj* fit = pdf_dict_put_array(ctx, both, PDF_NAME(Dest), 2);
        pdf_array_push(ctx, fit, target);
        pdf_array_push(ctx, fit, PDF_NAME(Fit));
        uriAction(both);
        pdf_obj* launch = pdf_dict_put_dict(ctx, link(3), PDF_NAME(A), 2);
        pdf_dict_put(ctx, launch, PDF_NAME(S), PDF_NAME(Launch));
        pdf_dict_put_string(ctx, launch, PDF_NAME(F), "/bin/true", 9);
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
