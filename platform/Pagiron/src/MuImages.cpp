/*
 * Lists the images a page's display list draws, decodes one of them to straight-alpha BGRA, and
 * removes one from a page's content. Listing and decoding replay the list through the same small
 * device, which numbers images in drawing order, so a serial from ListImages is valid in
 * DecodeImage only for the same list. RemoveImage takes no serial: it filters the page content and
 * picks the image by its matrix, inside one document operation.
 */
#include "MuContent.h"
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

// Collects the images a display list draws, or keeps the one with a wanted serial.
struct ImageDevice {
    // Must stay the first member: FillImage casts the fz_device pointer straight back to
    // ImageDevice.
    fz_device super;
    fz_matrix toUser;
    std::vector<PlacedImage>* placed;
    int serial;
    int wanted;
    fz_image* image;
};

void FillImage(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    auto* d = reinterpret_cast<ImageDevice*>(device);
    // Counted in both modes and before any test, so listing and decoding give an image the same
    // number.
    const int serial = d->serial++;
    // A non-null `placed` selects listing; otherwise the device looks for `wanted`.
    if (d->placed) {
        // MuPDF's image matrix has the first row at y = 0; PDF's has it at y = 1.
        const fz_matrix m = fz_concat(fz_make_matrix(1, 0, 0, -1, 0, 1), fz_concat(ctm, d->toUser));
        d->placed->push_back({TransformMatrix{m.a, m.b, m.c, m.d, m.e, m.f}, serial});
    } else if (serial == d->wanted && !d->image) {
        // The extra reference lets the image outlive the replay; DecodeImage drops it.
        d->image = fz_keep_image(ctx, image);
    }
}

bool RunImageDevice(fz_context* ctx, fz_display_list* list, ImageDevice* state) {
    fz_device* device = nullptr;
    bool ok = false;
    fz_var(device);
    fz_var(ok);
    fz_try(ctx) {
        auto* d = fz_new_derived_device(ctx, ImageDevice);
        device = &d->super;
        device->fill_image = FillImage;
        d->toUser = state->toUser;
        d->placed = state->placed;
        d->serial = 0;
        d->wanted = state->wanted;
        d->image = nullptr;
        // The identity matrix and infinite rectangle keep the list's own coordinates and cull
        // nothing, so the numbering does not depend on a visible area.
        fz_run_display_list(ctx, list, device, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, device);
        // Copied out before the device, and `d` with it, is freed below; the image reference
        // passes to the caller.
        state->image = d->image;
        ok = true;
    }
    fz_always(ctx) fz_drop_device(ctx, device);
    fz_catch(ctx) ok = false;
    return ok;
}

// Gray samples of a pixmap of n = 1 at another size, nearest neighbour.
unsigned char SampleAt(fz_pixmap* mask, int x, int y, int w, int h) {
    // With a mask 50 wide and a target 100 wide, x = 99 reads column 49.
    const int mx = std::min(mask->w - 1, x * mask->w / w);
    const int my = std::min(mask->h - 1, y * mask->h / h);
    return mask->samples[my * mask->stride + mx * mask->n];
}

struct RemoveState {
    TransformMatrix matrix;
    bool found;
};

// The tolerance is relative to `a` but never below 0.001: at 500 it allows 0.5, at 0.2 it allows
// 0.001.
bool Near(double a, double b) { return std::abs(a - b) <= 1e-3 * std::max(1.0, std::abs(a)); }

fz_image* DropMatchingImage(fz_context* ctx, void* opaque, fz_matrix ctm, const char*, fz_image* image) {
    auto* s = static_cast<RemoveState*>(opaque);
    const TransformMatrix& m = s->matrix;
    if (!s->found && Near(ctm.a, m.m11) && Near(ctm.b, m.m12) && Near(ctm.c, m.m21) && Near(ctm.d, m.m22) &&
        Near(ctm.e, m.dx) && Near(ctm.f, m.dy)) {
        // Only the first match goes; a second image drawn with the same matrix stays.
        s->found = true;
        return nullptr;
    }
    return fz_keep_image(ctx, image);
}

}  // namespace

bool ListImages(fz_context* ctx, fz_display_list* list, const PageTransform& toUser, std::vector<PlacedImage>* out) {
    ImageDevice state{};
    state.toUser = fz_make_matrix(toUser.a, toUser.b, toUser.c, toUser.d, toUser.e, toUser.f);
    state.placed = out;
    // Serials start at 0, so -1 matches none.
    state.wanted = -1;
    return RunImageDevice(ctx, list, &state);
}

