/*
 * Reads and edits the annotations of a page: link areas and their targets, the highlight under a
 * point, and the removal or addition of an annotation. An annotation is addressed by its position
 * in the page's /Annots array, which ReadLinkAreas and FindHighlight report and ReadLinkTarget and
 * RemoveAnnotation take, so a removal makes later positions stale. Boxes are in PDF coordinates, y
 * growing upwards. MuPDF errors are caught in the public functions and returned as false, and the
 * two that edit run between StartOperation and EndOperation.
 */
#include "MuContent.h"
#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF::Core::Mu {
namespace {

constexpr int kHidden = 1 << 1;
constexpr int kNoView = 1 << 5;

// A missing /F reads as 0, which is visible. Flags of 36 (32 + 4) include kNoView and hide the
// annotation; 4 alone does not.
bool Visible(fz_context* ctx, pdf_obj* annot) {
    const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
    return (flags & (kHidden | kNoView)) == 0;
}

// Puts the corners in order as left, top, right, bottom: [100 700 50 680] becomes 50, 700, 100,
// 680.
Box RectBox(fz_context* ctx, pdf_obj* rect) {
    const fz_rect r = pdf_to_rect(ctx, rect);
    return {std::min(r.x0, r.x1), std::max(r.y0, r.y1), std::max(r.x0, r.x1), std::min(r.y0, r.y1)};
}

// The bounds of quad q of a /QuadPoints array.
Box QuadBox(fz_context* ctx, pdf_obj* quads, int q) {
    // The box starts inside out, so the first point sets all four sides. Minimum and maximum make
    // the order of the corners irrelevant; a slanted quad yields its upright bounds. Quad 1 starts
    // at element 8, and its point k = 2 is elements 12 and 13.
    Box box{INFINITY, -INFINITY, -INFINITY, INFINITY};
    for (int k = 0; k < 4; ++k) {
        const double x = pdf_array_get_real(ctx, quads, 8 * q + 2 * k);
        const double y = pdf_array_get_real(ctx, quads, 8 * q + 2 * k + 1);
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.bottom = std::min(box.bottom, y);
        box.top = std::max(box.top, y);
    }
    return box;
}

bool Contains(const Box& b, double x, double y) { return x >= b.left && x <= b.right && y >= b.bottom && y <= b.top; }

// Reads an explicit destination array: [page /XYZ left top zoom], [page /FitH top], ...
void ReadDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest, LinkTarget* out) {
    // A destination that is no array is a name or string to look up in the document. The result
    // may be the array itself or a dictionary holding it under /D.
    if (!pdf_is_array(ctx, dest)) {
        dest = pdf_lookup_dest(ctx, doc, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    }
    if (!pdf_is_array(ctx, dest))
        return;
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    // The page may be given as an index instead of a reference. Either way it must end as a
    // reference, since a direct object has no number to report; otherwise `out` is left as it was.
    if (pdf_is_int(ctx, page))
        page = pdf_lookup_page_obj(ctx, doc, pdf_to_int(ctx, page));
    if (!pdf_is_indirect(ctx, page) || !pdf_is_dict(ctx, page))
        return;
    out->pageObject = pdf_to_num(ctx, page);
    pdf_obj* kind = pdf_array_get(ctx, dest, 1);
    // A coordinate that is null or absent leaves its flag alone, so the caller can tell it from a
    // stated 0.
    auto number = [&](int at, bool* has, double* value) {
        pdf_obj* v = pdf_array_get(ctx, dest, at);
        if (pdf_is_number(ctx, v)) {
            *has = true;
            *value = pdf_to_real(ctx, v);
        }
    };
    if (pdf_name_eq(ctx, kind, PDF_NAME(XYZ))) {
        number(2, &out->hasX, &out->x);
        number(3, &out->hasY, &out->y);
    } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitH)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBH))) {
        number(2, &out->hasY, &out->y);
    } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitV)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBV))) {
        number(2, &out->hasX, &out->x);
    } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitR))) {
        // /FitR lists left, bottom, right, top from element 2, so the top is element 5.
        number(2, &out->hasX, &out->x);
        number(5, &out->hasY, &out->y);
    }
}

}  // namespace

