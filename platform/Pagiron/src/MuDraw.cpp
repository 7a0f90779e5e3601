// Drawing onto pages: added images.
#include "MuContent.h"
#include "MuPageWrite.h"
#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Zarvel::PDF::Core::Mu {
namespace {

// A dictionary the page alone owns: an inherited or shared one is copied first.
pdf_obj* OwnDict(fz_context* ctx, pdf_document* doc, pdf_obj* holder, pdf_obj* key, pdf_obj* current) {
    // A direct dictionary belongs to its holder and is edited in place. An indirect one may be
    // referred to from other pages too, so it falls through to the copy.
    if (current && !pdf_is_indirect(ctx, current) && pdf_is_dict(ctx, current))
        return current;
    // The copy is shallow: its entries may still be shared, which is why OwnResources calls this
    // once per level. A missing or non-dictionary value gives an empty dictionary.
    pdf_obj* copy = pdf_is_dict(ctx, current) ? pdf_copy_dict(ctx, current) : pdf_new_dict(ctx, doc, 4);
    // The holder takes over the reference, so callers get a borrowed pointer and must not drop it.
    pdf_dict_put_drop(ctx, holder, key, copy);
    return copy;
}

}  // namespace

pdf_obj* OwnResources(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* kind) {
    pdf_obj* resources = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    if (!resources)
        resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    resources = OwnDict(ctx, doc, page, PDF_NAME(Resources), resources);
    return OwnDict(ctx, doc, resources, kind, pdf_dict_get(ctx, resources, kind));
}

// Tries prefix0, prefix1 and so on: with FvIm0 and FvIm1 taken, the value goes in as FvIm2. The
// chosen name stays in `name` for the content stream to use. The prefix must leave room for the
// digits in 32 bytes, since truncated names would stop differing.
void PutUnused(fz_context* ctx, pdf_obj* dict, const char* prefix, pdf_obj* value, char (&name)[32]) {
    for (int i = 0;; ++i) {
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        if (!pdf_dict_gets(ctx, dict, name))
            break;
    }
    pdf_dict_puts(ctx, dict, name, value);
}

// The page's Contents becomes an array of a "q" stream, the old streams and a last stream of "Q"
// plus the drawing. Two old streams thus give four entries. The pair restores the graphics state,
// so a matrix or colour the old content sets does not carry over into the drawing.
void AppendContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_buffer* drawing) {
    fz_buffer* before = nullptr;
    fz_buffer* after = nullptr;
    pdf_obj* contents = nullptr;
    // MuPDF's exceptions use longjmp; without fz_var, values assigned inside the try could be lost
    // before the cleanup reads them.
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
        // The entries go into a new array, leaving the old one unchanged in case another page
        // refers to it.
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

// `bgra` must hold width * height * 4 bytes, rows from the top without padding. Any MuPDF error
// gives false instead of being thrown on.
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
                // The size_t cast keeps the offset from overflowing int on large images. At width
                // 10, pixel (2, 1) starts at byte (10 + 2) * 4 = 48.
                const uint8_t* src = bgra.data() + (size_t(y) * width + x) * 4;
                unsigned char* dst = color->samples + y * color->stride + x * 3;
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                if (alpha)
                    alpha->samples[y * alpha->stride + x] = src[3];
            }
        // Alpha travels as a separate grey image used as the mask; without it maskImage stays null
        // and the image is opaque.
        if (alpha)
            maskImage = fz_new_image_from_pixmap(ctx, alpha, nullptr);
        image = fz_new_image_from_pixmap(ctx, color, maskImage);
        ref = pdf_add_image(ctx, doc, image);

        page = pdf_load_object(ctx, doc, pageObject);
        char name[32];
        PutUnused(ctx, OwnResources(ctx, doc, page, PDF_NAME(XObject)), "FvIm", ref, name);
        drawing = fz_new_buffer(ctx, 128);
        // An image fills the unit square, so the matrix alone sets its size and place: 200 0 0 100
        // 50 60 draws it 200 wide and 100 high at (50, 60).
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
    // Reached after success and failure alike, so the operation started above does not stay open.
    EndOperation(ctx, doc);
    return ok;
}

}  // namespace Zarvel::PDF::Core::Mu
