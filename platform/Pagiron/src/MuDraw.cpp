// Drawing onto pages: added images and text, and removed text.
#include "MuContent.h"
#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

namespace Zarvel::PDF::Core::Mu {
namespace {

// A dictionary the page alone owns: an inherited or shared one is copied first.
pdf_obj* OwnDict(fz_context* ctx, pdf_document* doc, pdf_obj* holder, pdf_obj* key, pdf_obj* current) {
    if (current && !pdf_is_indirect(ctx, current) && pdf_is_dict(ctx, current))
        return current;
    pdf_obj* copy = pdf_is_dict(ctx, current) ? pdf_copy_dict(ctx, current) : pdf_new_dict(ctx, doc, 4);
    pdf_dict_put_drop(ctx, holder, key, copy);
    return copy;
}

// The page's own resource dictionary of that kind (/XObject, /Font, /ExtGState).
pdf_obj* OwnResources(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* kind) {
    pdf_obj* resources = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    if (!resources)
        resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    resources = OwnDict(ctx, doc, page, PDF_NAME(Resources), resources);
    return OwnDict(ctx, doc, resources, kind, pdf_dict_get(ctx, resources, kind));
}

// Puts value into dict under a new name "prefixN", written to name.
void PutUnused(fz_context* ctx, pdf_obj* dict, const char* prefix, pdf_obj* value, char (&name)[32]) {
    for (int i = 0;; ++i) {
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        if (!pdf_dict_gets(ctx, dict, name))
            break;
    }
    pdf_dict_puts(ctx, dict, name, value);
}

// Appends drawing after the page's content, which is wrapped in q ... Q so its state cannot
// move what comes after.
void AppendContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_buffer* drawing) {
    fz_buffer* before = nullptr;
    fz_buffer* after = nullptr;
    pdf_obj* contents = nullptr;
    fz_var(before);
    fz_var(after);
    fz_var(contents);
    fz_try(ctx) {
        before = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
        after = fz_new_buffer(ctx, 64 + fz_buffer_storage(ctx, drawing, nullptr));
        fz_append_string(ctx, after, "Q\n");
        fz_append_buffer(ctx, after, drawing);
        pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        contents = pdf_new_array(ctx, doc, 4);
        pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, before, nullptr, 0));
        if (pdf_is_array(ctx, old)) {
            for (int i = 0, n = pdf_array_len(ctx, old); i < n; ++i)
                pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
        } else if (old) {
            pdf_array_push(ctx, contents, old);
        }
        pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, after, nullptr, 0));
        pdf_dict_put(ctx, page, PDF_NAME(Contents), contents);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, contents);
        fz_drop_buffer(ctx, after);
        fz_drop_buffer(ctx, before);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// What the text filter sees of each character, and which ones it drops.
struct TextPass {
    fz_rect bounds;
    bool collect = true;
    int ordinal = 0;
    std::vector<std::pair<int, uint32_t>> inside;  // ordinal, code point
    std::set<int> drop;
};