bool ReadLinkAreas(fz_context* ctx, pdf_document* doc, int pageObject, std::vector<LinkArea>* out) {
    pdf_obj* page = nullptr;
    bool ok = false;
    // fz_try is built on setjmp: locals changed inside it and read after a throw need fz_var, or
    // their values may be lost.
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        // A page without /Annots has length 0: no areas, and still success.
        const int n = pdf_array_len(ctx, annots);
        out->reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            pdf_obj* annot = pdf_array_get(ctx, annots, i);
            // A direct annotation has object number 0, so the position is what tells such links
            // apart.
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
                out->push_back({RectBox(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect))), pdf_to_num(ctx, annot), i});
        }
        ok = true;
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) ok = false;
    return ok;
}

bool ReadLinkTarget(fz_context* ctx, pdf_document* doc, int pageObject, int position, LinkTarget* out) {
    pdf_obj* page = nullptr;
    bool ok = false;
    const char* uri = nullptr;
    size_t uriSize = 0;
    fz_var(page);
    fz_var(ok);
    fz_var(uri);
    fz_var(uriSize);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), position);
        pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
        pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        pdf_obj* kind = pdf_dict_get(ctx, action, PDF_NAME(S));
        // /Dest takes precedence over a GoTo action. A link with neither, or a position past the
        // end, fills in nothing yet returns true: the result tells whether reading failed, not
        // whether there is a target.
        if (dest)
            ReadDestination(ctx, doc, dest, out);
        else if (pdf_name_eq(ctx, kind, PDF_NAME(GoTo)))
            ReadDestination(ctx, doc, pdf_dict_get(ctx, action, PDF_NAME(D)), out);
        if (pdf_name_eq(ctx, kind, PDF_NAME(URI)))
            uri = pdf_to_string(ctx, pdf_dict_get(ctx, action, PDF_NAME(URI)), &uriSize);
        ok = true;
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) ok = false;
    // The page object is cached by the document, so the string stays valid here.
    if (ok && uri)
        out->uri.assign(uri, uriSize);
    return ok;
}

bool FindHighlight(fz_context* ctx, pdf_document* doc, int pageObject, double x, double y, Highlight* out) {
    pdf_obj* page = nullptr;
    pdf_obj* found = nullptr;
    int position = -1;
    fz_var(page);
    fz_var(found);
    fz_var(position);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        // Later annotations are drawn over earlier ones, so searching from the end finds the
        // topmost highlight.
        for (int i = pdf_array_len(ctx, annots) - 1; i >= 0 && !found; --i) {
            pdf_obj* annot = pdf_array_get(ctx, annots, i);
            if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Highlight)) ||
                !Visible(ctx, annot))
                continue;
            pdf_obj* quads = pdf_dict_get(ctx, annot, PDF_NAME(QuadPoints));
            // Integer division drops an incomplete last quad: 20 numbers make 2 quads.
            const int n = pdf_array_len(ctx, quads) / 8;
            for (int q = 0; q < n && !found; ++q) {
                if (Contains(QuadBox(ctx, quads, q), x, y)) {
                    // Borrowed from the page object, so it is read only before the page is
                    // dropped; afterwards it is just compared with null.
                    found = annot;
                    position = i;
                }
            }
        }
        if (found) {
            out->position = position;
            pdf_obj* quads = pdf_dict_get(ctx, found, PDF_NAME(QuadPoints));
            const int n = pdf_array_len(ctx, quads) / 8;
            for (int q = 0; q < n; ++q) {
                out->quads.push_back(QuadBox(ctx, quads, q));
            }
            pdf_obj* c = pdf_dict_get(ctx, found, PDF_NAME(C));
            const int components = pdf_array_len(ctx, c);
            // Yellow stands in when /C is absent or has an unexpected number of components.
            float rgb[3] = {1, 1, 0};
            if (components == 1) {
                rgb[0] = rgb[1] = rgb[2] = pdf_array_get_real(ctx, c, 0);
            } else if (components == 3) {
                for (int k = 0; k < 3; ++k)
                    rgb[k] = pdf_array_get_real(ctx, c, k);
            } else if (components == 4) {
                // CMYK to RGB: magenta 0.2 with black 0.5 gives green 0.8 * 0.5 = 0.4, stored as
                // 102.
                const float k4 = pdf_array_get_real(ctx, c, 3);
                for (int k = 0; k < 3; ++k)
                    rgb[k] = (1 - pdf_array_get_real(ctx, c, k)) * (1 - k4);
            }
            pdf_obj* ca = pdf_dict_get(ctx, found, PDF_NAME(CA));
            const double opacity = pdf_is_number(ctx, ca) ? pdf_to_real(ctx, ca) : 1.0;
            auto byte = [](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            out->color = {byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), byte(opacity)};
        }
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) found = nullptr;
    return found != nullptr;
}

