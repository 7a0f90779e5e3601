/*
 * Edits the glyph list of a text run, and checks a pixel buffer before a bitmap accepts it. Glyphs
 * are addressed by position, so an insertion or removal shifts the indexes behind it and can
 * invalidate pointers from GetGlyphModel. Setters taking an index look the glyph up through Glyph
 * and do nothing when that gives null. The bitmap code shares no state with the run.
 */
#include <Pagiron/Core/Bitmap.h>
#include <Pagiron/Core/TextModel.h>

#include <algorithm>

namespace Zarvel::PDF::Core {

std::wstring TextModel::GetSrcText() const {
    std::wstring text;
    text.reserve(glyphs.size());
    for (const GlyphModel& glyph : glyphs)
        text.push_back(glyph.GetCharacter());
    return text;
}

const IGlyphModel* TextModel::GetGlyphModel(size_t index) const {
    return index < glyphs.size() ? &glyphs[index] : nullptr;
}

// Sizes are compared exactly, and an index out of range gives false; whether the two glyphs are
// adjacent is not checked.
bool TextModel::CouldKerningBeApplied(size_t previous, size_t index) const {
    if (previous >= glyphs.size() || index >= glyphs.size())
        return false;
    const GlyphModel& a = glyphs[previous];
    const GlyphModel& b = glyphs[index];
    return a.GetFontFamily() == b.GetFontFamily() && a.GetFontStyle() == b.GetFontStyle() &&
           a.GetFontSize() == b.GetFontSize();
}

// An index past the end appends.
void TextModel::AddGlyph(size_t index, GlyphModel&& glyph) {
    glyphs.insert(glyphs.begin() + static_cast<std::ptrdiff_t>(std::min(index, glyphs.size())), std::move(glyph));
}

void TextModel::RemoveGlyphs(size_t first, size_t count) {
    if (first >= glyphs.size())
        return;
    // Clamping count to what is left, before adding, keeps the sum from wrapping: of 5 glyphs,
    // first 3 with a huge count gives last 5.
    const size_t last = first + std::min(count, glyphs.size() - first);
    glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(first), glyphs.begin() + static_cast<std::ptrdiff_t>(last));
}

void TextModel::SetGlyphCharCode(size_t index, uint32_t charCode) {
    if (GlyphModel* glyph = Glyph(index))
        glyph->SetCharCode(charCode);
}

void TextModel::SetGlyphPosition(size_t index, double x, double y) {
    if (GlyphModel* glyph = Glyph(index)) {
        // Starting from the present matrix keeps the glyph's scale and rotation; only its origin
        // moves.
        TransformMatrix matrix = glyph->GetTransform();
        matrix.dx = x;
        matrix.dy = y;
        glyph->SetTransform(matrix);
    }
}

void TextModel::SetGlyphTransform(size_t index, const TransformMatrix& matrix) {
    if (GlyphModel* glyph = Glyph(index))
        glyph->SetTransform(matrix);
}

void TextModel::SetGlyphFont(size_t index, const std::string& family, const std::string& style, double size) {
    if (GlyphModel* glyph = Glyph(index)) {
        glyph->SetFontFamily(family);
        glyph->SetFontStyle(style);
        glyph->SetFontSize(size);
    }
}

void TextModel::SetGlyphSource(size_t index, uint32_t source) {
    if (GlyphModel* glyph = Glyph(index))
        glyph->SetSource(source);
}

void TextModel::SetFontColor(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    for (GlyphModel& glyph : glyphs)
        glyph.SetColor({red, green, blue, alpha});
}

int Bitmap::BitsPerPixel(int format) {
    switch (format) {
    case Mono: return 1;
    case Gray2: return 2;
    case Gray4: return 4;
    case Gray:
    case Bgr8: return 8;
    case Bgr: return 24;
    case Bgrx:
    case Bgra: return 32;
    // Zero makes rowBytes zero in the constructor, which refuses the unknown format.
    default: return 0;
    }
}

Bitmap::Bitmap(int format_, int width_, int height_, int stride_, std::vector<uint8_t> pixels_) : format(format_) {
    // Rounded up to whole bytes: 10 Mono pixels take (10 + 7) / 8 = 2.
    const long long rowBytes = (static_cast<long long>(width_) * BitsPerPixel(format_) + 7) / 8;
    // The last row may lack its padding: 10 by 3 Gray pixels at stride 12 need 12 * 2 + 10 = 34
    // bytes.
    const bool usable = width_ > 0 && height_ > 0 && rowBytes > 0 && stride_ >= rowBytes &&
                        static_cast<long long>(pixels_.size()) >= static_cast<long long>(stride_) * (height_ - 1) + rowBytes;
    if (!usable)
        return;
    width = width_;
    height = height_;
    stride = stride_;
    pixels = std::move(pixels_);
}

}  // namespace Zarvel::PDF::Core
