#include "PageContent.h"

#include "PageText.h"

#include <Pagiron/Core/Bitmap.h>
#include <Pagiron/Core/TextModel.h>

#include <FontsProvider/SystemFonts.h>

#include <glog/logging.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <typeinfo>

namespace Zarvel::PDF::Core::Content {
namespace {

constexpr uint32_t kHighlight = 9;

bool Contains(const Box& b, const QPointF& p) {
    return p.x() >= b.left && p.x() <= b.right && p.y() >= b.bottom && p.y() <= b.top;
}

Box MapBox(const TransformMatrix& m, const Box& b) {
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

// A run's ids: its line and a digest of its characters, so ids of a changed page are stale.
uint32_t Digest(const Mu::TextLine& line) {
    uint32_t hash = 2166136261u;
    for (const Mu::TextChar& c : line.chars)
        hash = (hash ^ c.code) * 16777619u;
    return hash;
}

const Mu::TextLine* LineOf(const PageText& text, const TextIds& ids) {
    const auto& lines = text.Data().lines;
    if (ids.size() != 2 || ids[0] >= lines.size() || Digest(lines[ids[0]]) != ids[1])
        return nullptr;
    return &lines[ids[0]];
}

std::optional<size_t> LineAt(const PageText& text, const QPointF& point) {
    const auto& lines = text.Data().lines;
    for (size_t i = 0; i < lines.size(); ++i)
        if (Contains(lines[i].bounds, point))
            return i;
    return std::nullopt;
}

std::wstring LineText(const Mu::TextLine& line) {
    std::wstring text;
    for (const Mu::TextChar& c : line.chars)
        text += static_cast<wchar_t>(c.code);
    return text;
}

// Family and style from a base font name: "ABCDEF+Arial-BoldMT" gives ("Arial", "Bold").
std::pair<std::string, std::string> FamilyAndStyle(const Mu::FontInfo& font) {
    std::string name = font.name;
    const size_t plus = name.find('+');
    if (plus == 6)
        name.erase(0, plus + 1);
    std::string style;
    const size_t cut = name.find_first_of("-,");
    if (cut != std::string::npos) {
        style = name.substr(cut + 1);
        name.erase(cut);
        for (const char* tail : {"MT", "PS"})
            if (style.size() > 2 && style.compare(style.size() - 2, 2, tail) == 0)
                style.erase(style.size() - 2);
        if (style == "BoldItalic" || style == "BoldOblique")
            style = "Bold Italic";
        else if (style == "Oblique")
            style = "Italic";
        else if (style == "Roman" || style == "Regular" || style == "Book" || style == "Normal")
            style = "Regular";
    }
    if (style.empty())
        style = font.bold && font.italic ? "Bold Italic" : font.bold ? "Bold" : font.italic ? "Italic" : "Regular";
    const std::string installed = Fonts::MatchFamilyName(name);
    return {installed.empty() ? name : installed, style};
}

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
                std::copy(row + 4 * x, row + 4 * x + 4, px);
                if (format == IBitmap::Bgrx)
                    px[3] = 255;
            }
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<IPageObjectInfo> ObjectAt(DocumentCore& d, int pageObject, const QPointF& point) {
    auto info = std::make_unique<ObjectInfo>();
    if (const auto image = d.ImageAt(pageObject, point.x(), point.y())) {
        int w = 0, h = 0;
        std::vector<uint8_t> pixels;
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
        return image ? MapBox(image->matrix, Box{0, 1, 1, 0}) : Box{};
    }
    if (type == Text) {
        const auto text = d.Text(pageObject);
        const auto line = LineAt(*text, point);
        return line ? text->Data().lines[*line].bounds : Box{};
    }
    return {};
}

TextIds TextIdsAt(DocumentCore& d, int pageObject, const QPointF& point) {
    const auto text = d.Text(pageObject);
    const auto line = LineAt(*text, point);
    if (!line)
        return {};
    return {static_cast<uint32_t>(*line), Digest(text->Data().lines[*line])};
}

std::shared_ptr<ITextModel> TextModelOf(DocumentCore& d, int pageObject, const TextIds& ids) {
    auto model = std::make_shared<TextModel>();
    const auto text = d.Text(pageObject);
    const Mu::TextLine* line = LineOf(*text, ids);
    if (!line)
        return model;
    const Mu::TextChar& start = line->chars.front();
    model->SetTransform({line->dirX, line->dirY, -line->dirY, line->dirX, start.originX, start.originY});
    // Char codes are the glyph indexes of the font the family and style resolve to, the one a
    // rewrite embeds.
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> byFont;
    const std::vector<Mu::GlyphAlpha> translucent = d.TranslucentGlyphs(pageObject);
    auto alphaAt = [&](const Mu::TextChar& c) {
        for (const Mu::GlyphAlpha& g : translucent)
            if (std::abs(g.x - c.originX) < 0.01 && std::abs(g.y - c.originY) < 0.01)
                return static_cast<int32_t>(std::lround(g.alpha * 255));
        return int32_t(255);
    };
    for (const Mu::TextChar& c : line->chars) {
        GlyphModel glyph;
        const double px = c.originX - start.originX;
        const double py = c.originY - start.originY;
        TransformMatrix position;
        position.dx = px * line->dirX + py * line->dirY;
        position.dy = -px * line->dirY + py * line->dirX;
        glyph.SetTransform(position);
        const auto font = FamilyAndStyle(text->Data().fonts[static_cast<size_t>(c.font)]);
        glyph.SetFontFamily(font.first);
        glyph.SetFontStyle(font.second);
        glyph.SetFontSize(c.size);
        glyph.SetColor({int32_t(c.rgb >> 16 & 0xFF), int32_t(c.rgb >> 8 & 0xFF), int32_t(c.rgb & 0xFF), alphaAt(c)});
        glyph.SetCharacter(static_cast<wchar_t>(c.code));
        byFont[font].push_back(model->GetGlyphCount());
        model->AddGlyph(model->GetGlyphCount(), std::move(glyph));
    }
    for (const auto& [font, glyphs] : byFont) {
        const Fonts::FontFile file = Fonts::ResolveFontFile(font.first, font.second);
        std::vector<uint32_t> codes, indexes;
        for (size_t i : glyphs)
            codes.push_back(static_cast<uint32_t>(model->GetGlyphModel(i)->GetCharacter()));
        if (!file.path.empty() && Mu::GlyphIndexes(Mu::Context(), {file.path, file.index}, codes, &indexes))
            for (size_t k = 0; k < glyphs.size(); ++k)
                model->SetGlyphCharCode(glyphs[k], indexes[k]);
    }
    return model;
}

std::pair<Box, std::wstring> TextBoundsOf(DocumentCore& d, int pageObject, const TextIds& ids) {
    const auto text = d.Text(pageObject);
    const Mu::TextLine* line = LineOf(*text, ids);
    if (!line)
        return {};
    return {line->bounds, LineText(*line)};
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
        const auto& rects = std::any_cast<const std::vector<Box>&>(properties.at("rects"));
        color = std::any_cast<Color>(properties.at("color"));
        const auto matrix = std::any_cast<TransformMatrix>(properties.at("transformMatrix"));
        for (const Box& box : rects)
            quads.push_back(MapBox(matrix, box));
    } catch (const std::exception& e) {
        LOG(WARNING) << "AddAnnotation: a property is missing or of the wrong type (" << e.what() << ")";
        return false;
    }
    auto clamp = [](int32_t v) { return std::clamp<int32_t>(v, 0, 255); };
    return d.AddHighlight(page, quads, {clamp(color.red), clamp(color.green), clamp(color.blue), clamp(color.alpha)});
}

int AddText(DocumentCore& d, int page, const ITextModel& model) {
    if (!d.CanWriteText()) {
        LOG(WARNING) << "AddText: the engine has no font provider";
        return 0;
    }
    if (model.GetGlyphCount() == 0)
        return 0;
    std::vector<Mu::FontFace> faces;
    std::map<std::pair<std::string, std::string>, int> faceOf;
    std::vector<Mu::TextGlyph> glyphs;
    const TransformMatrix r = model.GetTransform();
    for (size_t i = 0; i < model.GetGlyphCount(); ++i) {
        const IGlyphModel* g = model.GetGlyphModel(i);
        const std::pair<std::string, std::string> font{g->GetFontFamily(), g->GetFontStyle()};
        auto it = faceOf.find(font);
        if (it == faceOf.end()) {
            const Fonts::FontFile file = Fonts::ResolveFontFile(font.first, font.second);
            if (file.path.empty()) {
                LOG(WARNING) << "AddText: no font file for " << font.first << " (" << font.second << ")";
                return 0;
            }
            faces.push_back({file.path, file.index});
            it = faceOf.emplace(font, static_cast<int>(faces.size()) - 1).first;
        }
        // Text space to user space: the glyph's size and own scale, then the run's direction,
        // at the run transform of the glyph's position.
        const TransformMatrix gm = g->GetTransform();
        const double size = g->GetFontSize();
        Mu::TextGlyph out;
        out.code = static_cast<uint32_t>(g->GetCharacter());
        out.font = it->second;
        out.matrix.m11 = size * (gm.m11 * r.m11 + gm.m12 * r.m21);
        out.matrix.m12 = size * (gm.m11 * r.m12 + gm.m12 * r.m22);
        out.matrix.m21 = size * (gm.m21 * r.m11 + gm.m22 * r.m21);
        out.matrix.m22 = size * (gm.m21 * r.m12 + gm.m22 * r.m22);
        out.matrix.dx = r.m11 * gm.dx + r.m21 * gm.dy + r.dx;
        out.matrix.dy = r.m12 * gm.dx + r.m22 * gm.dy + r.dy;
        const Color c = g->GetColor();
        auto unit = [](int32_t v) { return std::clamp(v, 0, 255) / 255.0; };
        out.red = unit(c.red);
        out.green = unit(c.green);
        out.blue = unit(c.blue);
        out.alpha = unit(c.alpha);
        glyphs.push_back(out);
    }
    return d.AddText(page, faces, glyphs) ? 1 : 0;
}

void RemoveText(DocumentCore& d, int page, const Box& bounds, const std::wstring& sourceText) {
    std::u32string text;
    for (wchar_t c : sourceText)
        text += static_cast<char32_t>(c);
    d.RemoveText(page, bounds, text);
}

bool AddImage(DocumentCore& d, int page, const IBitmap* bitmap, const TransformMatrix& matrix) {
    std::vector<uint8_t> bgra;
    bool hasAlpha = false;
    if (!bitmap || !ToBgra(*bitmap, &bgra, &hasAlpha)) {
        LOG(WARNING) << "AddImage: no bitmap, or a format other than 1, 2, 6, 7 and 8 ("
                     << (bitmap ? bitmap->GetFormat() : 0) << ")";
        return false;
    }
    return d.AddImage(page, bitmap->GetWidth(), bitmap->GetHeight(), bgra, hasAlpha, matrix);
}

}  // namespace Zarvel::PDF::Core::Content
