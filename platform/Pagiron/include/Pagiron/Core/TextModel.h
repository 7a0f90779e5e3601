#pragma once

#include <Pagiron/Core/GlyphModel.h>
#include <Pagiron/ITextModel.h>

#include <memory>
#include <vector>

namespace Zarvel::PDF::Core {

// What the engine read a run from; the engine's own.
struct TextSource;

// A run of glyphs that callers build and edit; empty by default. Out-of-range indexes are
// ignored and nothing throws. Glyph pointers handed out stay valid until the next change.
class TextModel final : public ITextModel {
public:
    std::wstring GetSrcText() const override;
    TransformMatrix GetTransform() const override { return transform; }
    size_t GetGlyphCount() const override { return glyphs.size(); }
    const IGlyphModel* GetGlyphModel(size_t index) const override;
    // True when both glyphs exist and share family, style and size.
    bool CouldKerningBeApplied(size_t previous, size_t index) const override;

    void SetTransform(const TransformMatrix& value) { transform = value; }
    // Inserts before index; an index past the end appends.
    void AddGlyph(size_t index, GlyphModel&& glyph);
    void RemoveGlyphs(size_t first, size_t count);
    void SetGlyphCharCode(size_t index, uint32_t charCode);
    // The glyph's position in the run's frame (its transform's dx, dy).
    void SetGlyphPosition(size_t index, double x, double y);
    void SetGlyphTransform(size_t index, const TransformMatrix& matrix);
    void SetGlyphFont(size_t index, const std::string& family, const std::string& style, double size);
    void SetGlyphSource(size_t index, uint32_t source);
    // Every glyph.
    void SetFontColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);

    // Set on a run read from a page: writing it back then keeps the page's own fonts and the
    // placement of what was not changed (GlyphModel::GetSource).
    const std::shared_ptr<const TextSource>& GetSource() const { return source; }
    void SetSource(std::shared_ptr<const TextSource> value) { source = std::move(value); }

private:
    GlyphModel* Glyph(size_t index) { return index < glyphs.size() ? &glyphs[index] : nullptr; }

    TransformMatrix transform;
    std::vector<GlyphModel> glyphs;
    std::shared_ptr<const TextSource> source;
};

}  // namespace Zarvel::PDF::Core
