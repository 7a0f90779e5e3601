#pragma once

#include <Pagiron/ITextModel.h>

#include <string>

namespace Zarvel::PDF::Core {

// One glyph of a text run, as a plain value; empty by default.
class GlyphModel final : public IGlyphModel {
public:
    TransformMatrix GetTransform() const override { return transform; }
    std::string GetFontFamily() const override { return family; }
    std::string GetFontStyle() const override { return style; }
    double GetFontSize() const override { return size; }
    double GetSpacing() const override { return spacing; }
    Color GetColor() const override { return color; }
    wchar_t GetCharacter() const override { return character; }
    uint32_t GetCharCode() const override { return charCode; }

    void SetTransform(const TransformMatrix& value) { transform = value; }
    void SetFontFamily(const std::string& value) { family = value; }
    void SetFontStyle(const std::string& value) { style = value; }
    void SetFontSize(double value) { size = value; }
    void SetSpacing(double value) { spacing = value; }
    void SetColor(const Color& value) { color = value; }
    void SetCharacter(wchar_t value) { character = value; }
    void SetCharCode(uint32_t value) { charCode = value; }
    // 1 + the index of the page glyph it was read from (TextModel::GetSource); 0 for a glyph
    // typed, or whose font was changed, which is written in its own font.
    uint32_t GetSource() const { return source; }
    void SetSource(uint32_t value) { source = value; }

private:
    TransformMatrix transform;
    std::string family;
    std::string style;
    double size = 0;
    double spacing = 0;
    Color color;
    wchar_t character = 0;
    uint32_t charCode = 0;
    uint32_t source = 0;
};

}  // namespace Zarvel::PDF::Core
