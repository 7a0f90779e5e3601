/*
 * Turns what MuPDF draws on a page into text data placed by the caller's toUser transform: lines
 * of characters with boxes, origins, fonts and colours, and the places of translucent glyphs.
 * ExtractText reads a recorded display list, while ExtractPageText runs the page itself through a
 * structured text device; both pass the result to Collect, which does the mapping. PageTransformOf
 * gives the matrix from PDF user space to MuPDF's page space, and Inverted turns it round. The
 * functions returning bool catch MuPDF's errors themselves and report them as false.
 */
#include "MuContent.h"
#include "MuCookie.h"
#include "MuShownPage.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Zarvel::PDF::Core::Mu {
namespace {

fz_matrix ToFz(const PageTransform& t) {
    return fz_make_matrix(static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                          static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f));
}

Box BoundsOf(const PageTransform& t, const fz_quad& q) {
    if (t.b == 0 && t.c == 0) {
        // An upright page (the rule): x' follows x alone and y' y alone, each monotonically even
        // as rounded, so the box of the mapped corners is the mapped box of the corners: two
        // mappings for each character of the page's text instead of four.
        const double x0 = std::min(std::min(q.ul.x, q.ur.x), std::min(q.ll.x, q.lr.x));
        const double x1 = std::max(std::max(q.ul.x, q.ur.x), std::max(q.ll.x, q.lr.x));
        const double y0 = std::min(std::min(q.ul.y, q.ur.y), std::min(q.ll.y, q.lr.y));
        const double y1 = std::max(std::max(q.ul.y, q.ur.y), std::max(q.ll.y, q.lr.y));
        // A negative factor swaps the ends. With d = -1 and f = 792, y0 = 100 and y1 = 112 become
        // 692 and 680, so the top of the box comes from y0: top 692, bottom 680.
        const double fromX0 = t.a * x0 + t.e, fromX1 = t.a * x1 + t.e;
        const double fromY0 = t.d * y0 + t.f, fromY1 = t.d * y1 + t.f;
        const bool xUp = t.a >= 0, yUp = t.d >= 0;
        return {xUp ? fromX0 : fromX1, yUp ? fromY1 : fromY0, xUp ? fromX1 : fromX0, yUp ? fromY0 : fromY1};
    }
    const fz_point points[4] = {q.ul, q.ur, q.ll, q.lr};
    // Starts inside out, so the first mapped corner sets all four sides. A turned or skewed page
    // needs all four corners, as each coordinate then depends on both x and y.
    Box box{INFINITY, -INFINITY, -INFINITY, INFINITY};
    for (const fz_point& p : points) {
        double x = 0, y = 0;
        t.Map(p.x, p.y, &x, &y);
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::max(box.top, y);
        box.bottom = std::min(box.bottom, y);
    }
    return box;
}

// The device must stay the first member: MuPDF hands callbacks a pointer to it, which FillText
// casts back to the whole struct. The vector belongs to the caller and must outlive the run.
struct AlphaDevice {
    fz_device super;
    fz_matrix toUser;
    std::vector<GlyphAlpha>* out;
};

void FillText(fz_context*, fz_device* device, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
              float alpha, fz_color_params) {
    auto* d = reinterpret_cast<AlphaDevice*>(device);
    // Opaque text leaves no entry, so a glyph missing from the result was not filled with an alpha
    // below 1.
    if (alpha >= 1)
        return;
    // fz_concat applies its left matrix first: ctm, then toUser. Item positions already include
    // the text matrix's placement, so span->trm is not applied again.
    const fz_matrix m = fz_concat(ctm, d->toUser);
    for (const fz_text_span* span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i) {
            const fz_point p = fz_transform_point_xy(span->items[i].x, span->items[i].y, m);
            d->out->push_back({p.x, p.y, alpha});
        }
}

}  // namespace

bool TranslucentGlyphs(fz_context* ctx, fz_display_list* list, const PageTransform& toUser,
                       std::vector<GlyphAlpha>* out) {
    fz_device* device = nullptr;
    bool ok = false;
    // Without fz_var, a local changed inside fz_try may have lost its value once an error jumps
    // out, and the clean-up would drop the wrong pointer.
    fz_var(device);
    fz_var(ok);
    fz_try(ctx) {
        auto* d = fz_new_derived_device(ctx, AlphaDevice);
        device = &d->super;
        device->fill_text = FillText;
        d->toUser = ToFz(toUser);
        d->out = out;
        // Run with the identity, because FillText applies toUser itself; the infinite rectangle
        // keeps anything from being culled.
        fz_run_display_list(ctx, list, device, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, device);
        ok = true;
    }
    fz_always(ctx) fz_drop_device(ctx, device);
    fz_catch(ctx) ok = false;
    return ok;
}

// Computed in floats, so mapping a point there and back agrees only to float precision.
PageTransform PageTransform::Inverted() const {
    const fz_matrix inverse = fz_invert_matrix(ToFz(*this));
    return {inverse.a, inverse.b, inverse.c, inverse.d, inverse.e, inverse.f};
}

// Writes the result only after the last call that can throw, so a failure leaves it as it was. An
// unrotated page 792 points high with its origin at 0,0 gives {1, 0, 0, -1, 0, 792}, which takes
// (72, 720) to (72, 72).
bool PageTransformOf(fz_context* ctx, pdf_document* doc, int pageObject, PageTransform* out) {
    pdf_obj* page = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        fz_rect media;
        fz_matrix ctm;
        pdf_page_obj_transform(ctx, page, &media, &ctm);
        *out = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
        ok = true;
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) ok = false;
    return ok;
}