// The glyph's box comes in glyph space; the text rendering matrix takes it to user space.
int FilterText(fz_context*, void* opaque, int* ucs, int length, fz_matrix trm, fz_matrix, fz_rect glyph) {
    auto* pass = static_cast<TextPass*>(opaque);
    const int ordinal = pass->ordinal++;
    if (!pass->collect)
        return pass->drop.count(ordinal) ? 1 : 0;
    const fz_rect box = fz_transform_rect(glyph, trm);
    const fz_point centre = fz_make_point((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    if (length > 0 && fz_is_point_inside_rect(centre, pass->bounds))
        pass->inside.emplace_back(ordinal, static_cast<uint32_t>(ucs[0]));
    return 0;
}

bool IsSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0; }

// The ordinals to drop: the first run of inside characters that spells text.
std::set<int> Spelling(const std::vector<std::pair<int, uint32_t>>& inside, const std::u32string& text) {
    std::u32string wanted;
    for (char32_t c : text)
        if (!IsSpace(c))
            wanted += c;
    std::vector<size_t> letters;  // positions in inside that are not white space
    for (size_t i = 0; i < inside.size(); ++i)
        if (!IsSpace(inside[i].second))
            letters.push_back(i);
    if (wanted.empty() || letters.size() < wanted.size())
        return {};
    for (size_t start = 0; start + wanted.size() <= letters.size(); ++start) {
        size_t k = 0;
        while (k < wanted.size() && inside[letters[start + k]].second == wanted[k])
            ++k;
        if (k == wanted.size()) {
            std::set<int> drop;
            for (size_t i = letters[start]; i <= letters[start + k - 1]; ++i)
                drop.insert(inside[i].first);
            return drop;
        }
    }
    return {};
}

void RunTextFilter(fz_context* ctx, pdf_document* doc, pdf_page* page, TextPass* pass) {
    pdf_filter_options options{};
    options.opaque = pass;
    options.text_filter = FilterText;
    options.recurse = 1;
    options.instance_forms = 1;  // form XObjects other pages use stay as they are
    options.sanitize = 1;
    pass->ordinal = 0;
    pdf_filter_page_contents(ctx, doc, page, &options);
}

}  // namespace

bool AddImage(fz_context* ctx, pdf_document* doc, int pageObject, int width, int height,
              const std::vector<uint8_t>& bgra, bool hasAlpha, const TransformMatrix& m) {
    if (!StartOperation(ctx, doc, "Add image"))
        return false;
    pdf_obj* page = nullptr;
    fz_pixmap* color = nullptr;
    fz_pixmap* alpha = nullptr;
    fz_image* maskImage = nullptr;
    fz_image* image = nullptr;
    pdf_obj* ref = nullptr;
    fz_buffer* drawing = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(color);
    fz_var(alpha);
    fz_var(maskImage);
    fz_var(image);
    fz_var(ref);
    fz_var(drawing);
    fz_var(ok);
    fz_try(ctx) {
        color = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
        if (hasAlpha)
            alpha = fz_new_pixmap(ctx, fz_device_gray(ctx), width, height, nullptr, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* src = bgra.data() + (size_t(y) * width + x) * 4;
                unsigned char* dst = color->samples + y * color->stride + x * 3;
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                if (alpha)
                    alpha->samples[y * alpha->stride + x] = src[3];
            }
        if (alpha)
            maskImage = fz_new_image_from_pixmap(ctx, alpha, nullptr);
        image = fz_new_image_from_pixmap(ctx, color, maskImage);
        ref = pdf_add_image(ctx, doc, image);

        page = pdf_load_object(ctx, doc, pageObject);
        char name[32];
        PutUnused(ctx, OwnResources(ctx, doc, page, PDF_NAME(XObject)), "FvIm", ref, name);
        drawing = fz_new_buffer(ctx, 128);
        fz_append_printf(ctx, drawing, "q %g %g %g %g %g %g cm /%s Do Q\n", m.m11, m.m12, m.m21, m.m22, m.dx, m.dy,
                         name);
        AppendContent(ctx, doc, page, drawing);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, drawing);
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, ref);
        fz_drop_image(ctx, image);
        fz_drop_image(ctx, maskImage);
        fz_drop_pixmap(ctx, alpha);
        fz_drop_pixmap(ctx, color);
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

bool GlyphIndexes(fz_context* ctx, const FontFace& face, const std::vector<uint32_t>& codes,
                  std::vector<uint32_t>* out) {
    out->assign(codes.size(), 0);
    fz_font* font = nullptr;
    bool ok = false;
    fz_var(font);
    fz_var(ok);
    fz_try(ctx) {
        font = fz_new_font_from_file(ctx, nullptr, face.path.c_str(), face.index, 0);
        for (size_t i = 0; i < codes.size(); ++i)
            (*out)[i] = static_cast<uint32_t>(fz_encode_character(ctx, font, static_cast<int>(codes[i])));
        ok = true;
    }
    fz_always(ctx) fz_drop_font(ctx, font);
    fz_catch(ctx) ok = false;
    return ok;
}

