/*
 * Checks glyph edits on a text model and how a bitmap holds its pixels. Out-of-range indexes must
 * be absorbed: an insert past the end appends, a move of a missing glyph does nothing and a
 * removal stops at the last glyph. A bitmap whose buffer or format does not fit must come out
 * empty, with null data.
 */
#include <Pagiron/Core/Bitmap.h>
#include <Pagiron/Core/TextModel.h>

#include <gtest/gtest.h>

namespace Zarvel::PDF::Core {
namespace {

GlyphModel Glyph(wchar_t c, const std::string& family = "DejaVu Sans", double size = 12) {
    GlyphModel glyph;
    glyph.SetCharacter(c);
    glyph.SetFontFamily(family);
    glyph.SetFontStyle("Regular");
    glyph.SetFontSize(size);
    return glyph;
}

TEST(TextModel, EditsAreClampedAndNeverThrow) {
    TextModel model;
    EXPECT_EQ(model.GetGlyphCount(), 0u);
    EXPECT_EQ(model.GetGlyphModel(0), nullptr);
    model.AddGlyph(0, Glyph(L'b'));
    // Inserting at 0 again pushes the b to index 1, which gives "ab" before the c is appended.
    model.AddGlyph(0, Glyph(L'a'));
    model.AddGlyph(99, Glyph(L'c', "Liberation Serif"));  // past the end: appended
    EXPECT_EQ(model.GetSrcText(), L"abc");
    EXPECT_TRUE(model.CouldKerningBeApplied(0, 1));
    EXPECT_FALSE(model.CouldKerningBeApplied(1, 2));  // another family
    EXPECT_FALSE(model.CouldKerningBeApplied(2, 3));  // no glyph 3

    model.SetGlyphPosition(1, 5, 7);
    model.SetGlyphPosition(9, 1, 1);
    EXPECT_DOUBLE_EQ(model.GetGlyphModel(1)->GetTransform().dx, 5);
    EXPECT_DOUBLE_EQ(model.GetGlyphModel(1)->GetTransform().dy, 7);
    model.SetGlyphFont(2, "DejaVu Sans", "Regular", 12);
    EXPECT_TRUE(model.CouldKerningBeApplied(1, 2));
    model.SetFontColor(1, 2, 3, 4);
    EXPECT_EQ(model.GetGlyphModel(2)->GetColor().alpha, 4);

    model.RemoveGlyphs(1, 99);
    EXPECT_EQ(model.GetSrcText(), L"a");
    // Start 5 lies past the single glyph left, so nothing is removed.
    model.RemoveGlyphs(5, 1);
    EXPECT_EQ(model.GetGlyphCount(), 1u);
}

TEST(Bitmap, KeepsItsPixelsOnlyWhenTheyFitTheSize) {
    const Bitmap good(IBitmap::Bgra, 2, 2, 8, std::vector<uint8_t>(16, 7));
    EXPECT_EQ(good.GetWidth(), 2);
    ASSERT_NE(good.GetData(), nullptr);
    EXPECT_EQ(good.GetData()[15], 7);
    // Nine one-bit pixels need two bytes, hence stride 2.
    const Bitmap mono(IBitmap::Mono, 9, 1, 2, std::vector<uint8_t>(2));
    EXPECT_EQ(mono.GetWidth(), 9);
    // Four rows of 12 bytes need 48, and 20 are given.
    const Bitmap shortBuffer(IBitmap::Bgr, 4, 4, 12, std::vector<uint8_t>(20));
    EXPECT_EQ(shortBuffer.GetWidth(), 0);
    EXPECT_EQ(shortBuffer.GetData(), nullptr);
    const Bitmap unknown(42, 1, 1, 4, std::vector<uint8_t>(4));
    EXPECT_EQ(unknown.GetData(), nullptr);
}

}  // namespace
}  // namespace Zarvel::PDF::Core
