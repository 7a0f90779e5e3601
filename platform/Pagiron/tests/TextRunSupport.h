#pragma once

#include <Pagiron/Core/TextModel.h>

#include <FontsProvider/SystemFonts.h>

#include <gtest/gtest.h>

#include <string>

namespace Zarvel::PDF::Testing {

// A new run of characters in one installed font, each at the advance before it, as the text
// editor lays out what is typed.
inline Core::TextModel LaidOutRun(const std::wstring& chars, const std::string& family, double size, double x,
                                  double y, Color color = {0, 0, 0, 255}) {
    auto font = Fonts::LazySystemFontProviderFactory().CreateFontProvider()->GetFont(family, "Regular");
    EXPECT_TRUE(font) << family;
    Core::TextModel model;
    if (!font)
        return model;
    font->SetSize(size);
    model.SetTransform({1, 0, 0, 1, x, y});
    double pen = 0;
    for (wchar_t c : chars) {
        Core::GlyphModel glyph;
        glyph.SetFontFamily(family);
        glyph.SetFontStyle("Regular");
        glyph.SetFontSize(size);
        glyph.SetColor(color);
        glyph.SetCharacter(c);
        TransformMatrix position;
        position.dx = pen;
        glyph.SetTransform(position);
        pen += font->GetGlyphMetrics(c).advance;
        model.AddGlyph(model.GetGlyphCount(), std::move(glyph));
    }
    return model;
}

}  // namespace Zarvel::PDF::Testing