bool RemoveAnnotation(fz_context* ctx, pdf_document* doc, int pageObject, int position) {
    // Once this succeeds, every path must reach EndOperation; hence errors are caught and no
    // branch returns early.
    if (!StartOperation(ctx, doc, "Remove annotation"))
        return false;
    pdf_obj* page = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        pdf_obj* annot = pdf_array_get(ctx, annots, position);
        if (annot) {
            // The popup is an entry of its own in the same array and would stay behind without its
            // parent.
            pdf_obj* popup = pdf_dict_get(ctx, annot, PDF_NAME(Popup));
            pdf_array_delete(ctx, annots, position);
            // Runs backwards so that a deletion does not shift entries still to be compared.
            for (int i = pdf_array_len(ctx, annots) - 1; popup && i >= 0; --i)
                if (!pdf_objcmp(ctx, pdf_array_get(ctx, annots, i), popup))
                    pdf_array_delete(ctx, annots, i);
            ok = true;
        }
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

// Takes the page's index, unlike the functions above, which take its object number.
bool AddHighlight(fz_context* ctx, pdf_document* doc, int pageIndex, const std::vector<Box>& quads,
                  const Color& color) {
    if (!StartOperation(ctx, doc, "Add highlight"))
        return false;
    pdf_page* page = nullptr;
    pdf_annot* annot = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(annot);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_page(ctx, doc, pageIndex);
        fz_rect media;
        fz_matrix ctm;
        // The matrix leads from PDF coordinates to MuPDF's, whose y grows downwards: on an
        // unrotated page 792 high with its origin at 0, a top of 700 becomes 92.
        pdf_page_transform(ctx, page, &media, &ctm);
        annot = pdf_create_annot(ctx, page, PDF_ANNOT_HIGHLIGHT);
        for (const Box& b : quads) {
            // MuPDF takes quads in its page space.
            fz_quad q;
            q.ul = fz_transform_point(fz_make_point(b.left, b.top), ctm);
            q.ur = fz_transform_point(fz_make_point(b.right, b.top), ctm);
            q.ll = fz_transform_point(fz_make_point(b.left, b.bottom), ctm);
            q.lr = fz_transform_point(fz_make_point(b.right, b.bottom), ctm);
            pdf_add_annot_quad_point(ctx, annot, q);
        }
        const float rgb[3] = {color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f};
        pdf_set_annot_color(ctx, annot, 3, rgb);
        pdf_set_annot_opacity(ctx, annot, color.alpha / 255.0f);
        // Builds the appearance from the quads, colour and opacity, so it comes after they are
        // set.
        pdf_update_annot(ctx, annot);
        ok = true;
    }
    // Runs after a failure too, when either pointer may still be null; both drop functions accept
    // that.
    fz_always(ctx) {
        pdf_drop_annot(ctx, annot);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

}  // namespace Zarvel::PDF::Core::Mu
