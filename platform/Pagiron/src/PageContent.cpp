/*
 * Looks up what lies under a point of a page (an image, a text line or a highlight) and adds
 * highlights and images. The lookups ask DocumentCore for the hit and repackage it as an info
 * object, a box or a property map. The additions go the other way: they check and convert the
 * caller's data first and call the core last, so rejected input never reaches the document.
 * Nothing is kept between calls; all state lives in the DocumentCore passed in.
 */
#include "PageContent.h"

#include "PageText.h"
#include "TextRuns.h"

#include <Pagiron/Core/Bitmap.h>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF::Core::Content {
namespace {

// Stored in a property map as uint32_t, so whoever reads "type" back must any_cast to exactly that
// type.
constexpr uint32_t kHighlight = 9;

// Gives the upright box around all four mapped corners, since a turn or skew can make any corner
// the outermost. With m11 0, m12 2, m21 -3, m22 0, dx 10, dy 20, the unit square becomes left 7,
// right 10, bottom 20, top 22.
Box MapBox(const TransformMatrix& m, const Box& b) {
    // Starts inside out, so the first corner replaces every side.
    Box out{INFINITY, -INFINITY, -INFINITY, INFINITY};
    const double xs[2] = {b.left, b.right};
    const double ys[2] = {b.bottom, b.top};
    for (double x : xs)
        for (double y : ys) {
            const double px = m.m11 * x + m.m21 * y + m.dx;
            const double py = m.m12 * x + m.m22 * y + m.dy;
            out.left = std::min(out.left, px);
            out.right = std::max(out.right, px);
            out.bottom = std::min(out.bottom, py);
            out.top = std::max(out.top, py);
        }
    return out;
}

// Owns the decoded pixels: the pointer from GetImageBitmap is valid only while this object lives.
// The matrix is filled in only together with the bitmap, and the frame only together with hasText.
class ObjectInfo final : public IPageObjectInfo {
public:
    bool HasImage() const override { return bitmap != nullptr; }
    TransformMatrix GetImageTransform() const override { return matrix; }
    const IBitmap* GetImageBitmap() const override { return bitmap.get(); }
    bool HasText() const override { return hasText; }
    TextFrame GetTextFrame() const override { return frame; }

    TransformMatrix matrix;
    std::unique_ptr<Bitmap> bitmap;
    bool hasText = false;
    TextFrame frame;
};

// The two points come from the line's upright bounds, but width and height are measured along the
// line's own direction, so they stay true for slanted text. The line needs at least one character
// and a direction of length 1.
TextFrame FrameOf(const Mu::TextLine& line) {
    TextFrame frame;
    frame.first = QPointF(line.bounds.left, line.bounds.top);
    frame.second = QPointF(line.bounds.right, line.bounds.bottom);
    frame.angle = std::atan2(line.dirY, line.dirX);
    // The extents along the baseline and across it.
    double minU = INFINITY, maxU = -INFINITY, minV = INFINITY, maxV = -INFINITY;
    for (const Mu::TextChar& c : line.chars)
        for (double x : {c.box.left, c.box.right})
            for (double y : {c.box.bottom, c.box.top}) {
                // Projects each corner on the baseline (u) and its normal (v). For direction (0,
                // 1), a box from x 10 to 12 and y 0 to 30 gives u 0 to 30 and v -12 to -10: width
                // 30, height 2.
                const double u = x * line.dirX + y * line.dirY;
                const double v = -x * line.dirY + y * line.dirX;
                minU = std::min(minU, u);
                maxU = std::max(maxU, u);
                minV = std::min(minV, v);
                maxV = std::max(maxV, v);
            }
    frame.width = maxU - minU;
    frame.height = maxV - minV;
    return frame;
}

// Straight-alpha BGRA of a bitmap of format 1, 2, 6, 7 or 8; false for any other.
bool ToBgra(const IBitmap& bitmap, std::vector<uint8_t>* out, bool* hasAlpha) {
    const int format = bitmap.GetFormat();
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    const uint8_t* data = bitmap.GetData();
    const int bits = Bitmap::BitsPerPixel(format);
    // A row must hold all its pixels, rounded up to whole bytes: 10 Mono pixels need 2. The 64-bit
    // product cannot overflow for wide bitmaps, and a negative stride fails here too.
    if (!data || w <= 0 || h <= 0 || bits == 0 || bitmap.GetStride() < (int64_t(w) * bits + 7) / 8)
        return false;
    if (format != IBitmap::Mono && format != IBitmap::Gray && format != IBitmap::Bgr && format != IBitmap::Bgrx &&
        format != IBitmap::Bgra)
        return false;
    out->resize(size_t(w) * h * 4);
    *hasAlpha = format == IBitmap::Bgra;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + size_t(y) * bitmap.GetStride();
        for (int x = 0; x < w; ++x) {
            uint8_t* px = out->data() + (size_t(y) * w + x) * 4;
            switch (format) {
            case IBitmap::Mono: {
                // The leftmost pixel is the highest bit: x 10 reads bit 5 of the second byte. A
                // set bit is white.
                const uint8_t v = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                px[0] = px[1] = px[2] = v;
                px[3] = 255;
                break;
            }
            case IBitmap::Gray:
                px[0] = px[1] = px[2] = row[x];
                px[3] = 255;
                break;
            case IBitmap::Bgr:
                std::copy(row + 3 * x, row + 3 * x + 3, px);
                px[3] = 255;
                break;
            default:  // Bgrx, Bgra
                // Copies the fourth byte as well; for Bgrx it is then overwritten, so that filler
                // is not taken for transparency.
                std::copy(row + 4 * x, row + 4 * x + 4, px);
                if (format == IBitmap::Bgrx)
                    px[3] = 255;
            }
        }
    }
    return true;
}

}  // namespace