namespace {

// The lines and characters of MuPDF's structured text, mapped back to user space; throws nothing.
void Collect(fz_context* ctx, fz_stext_page* text, const PageTransform& toUser, PageTextData* out) {
    std::unordered_map<fz_font*, int> fonts;
    // An upper bound for the reserve: lines without characters are counted here but skipped below.
    size_t lineCount = 0;
    for (fz_stext_block* block = text->first_block; block; block = block->next)
        if (block->type == FZ_STEXT_BLOCK_TEXT)
            for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                ++lineCount;
    out->lines.reserve(lineCount);
    fz_font* lastFont = nullptr;
    // Below zero until a font has been looked up. A first character with a null font equals
    // lastFont, and without this test it would be given index -1.
    int lastIndex = -1;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            if (!line->first_char)
                continue;
            TextLine& l = out->lines.emplace_back();
            // The direction is a vector; only the linear part of the transform applies.
            const double dx = toUser.a * line->dir.x + toUser.c * line->dir.y;
            const double dy = toUser.b * line->dir.x + toUser.d * line->dir.y;
            const double length = std::hypot(dx, dy);
            // A zero vector cannot be normalised; the line then keeps its default direction.
            if (length > 0) {
                l.dirX = dx / length;
                l.dirY = dy / length;
            }
            // Real bounds are certain to follow, since a line without characters was skipped
            // above.
            l.bounds = {INFINITY, -INFINITY, -INFINITY, INFINITY};
            size_t charCount = 0;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
                ++charCount;
            l.chars.reserve(charCount);
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                TextChar& c = l.chars.emplace_back();
                // A negative code would turn into a huge unsigned one, -1 into 0xFFFFFFFF, so it
                // becomes the replacement character.
                c.code = ch->c < 0 ? 0xFFFD : static_cast<uint32_t>(ch->c);
                c.box = BoundsOf(toUser, ch->quad);
                toUser.Map(ch->origin.x, ch->origin.y, &c.originX, &c.originY);
                c.size = ch->size;
                c.rgb = static_cast<uint32_t>(ch->color) & 0xFFFFFFu;
                // Runs of one font are the rule: the map is asked only when it changes.
                if (ch->font != lastFont || lastIndex < 0) {
                    // The index is the list's size before the push below, so the two must stay
                    // together: the first new font of an empty list gets 0, the next 1. A null
                    // font gets an entry too, which keeps every character's index valid.
                    auto [it, added] = fonts.emplace(ch->font, static_cast<int>(out->fonts.size()));
                    if (added) {
                        FontInfo info;
                        if (ch->font) {
                            const char* name = fz_font_name(ctx, ch->font);
                            info.name = name ? name : "";
                            info.bold = fz_font_is_bold(ctx, ch->font) != 0;
                            info.italic = fz_font_is_italic(ctx, ch->font) != 0;
                        }
                        out->fonts.push_back(info);
                    }
                    lastFont = ch->font;
                    lastIndex = it->second;
                }
                c.font = lastIndex;
                l.bounds.left = std::min(l.bounds.left, c.box.left);
                l.bounds.right = std::max(l.bounds.right, c.box.right);
                l.bounds.top = std::max(l.bounds.top, c.box.top);
                l.bounds.bottom = std::min(l.bounds.bottom, c.box.bottom);
            }
        }
    }
}

// Text drawn entirely outside the page (a long code line running off its edge) is not what the
// user sees: searches, selections and copies leave it out, as other readers do.
fz_stext_options TextOptions() {
    fz_stext_options options{};
    // Both extractors share these flags, so they treat whitespace and the page edge alike.
    options.flags = FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_MEDIABOX_CLIP;
    return options;
}

}  // namespace

bool ExtractText(fz_context* ctx, fz_display_list* list, const PageTransform& toUser, PageTextData* out) {
    const fz_stext_options options = TextOptions();
    fz_stext_page* text = nullptr;
    fz_var(text);
    fz_try(ctx) text = fz_new_stext_page_from_display_list(ctx, list, &options);
    // Returning is allowed here, but not inside fz_try, where it would leave MuPDF's error stack
    // unbalanced.
    fz_catch(ctx) return false;
    Collect(ctx, text, toUser, out);
    fz_drop_stext_page(ctx, text);
    return true;
}

// The cookie is dereferenced and must not be null. On failure nothing is added to the result,
// since Collect runs only after the whole page has.
bool ExtractPageText(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, const PageTransform& toUser,
                     PageTextData* out, Cookie* cookie) {
    const fz_stext_options options = TextOptions();
    ShownPage shown;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    bool ok = false;
    fz_var(shown);
    fz_var(text);
    fz_var(device);
    fz_var(ok);
    fz_try(ctx) {
        LoadShownPage(ctx, doc, pageIndex, pageObject, &shown);
        // Needs the bounds LoadShownPage has just set: the clip flag drops text outside them.
        text = fz_new_stext_page(ctx, shown.bounds);
        device = fz_new_stext_device(ctx, text, &options);
        RunShownPage(ctx, doc, shown, device, fz_identity, "View", &cookie->cookie);
        // Closing finishes pending output and can throw, so it comes inside the try and before
        // success is noted.
        fz_close_device(ctx, device);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        DropShownPage(ctx, &shown);
    }
    fz_catch(ctx) ok = false;
    if (ok)
        Collect(ctx, text, toUser, out);
    // Dropped only now because Collect reads it after the try; it is null when the page failed to
    // load.
    fz_drop_stext_page(ctx, text);
    return ok;
}

}  // namespace Zarvel::PDF::Core::Mu
