// Text runs of a page: a line found by what it holds, read as an editable model that remembers
// the page glyphs it came from, exactly those glyphs removed, and the edited run written back in
// the page's own fonts where they have the glyphs.
#include "TextRuns.h"

#include "PageContent.h"
#include "PageText.h"

#include <Pagiron/Core/TextModel.h>

#include <FontsProvider/SystemFonts.h>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zarvel::PDF::Core {
namespace {

// Two origins closer than this (points) are one glyph's.
constexpr double kSamePlace = 0.05;
// Typed letters that neither the page's fonts nor an installed font of their family have.
const std::string kFallback = "DejaVu Sans";
// A typed space no font of the page draws is a gap of this many ems.
constexpr double kSpaceWidth = 0.25;

bool Contains(const Box& b, const QPointF& p) {
    return p.x() >= b.left && p.x() <= b.right && p.y() >= b.bottom && p.y() <= b.top;
}

uint32_t Digest(const Mu::TextLine& line) {
    uint32_t hash = 2166136261u;
    for (const Mu::TextChar& c : line.chars)
        hash = (hash ^ c.code) * 16777619u;
    return hash;
}

uint32_t Bits(double value) {
    const float f = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

double FromBits(uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A line's ids: a digest of its characters, their count and where its first one stands.
TextIds IdsOf(const Mu::TextLine& line) {
    const Mu::TextChar& first = line.chars.front();
    return {Digest(line), static_cast<uint32_t>(line.chars.size()), Bits(first.originX), Bits(first.originY)};
}

const Mu::TextLine* LineOf(const PageText& text, const TextIds& ids) {
    if (ids.size() != 4)
        return nullptr;
    const double x = FromBits(ids[2]);
    const double y = FromBits(ids[3]);
    for (const Mu::TextLine& line : text.Data().lines)
        if (!line.chars.empty() && line.chars.size() == ids[1] && Digest(line) == ids[0] &&
            std::abs(line.chars.front().originX - x) <= kSamePlace && std::abs(line.chars.front().originY - y) <= kSamePlace)
            return &line;
    return nullptr;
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

// ---- Matrices, in PDF's row order: x' = m11·x + m21·y + dx ---------------------------------

TransformMatrix Concat(const TransformMatrix& a, const TransformMatrix& b) {
    return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
            a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
            a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

TransformMatrix Inverted(const TransformMatrix& m) {
    const double det = m.m11 * m.m22 - m.m12 * m.m21;
    if (std::abs(det) < 1e-12)
        return {};
    const double a = m.m22 / det, b = -m.m12 / det, c = -m.m21 / det, d = m.m11 / det;
    return {a, b, c, d, -(m.dx * a + m.dy * c), -(m.dx * b + m.dy * d)};
}

bool Same(const TransformMatrix& a, const TransformMatrix& b) {
    const double linear = std::max({std::abs(a.m11 - b.m11), std::abs(a.m12 - b.m12), std::abs(a.m21 - b.m21),
                                    std::abs(a.m22 - b.m22)});
    return linear < 1e-6 && std::abs(a.dx - b.dx) < 1e-3 && std::abs(a.dy - b.dy) < 1e-3;
}

// Text space at size 1 to user space of a glyph in an added font, as the model places it in a run
// whose transform is r: the glyph's size and own scale, then the run's direction.
TransformMatrix ModelMatrix(const IGlyphModel& g, const TransformMatrix& r) {
    const TransformMatrix gm = g.GetTransform();
    const double size = g.GetFontSize();
    return {size * (gm.m11 * r.m11 + gm.m12 * r.m21), size * (gm.m11 * r.m12 + gm.m12 * r.m22),
            size * (gm.m21 * r.m11 + gm.m22 * r.m21), size * (gm.m21 * r.m12 + gm.m22 * r.m22),
            r.m11 * gm.dx + r.m21 * gm.dy + r.dx, r.m12 * gm.dx + r.m22 * gm.dy + r.dy};
}

double Unit(int32_t v) { return std::clamp(v, 0, 255) / 255.0; }

// The added fonts of one write, by family and style.
class Faces {
public:
    // With fallBack, a family that is not installed (a page font's own name, for letters typed
    // into its run) is written in a common one.
    explicit Faces(bool fallBack_) : fallBack(fallBack_) {}

    // -1 when no font file has that family.
    int Of(const std::string& family, const std::string& style) {
        const auto key = std::make_pair(family, style);
        auto it = index.find(key);
        if (it != index.end())
            return it->second;
        Fonts::FontFile file = Fonts::ResolveFontFile(family, style);
        if (fallBack)
            for (const auto& [f, st] : {std::make_pair(family, std::string("Regular")), std::make_pair(kFallback, style),
                                        std::make_pair(kFallback, std::string("Regular"))})
                if (file.path.empty())
                    file = Fonts::ResolveFontFile(f, st);
        if (file.path.empty()) {
            LOG(WARNING) << "AddText: no font file for " << family << " (" << style << ")";
            return -1;
        }
        faces.push_back({file.path, file.index});
        codes.emplace_back();
        return index.emplace(key, static_cast<int>(faces.size()) - 1).first->second;
    }
    void Use(int face, uint32_t code) { codes[static_cast<size_t>(face)].push_back(code); }
    // Advances at size 1 of the code points used, by face.
    std::vector<std::map<uint32_t, double>> Advances() const {
        std::vector<std::map<uint32_t, double>> out(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            std::vector<double> advances;
            if (Mu::GlyphAdvances(Mu::Context(), faces[f], codes[f], &advances))
                for (size_t k = 0; k < codes[f].size(); ++k)
                    out[f][codes[f][k]] = advances[k];
        }
        return out;
    }
    const std::vector<Mu::FontFace>& List() const { return faces; }

private:
    const bool fallBack;
    std::map<std::pair<std::string, std::string>, int> index;
    std::vector<Mu::FontFace> faces;
    std::vector<std::vector<uint32_t>> codes;
};

// A new run: every glyph in an added font, where the model puts it.
bool LayOutNew(const ITextModel& model, Faces* faces, std::vector<Mu::TextGlyph>* out) {
    for (size_t i = 0; i < model.GetGlyphCount(); ++i) {
        const IGlyphModel* g = model.GetGlyphModel(i);
        Mu::TextGlyph glyph;
        glyph.code = static_cast<uint32_t>(g->GetCharacter());
        glyph.font = faces->Of(g->GetFontFamily(), g->GetFontStyle());
        if (glyph.font < 0)
            return false;
        glyph.matrix = ModelMatrix(*g, model.GetTransform());
        const Color c = g->GetColor();
        glyph.red = Unit(c.red);
        glyph.green = Unit(c.green);
        glyph.blue = Unit(c.blue);
        glyph.alpha = Unit(c.alpha);
        out->push_back(glyph);
    }
    return true;
}

// How one glyph of an edited run is drawn.
struct Choice {
    int source = -1;        // the page glyph it was read from
    bool skip = false;      // drawn by an earlier glyph (a ligature), or not drawn (an inferred space)
    bool drawn = true;      // false for an inferred space, which only spaces what follows
    Mu::TextGlyph glyph;    // matrix: the linear part only until placed
    double advance = 0;     // at size 1
};

bool SameFont(const IGlyphModel& a, const IGlyphModel& b) {
    return a.GetFontFamily() == b.GetFontFamily() && a.GetFontStyle() == b.GetFontStyle() &&
           a.GetFontSize() == b.GetFontSize();
}

// A run read from this page: glyphs read from it keep their font and code, typed ones take the
// font of the glyph beside them when it has them, and the spacing of the page stays wherever
// glyphs follow each other as they did. Laid out where the run was read, then carried to where
// the model is now.
bool LayOutEdited(const ITextModel& model, const TextSource& source, Faces* faces, std::vector<Mu::TextGlyph>* out) {
    const size_t count = model.GetGlyphCount();
    std::vector<Choice> choices(count);
    auto sourceOf = [&](size_t i) -> int {
        const auto* g = dynamic_cast<const GlyphModel*>(model.GetGlyphModel(i));
        const int s = g ? static_cast<int>(g->GetSource()) - 1 : -1;
        if (s < 0 || static_cast<size_t>(s) >= source.glyphs.size() ||
            source.glyphs[static_cast<size_t>(s)].code != static_cast<uint32_t>(g->GetCharacter()))
            return -1;
        return s;
    };
    // A page glyph of the model drawn in a page font, near i with the same font settings.
    auto neighbour = [&](size_t i) -> const Mu::DrawnGlyph* {
        const IGlyphModel* g = model.GetGlyphModel(i);
        auto usable = [&](size_t j) -> const Mu::DrawnGlyph* {
            const int s = sourceOf(j);
            if (s < 0 || !SameFont(*model.GetGlyphModel(j), *g))
                return nullptr;
            const TextSource::Glyph& sg = source.glyphs[static_cast<size_t>(s)];
            return sg.drawnBy == s && sg.drawn.fontObject ? &sg.drawn : nullptr;
        };
        for (size_t j = i; j-- > 0;)
            if (const auto* found = usable(j))
                return found;
        for (size_t j = i + 1; j < count; ++j)
            if (const auto* found = usable(j))
                return found;
        return nullptr;
    };

    for (size_t i = 0; i < count; ++i) {
        const IGlyphModel* g = model.GetGlyphModel(i);
        Choice& c = choices[i];
        c.glyph.code = static_cast<uint32_t>(g->GetCharacter());
        const Color color = g->GetColor();
        c.glyph.red = Unit(color.red);
        c.glyph.green = Unit(color.green);
        c.glyph.blue = Unit(color.blue);
        c.glyph.alpha = Unit(color.alpha);
        c.source = sourceOf(i);
        if (c.source >= 0) {
            const TextSource::Glyph& sg = source.glyphs[static_cast<size_t>(c.source)];
            if (sg.drawnBy < 0) {
                c.skip = true;
                c.drawn = false;
                continue;
            }
            if (sg.drawnBy != c.source) {
                // A further character of a ligature drawn just before it.
                if (i > 0 && choices[i - 1].source >= 0 &&
                    source.glyphs[static_cast<size_t>(choices[i - 1].source)].drawnBy == sg.drawnBy) {
                    c.skip = true;
                    continue;
                }
                c.source = -1;
            } else if (sg.drawn.fontObject) {
                c.glyph.fontObject = sg.drawn.fontObject;
                c.glyph.bytes = sg.drawn.bytes;
                c.glyph.matrix = sg.drawn.matrix;
                c.glyph.invisible = sg.drawn.invisible;
                c.advance = sg.drawn.advance;
                continue;
            }
        }
        if (const Mu::DrawnGlyph* beside = neighbour(i)) {
            const auto& covered = source.fonts.find(beside->fontObject);
            if (covered != source.fonts.end()) {
                auto it = covered->second.glyphs.find(c.glyph.code);
                if (it != covered->second.glyphs.end()) {
                    c.glyph.fontObject = beside->fontObject;
                    c.glyph.bytes = it->second.bytes;
                    c.glyph.matrix = beside->matrix;
                    c.advance = it->second.advance;
                    continue;
                }
            }
        }
        c.glyph.matrix = ModelMatrix(*g, source.transform);
        if (c.glyph.code == ' ' || c.glyph.code == 0xA0) {
            // Page fonts made for the page often have no space: a space is the gap it leaves.
            c.drawn = false;
            c.advance = kSpaceWidth;
            continue;
        }
        c.glyph.font = faces->Of(g->GetFontFamily(), g->GetFontStyle());
        if (c.glyph.font < 0)
            return false;
        faces->Use(c.glyph.font, c.glyph.code);
    }

    const auto advances = faces->Advances();
    const TransformMatrix carry = Same(model.GetTransform(), source.transform)
                                      ? TransformMatrix{}
                                      : Concat(Inverted(source.transform), model.GetTransform());
    double penX = source.transform.dx, penY = source.transform.dy;
    int anchor = -1, expected = -1;  // the last page glyph placed, and the one that would follow it
    double anchorX = 0, anchorY = 0;
    for (size_t i = 0; i < count; ++i) {
        Choice& c = choices[i];
        if (c.skip && c.drawn) {
            if (c.source >= 0 && c.source == expected)
                expected = c.source + 1;
            continue;
        }
        double x = penX, y = penY;
        if (c.source >= 0 && anchor < 0 && i == 0) {
            x = source.glyphs[static_cast<size_t>(c.source)].x;
            y = source.glyphs[static_cast<size_t>(c.source)].y;
        } else if (c.source >= 0 && c.source == expected) {
            x = anchorX + source.glyphs[static_cast<size_t>(c.source)].x - source.glyphs[static_cast<size_t>(anchor)].x;
            y = anchorY + source.glyphs[static_cast<size_t>(c.source)].y - source.glyphs[static_cast<size_t>(anchor)].y;
        }
        if (c.source >= 0) {
            anchor = c.source;
            anchorX = x;
            anchorY = y;
            expected = c.source + 1;
        } else {
            expected = -1;
        }
        if (!c.drawn) {
            // A space without a glyph: an inferred one spans the gap to the page glyph read after
            // it, also for letters typed in before that glyph; a typed one leaves a gap of its own.
            const auto s = static_cast<size_t>(c.source);
            if (c.source >= 0 && s + 1 < source.glyphs.size()) {
                penX = x + source.glyphs[s + 1].x - source.glyphs[s].x;
                penY = y + source.glyphs[s + 1].y - source.glyphs[s].y;
            } else {
                penX = x + c.advance * c.glyph.matrix.m11;
                penY = y + c.advance * c.glyph.matrix.m12;
            }
            continue;
        }
        const double advance =
            c.glyph.font >= 0 ? advances[static_cast<size_t>(c.glyph.font)].count(c.glyph.code)
                                    ? advances[static_cast<size_t>(c.glyph.font)].at(c.glyph.code)
                                    : 0
                              : c.advance;
        c.glyph.matrix.dx = x;
        c.glyph.matrix.dy = y;
        penX = x + advance * c.glyph.matrix.m11;
        penY = y + advance * c.glyph.matrix.m12;
        out->push_back(c.glyph);
        out->back().matrix = Concat(c.glyph.matrix, carry);
    }
    return true;
}

// The source of a model read from this page, or null.
const TextSource* SourceOn(DocumentCore& d, int page, const ITextModel& model) {
    const auto* run = dynamic_cast<const TextModel*>(&model);
    const TextSource* source = run ? run->GetSource().get() : nullptr;
    const auto object = d.PageObject(page);
    if (!source || !object || source->document != d.Id() || source->pageObject != *object)
        return nullptr;
    return source;
}

}  // namespace

namespace Content {

std::optional<size_t> LineAt(const PageText& text, const QPointF& point) {
    const auto& lines = text.Data().lines;
    std::optional<size_t> best;
    double nearest = INFINITY;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Box& b = lines[i].bounds;
        if (!Contains(b, point))
            continue;
        // Across the line's direction: a line's box reaches into its neighbours' by the fonts'
        // ascent and descent.
        const double cx = (b.left + b.right) / 2 - point.x();
        const double cy = (b.top + b.bottom) / 2 - point.y();
        const double across = std::abs(-cx * lines[i].dirY + cy * lines[i].dirX);
        if (across < nearest) {
            nearest = across;
            best = i;
        }
    }
    return best;
}

TextIds TextIdsAt(DocumentCore& d, int pageObject, const QPointF& point) {
    const auto text = d.Text(pageObject);
    const auto line = LineAt(*text, point);
    if (!line || text->Data().lines[*line].chars.empty())
        return {};
    return IdsOf(text->Data().lines[*line]);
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
    auto source = std::make_shared<TextSource>();
    source->document = d.Id();
    source->pageObject = pageObject;
    source->transform = model->GetTransform();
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
        glyph.SetSource(static_cast<uint32_t>(source->glyphs.size()) + 1);
        TextSource::Glyph& read = source->glyphs.emplace_back();
        read.code = c.code;
        read.x = c.originX;
        read.y = c.originY;
        read.color = glyph.GetColor();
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

    // Which page glyph draws each character: the one at its origin, shared by the characters of
    // a ligature; a space inferred from a gap has none.
    std::vector<Mu::GlyphKey> near;
    for (const TextSource::Glyph& g : source->glyphs)
        near.push_back({g.code, g.x, g.y});
    std::vector<Mu::DrawnGlyph> drawn;
    if (!d.ReadDrawnGlyphs(pageObject, near, &drawn, &source->fonts))
        return model;  // without a source it cannot be removed from the page, and says so
    std::vector<int> claimedBy(drawn.size(), -1);
    for (size_t i = 0; i < source->glyphs.size(); ++i) {
        TextSource::Glyph& g = source->glyphs[i];
        int best = -1;
        for (size_t j = 0; j < drawn.size(); ++j) {
            if (std::abs(drawn[j].x - g.x) > kSamePlace || std::abs(drawn[j].y - g.y) > kSamePlace)
                continue;
            if (best < 0 || (drawn[j].code == g.code && drawn[static_cast<size_t>(best)].code != g.code) ||
                (claimedBy[static_cast<size_t>(best)] >= 0 && claimedBy[j] < 0))
                best = static_cast<int>(j);
        }
        if (best < 0)
            continue;
        const int claimant = claimedBy[static_cast<size_t>(best)];
        if (claimant >= 0) {
            g.drawnBy = source->glyphs[static_cast<size_t>(claimant)].drawnBy;
            continue;
        }
        claimedBy[static_cast<size_t>(best)] = static_cast<int>(i);
        g.drawnBy = static_cast<int>(i);
        g.drawn = drawn[static_cast<size_t>(best)];
    }
    model->SetSource(std::move(source));
    return model;
}

std::pair<Box, std::wstring> TextBoundsOf(DocumentCore& d, int pageObject, const TextIds& ids) {
    const auto text = d.Text(pageObject);
    const Mu::TextLine* line = LineOf(*text, ids);
    if (!line)
        return {};
    return {line->bounds, LineText(*line)};
}

int AddText(DocumentCore& d, int page, const ITextModel& model) {
    if (!d.CanWriteText()) {
        LOG(WARNING) << "AddText: the engine has no font provider";
        return 0;
    }
    if (model.GetGlyphCount() == 0)
        return 0;
    std::vector<Mu::TextGlyph> glyphs;
    const TextSource* source = SourceOn(d, page, model);
    Faces faces(source != nullptr);
    if (!(source ? LayOutEdited(model, *source, &faces, &glyphs) : LayOutNew(model, &faces, &glyphs)))
        return 0;
    if (glyphs.empty())
        return 1;  // only inferred spaces: nothing to draw
    return d.AddText(page, faces.List(), glyphs) ? 1 : 0;
}

bool RemoveText(DocumentCore& d, int page, const ITextModel& model) {
    const TextSource* source = SourceOn(d, page, model);
    std::vector<Mu::GlyphKey> keys;
    if (source)
        for (size_t i = 0; i < source->glyphs.size(); ++i)
            if (source->glyphs[i].drawnBy == static_cast<int>(i))
                keys.push_back({source->glyphs[i].drawn.code, source->glyphs[i].drawn.x, source->glyphs[i].drawn.y});
    if (keys.empty()) {
        LOG(WARNING) << "RemoveTextObject: the run was not read from page " << page
                     << " or its glyphs were not found there; nothing removed";
        return false;
    }
    return d.RemoveGlyphs(page, keys);
}

}  // namespace Content
}  // namespace Zarvel::PDF::Core