// Image and text are looked up independently, so one result can carry both; null means neither was
// found.
std::unique_ptr<IPageObjectInfo> ObjectAt(DocumentCore& d, int pageObject, const QPointF& point) {
    auto info = std::make_unique<ObjectInfo>();
    if (const auto image = d.ImageAt(pageObject, point.x(), point.y())) {
        int w = 0, h = 0;
        std::vector<uint8_t> pixels;
        // An image that fails to decode counts as no image, and the text lookup still runs.
        if (d.DecodeImage(pageObject, image->serial, &w, &h, &pixels)) {
            info->matrix = image->matrix;
            info->bitmap = std::make_unique<Bitmap>(IBitmap::Bgra, w, h, w * 4, std::move(pixels));
        }
    }
    const auto text = d.Text(pageObject);
    if (const auto line = LineAt(*text, point)) {
        info->hasText = true;
        info->frame = FrameOf(text->Data().lines[*line]);
    }
    if (!info->HasImage() && !info->HasText())
        return nullptr;
    return info;
}

Box ObjectBounds(DocumentCore& d, int pageObject, const QPointF& point, int type) {
    if (type == Image) {
        const auto image = d.ImageAt(pageObject, point.x(), point.y());
        // An image fills the unit square of its own space, so its matrix alone gives its bounds:
        // scaled by 200 and 100 and moved to (50, 60), it spans 50 to 250 and 60 to 160.
        return image ? MapBox(image->matrix, Box{0, 1, 1, 0}) : Box{};
    }
    if (type == Text) {
        const auto text = d.Text(pageObject);
        const auto line = LineAt(*text, point);
        return line ? text->Data().lines[*line].bounds : Box{};
    }
    return {};
}

std::optional<AnnotationProperties> AnnotationAt(DocumentCore& d, int pageObject, const QPointF& point) {
    const auto found = d.FindHighlight(pageObject, point.x(), point.y());
    if (!found)
        return std::nullopt;
    AnnotationProperties properties;
    properties["rects"] = found->quads;
    properties["color"] = found->color;
    properties["transformMatrix"] = TransformMatrix{};
    properties["type"] = kHighlight;
    return properties;
}

bool AddAnnotation(DocumentCore& d, int page, uint32_t type, const AnnotationProperties& properties) {
    if (type != kHighlight) {
        LOG(WARNING) << "AddAnnotation: type " << type << " is not made by this engine";
        return false;
    }
    std::vector<Box> quads;
    Color color;
    try {
        // A missing key makes at() throw and a value of another type makes any_cast throw; both
        // end in the catch below. The types must match exactly, with no conversion.
        const auto& rects = std::any_cast<const std::vector<Box>&>(properties.at("rects"));
        color = std::any_cast<Color>(properties.at("color"));
        const auto matrix = std::any_cast<TransformMatrix>(properties.at("transformMatrix"));
        for (const Box& box : rects)
            quads.push_back(MapBox(matrix, box));
    } catch (const std::exception& e) {
        LOG(WARNING) << "AddAnnotation: a property is missing or of the wrong type (" << e.what() << ")";
        return false;
    }
    // Brings each channel into 0 to 255: 300 becomes 255 and -5 becomes 0.
    auto clamp = [](int32_t v) { return std::clamp<int32_t>(v, 0, 255); };
    return d.AddHighlight(page, quads, {clamp(color.red), clamp(color.green), clamp(color.blue), clamp(color.alpha)});
}

bool AddImage(DocumentCore& d, int page, const IBitmap* bitmap, const TransformMatrix& matrix) {
    std::vector<uint8_t> bgra;
    bool hasAlpha = false;
    // The null test must come first, as ToBgra dereferences the bitmap.
    if (!bitmap || !ToBgra(*bitmap, &bgra, &hasAlpha)) {
        LOG(WARNING) << "AddImage: no bitmap, or a format other than 1, 2, 6, 7 and 8 ("
                     << (bitmap ? bitmap->GetFormat() : 0) << ")";
        return false;
    }
    return d.AddImage(page, bitmap->GetWidth(), bitmap->GetHeight(), bgra, hasAlpha, matrix);
}

}  // namespace Zarvel::PDF::Core::Content