bool AddText(fz_context* ctx, pdf_document* doc, int pageObject, const std::vector<FontFace>& faces,
             const std::vector<TextGlyph>& glyphs) {
    if (faces.empty() || glyphs.empty() || !StartOperation(ctx, doc, "Add text"))
        return false;
    // Font resource names, made before any MuPDF call so no C++ object lives in the fz_try.
    std::vector<std::array<char, 32>> fontNames(faces.size());
    std::vector<fz_font*> fonts(faces.size(), nullptr);
    pdf_obj* page = nullptr;
    fz_buffer* drawing = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(drawing);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_obj* fontDict = OwnResources(ctx, doc, page, PDF_NAME(Font));
        for (size_t i = 0; i < faces.size(); ++i) {
            fonts[i] = fz_new_font_from_file(ctx, nullptr, faces[i].path.c_str(), faces[i].index, 0);
            pdf_obj* ref = pdf_add_cid_font(ctx, doc, fonts[i]);
            char name[32];
            fz_try(ctx) PutUnused(ctx, fontDict, "FvF", ref, name);
            fz_always(ctx) pdf_drop_obj(ctx, ref);
            fz_catch(ctx) fz_rethrow(ctx);
            std::copy(name, name + 32, fontNames[i].data());
        }
        pdf_obj* states = OwnResources(ctx, doc, page, PDF_NAME(ExtGState));
        drawing = fz_new_buffer(ctx, 256 * glyphs.size());
        for (const TextGlyph& g : glyphs) {
            const int gid = fz_encode_character(ctx, fonts[static_cast<size_t>(g.font)], static_cast<int>(g.code));
            fz_append_printf(ctx, drawing, "q %g %g %g rg ", g.red, g.green, g.blue);
            if (g.alpha < 1) {
                pdf_obj* state = pdf_new_dict(ctx, doc, 2);
                char name[32];
                fz_try(ctx) {
                    pdf_dict_put(ctx, state, PDF_NAME(Type), PDF_NAME(ExtGState));
                    pdf_dict_put_real(ctx, state, PDF_NAME(ca), g.alpha);
                    PutUnused(ctx, states, "FvGs", state, name);
                }
                fz_always(ctx) pdf_drop_obj(ctx, state);
                fz_catch(ctx) fz_rethrow(ctx);
                fz_append_printf(ctx, drawing, "/%s gs ", name);
            }
            const TransformMatrix& m = g.matrix;
            fz_append_printf(ctx, drawing, "BT /%s 1 Tf %g %g %g %g %g %g Tm <%04x> Tj ET Q\n",
                             fontNames[static_cast<size_t>(g.font)].data(), m.m11, m.m12, m.m21, m.m22, m.dx, m.dy,
                             gid & 0xFFFF);
        }
        AppendContent(ctx, doc, page, drawing);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, drawing);
        pdf_drop_obj(ctx, page);
        for (fz_font* font : fonts)
            fz_drop_font(ctx, font);
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

bool RemoveText(fz_context* ctx, pdf_document* doc, int pageIndex, const Box& bounds, const std::u32string& text,
                bool* found) {
    *found = false;
    if (!StartOperation(ctx, doc, "Remove text"))
        return false;
    TextPass pass;
    pass.bounds = fz_make_rect(bounds.left - 1, bounds.bottom - 1, bounds.right + 1, bounds.top + 1);
    pdf_page* page = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_page(ctx, doc, pageIndex);
        RunTextFilter(ctx, doc, page, &pass);
        ok = true;
    }
    fz_catch(ctx) ok = false;
    if (ok) {
        pass.drop = Spelling(pass.inside, text);
        pass.collect = false;
        *found = !pass.drop.empty();
    }
    if (*found) {
        fz_try(ctx) RunTextFilter(ctx, doc, page, &pass);
        fz_catch(ctx) ok = false;
    }
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    EndOperation(ctx, doc);
    return ok && *found;
}

}  // namespace Zarvel::PDF::Core::Mu