bool DecodeImage(fz_context* ctx, fz_display_list* list, int serial, double maxPixels, int* width, int* height,
                 std::vector<uint8_t>* bgra) {
    ImageDevice state{};
    // `placed` stays null from the value-initialisation, which puts the device in keep mode.
    state.wanted = serial;
    if (!RunImageDevice(ctx, list, &state) || !state.image)
        return false;
    fz_image* image = state.image;
    fz_pixmap* base = nullptr;
    fz_pixmap* converted = nullptr;
    fz_pixmap* mask = nullptr;
    bool ok = false;
    fz_var(base);
    fz_var(converted);
    fz_var(mask);
    fz_var(ok);
    fz_try(ctx) {
        const double pixels = double(image->w) * image->h;
        // The root spreads the reduction over both sides: 4000 x 3000 with a limit of 3,000,000
        // gives 0.5, so 2000 x 1500.
        const double scale = pixels > maxPixels ? std::sqrt(maxPixels / pixels) : 1.0;
        int w = std::max(1, int(image->w * scale));
        int h = std::max(1, int(image->h * scale));
        base = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, &w, &h);
        converted = fz_convert_pixmap(ctx, base, fz_device_bgr(ctx), nullptr, nullptr, fz_default_color_params, 1);
        // The mask comes at its own size, which may differ from the image's; SampleAt bridges the
        // two.
        if (image->mask)
            mask = fz_get_pixmap_from_image(ctx, image->mask, nullptr, nullptr, nullptr, nullptr);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, base);
        fz_drop_image(ctx, image);
    }
    fz_catch(ctx) ok = false;
    if (ok) {
        // The decoder may hand back more than asked; sample down to the bound.
        const double pixels = double(converted->w) * converted->h;
        const double scale = pixels > maxPixels ? std::sqrt(maxPixels / pixels) : 1.0;
        const int w = std::max(1, int(converted->w * scale));
        const int h = std::max(1, int(converted->h * scale));
        const int n = converted->n;
        bgra->assign(size_t(w) * h * 4, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = std::min(converted->w - 1, int(x / scale));
                const int sy = std::min(converted->h - 1, int(y / scale));
                const unsigned char* src = converted->samples + sy * converted->stride + sx * n;
                uint8_t* dst = bgra->data() + (size_t(y) * w + x) * 4;
                // MuPDF's alpha is premultiplied; ours is straight.
                const int a = n > 3 ? src[3] : 255;
                // Undoes the premultiplication: 64 at alpha 128 becomes 127. Zero alpha would
                // divide by zero, and a colour above its alpha would pass 255.
                for (int k = 0; k < 3; ++k)
                    dst[k] = static_cast<uint8_t>(a == 0 ? 0 : std::min(255, src[k] * 255 / a));
                dst[3] = static_cast<uint8_t>(a);
                if (mask && mask->n >= 1)
                    dst[3] = static_cast<uint8_t>(dst[3] * SampleAt(mask, x, y, w, h) / 255);
            }
        *width = w;
        *height = h;
    }
    // Dropped only here because the loop above reads both; after a failure either may still be
    // null, which MuPDF's drop functions accept.
    fz_drop_pixmap(ctx, converted);
    fz_drop_pixmap(ctx, mask);
    return ok;
}

bool RemoveImage(fz_context* ctx, pdf_document* doc, int pageIndex, const TransformMatrix& matrix, bool* found) {
    // On this early return `*found` is left unwritten.
    if (!StartOperation(ctx, doc, "Remove image"))
        return false;
    pdf_page* page = nullptr;
    RemoveState state{matrix, false};
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_page(ctx, doc, pageIndex);
        pdf_filter_options options{};
        options.opaque = &state;
        options.image_filter = DropMatchingImage;
        options.recurse = 1;
        options.instance_forms = 1;  // form XObjects other pages use stay as they are
        options.sanitize = 1;
        pdf_filter_page_contents(ctx, doc, page, &options);
        ok = true;
    }
    fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) ok = false;
    // Reached after success and failure alike, so a started operation is closed either way.
    EndOperation(ctx, doc);
    *found = state.found;
    // A page filtered without a match also returns false.
    return ok && state.found;
}

}  // namespace Zarvel::PDF::Core::Mu
