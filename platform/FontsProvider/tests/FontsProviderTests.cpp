/*
 * Checks the font lookup against fonts that must be installed on the machine: Liberation Sans and
 * DejaVu Sans present, Arial absent. The tests go from listing families, through resolving a
 * family and style to a font or file, to measuring and rendering glyphs, and end with lookups from
 * several threads. Size, resolution and scale are state of the font object, so the order of the
 * setter calls decides what each later measurement means.
 */
#include <FontsProvider/SystemFonts.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

namespace Zarvel::PDF::Fonts {
namespace {

bool Has(const std::list<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TEST(FontsProvider, FamiliesAreTheInstalledOnesSortedAndOnce) {
    auto provider = LazySystemFontProviderFactory().CreateFontProvider();
    const auto families = provider->GetFamilies();
    EXPECT_TRUE(Has(families, "Liberation Sans"));
    EXPECT_TRUE(Has(families, "DejaVu Sans"));
    // Arial can still be requested, as the next test shows, but the listing leaves such aliases
    // out.
    EXPECT_FALSE(Has(families, "Arial"));
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                               [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }));
    // Neighbours are compared exactly, so names that differ only in case do not count as
    // duplicates.
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());

    const auto styles = provider->GetStyles("Liberation Sans");
    // List equality includes order, so Regular has to come first and Bold Italic last.
    EXPECT_EQ(styles, (std::list<std::string>{"Regular", "Bold", "Italic", "Bold Italic"}));
    EXPECT_EQ(provider->GetStyles("DejaVu Sans").front(), "Regular");
}

TEST(FontsProvider, AliasesCountAndTheLastResortDoesNot) {
    auto provider = LazySystemFontProviderFactory().CreateFontProvider();
    struct Case {
        std::string family, style;
        bool present;
    };
    const Case cases[] = {
        {"Arial", "Regular", true},
        {"Times New Roman", "Bold", true},
        {"Courier New", "Italic", true},
        {"Helvetica", "Regular", true},
        {"Liberation Sans", "Bold Italic", true},
        {"Liberation Sans", "Black", false},
        {"liberation sans", "Regular", false},  // exact names only
        {"Zz No Such Family", "Regular", false},
        {"", "Regular", false},
    };
    // HasFont, GetFont and ResolveFontFile must give the same answer for each pair; the trace
    // names the failing pair, since all share these lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family + " " + c.style);
        EXPECT_EQ(provider->HasFont(c.family, c.style), c.present);
        EXPECT_EQ(provider->GetFont(c.family, c.style) != nullptr, c.present);
        EXPECT_EQ(!ResolveFontFile(c.family, c.style).path.empty(), c.present);
    }
    EXPECT_EQ(provider->GetStyles("Arial"), provider->GetStyles("Liberation Sans"));
    EXPECT_TRUE(provider->GetStyles("Zz No Such Family").empty());
    EXPECT_EQ(QFileInfo(QString::fromStdString(ResolveFontFile("Arial", "Regular").path)).fileName(),
              "LiberationSans-Regular.ttf");

    // Matching here is looser than in HasFont: case and missing spaces are forgiven, an alias
    // comes back under its own name, and an unknown family gives an empty string.
    EXPECT_EQ(MatchFamilyName("DejaVuSans"), "DejaVu Sans");
    EXPECT_EQ(MatchFamilyName("LIBERATIONSANS"), "Liberation Sans");
    EXPECT_EQ(MatchFamilyName("Arial"), "Arial");
    EXPECT_EQ(MatchFamilyName("Zz No Such Family"), "");
}

TEST(FontsProvider, FontsMeasureInPixelsOfTheSizeAndScaleSetLast) {
    auto provider = LazySystemFontProviderFactory().CreateFontProvider();
    auto font = provider->GetFont("Arial", "Regular");
    ASSERT_TRUE(font);
    // The font reports the name it was requested by, although the file behind it is Liberation
    // Sans.
    EXPECT_EQ(font->GetFamilyName(), "Arial");
    EXPECT_EQ(font->GetStyleName(), "Regular");
    // At 72 dpi and scale 1 a point is one pixel, so size 1000 yields metrics in thousandths of
    // the em: 556 is 0.556 em.
    font->SetResolution({72, 72});
    font->SetScale({1, 1});
    font->SetSize(1000);
    EXPECT_EQ(font->GetSize(), 1000);
    const auto a = font->GetGlyphMetrics(L'a');
    EXPECT_NEAR(a.advance, 556, 1);  // metric-compatible with Arial
    const double ascent = font->GetAscent();
    EXPECT_GT(ascent, 800);
    EXPECT_GT(font->GetLineHeight(), ascent + font->GetDescent() - 1e-9);

    font->SetSize(2000);
    const auto doubled = font->GetGlyphMetrics(L'a');
    // The tight tolerance demands unrounded metrics: an advance of 556.4 rounded to 556 would
    // double to 1112, while 1112.8 would round to 1113.
    EXPECT_NEAR(doubled.advance, 2 * a.advance, 1e-6);
    EXPECT_NEAR(doubled.width, 2 * a.width, 1e-6);
    EXPECT_NEAR(doubled.bearingX, 2 * a.bearingX, 1e-6);
    EXPECT_NEAR(font->GetAscent(), 2 * ascent, 1e-6);

    // 144 dpi doubles too, and a horizontal scale stretches only horizontal values.
    font->SetSize(1000);
    // 1000 points at 144 dpi are 1000 * 144 / 72 = 2000 pixels, the same as size 2000 at 72 dpi.
    font->SetResolution({144, 144});
    EXPECT_NEAR(font->GetGlyphMetrics(L'a').advance, 2 * a.advance, 1e-6);
    font->SetResolution({72, 72});
    font->SetScale({2, 1});
    EXPECT_NEAR(font->GetGlyphMetrics(L'a').advance, 2 * a.advance, 1e-6);
    EXPECT_NEAR(font->GetAscent(), ascent, 1e-6);
    EXPECT_NEAR(font->ConvertSpacing(3), 6, 1e-9);
    font->SetScale({1, 1});

    EXPECT_GT(font->GetCharCode(L'a'), 0u);
    // Code 0 stands for a character without a glyph; kerning against one must then be zero.
    EXPECT_EQ(font->GetCharCode(L'\uE000'), 0u);  // private use, not in the font
    EXPECT_LT(font->GetKerning(L'A', L'V').x, 0);  // the classic kerning pair
    EXPECT_EQ(font->GetKerning(L'a', L'\uE000').x, 0);
}

TEST(FontsProvider, GlyphsRenderAsCoverageAndBlanksAsInvalid) {
    auto font = LazySystemFontProviderFactory().CreateFontProvider()->GetFont("Liberation Sans", "Regular");
    ASSERT_TRUE(font);
    font->SetSize(24);
    const auto glyph = font->RenderGlyph(L'A', 0);
    ASSERT_TRUE(glyph.bitmap);
    ASSERT_TRUE(glyph.bitmap->IsValid());
    const auto metrics = font->GetGlyphMetrics(L'A');
    // A bitmap has whole pixels while metrics may be fractional, hence the slack of 2.
    EXPECT_NEAR(glyph.bitmap->GetWidth(), metrics.width, 2);
    EXPECT_NEAR(glyph.bitmap->GetHeight(), metrics.height, 2);
    EXPECT_NEAR(glyph.top, metrics.bearingY, 1);
    EXPECT_GE(glyph.bitmap->GetBytesPerLine(), glyph.bitmap->GetWidth());
    // Counts pixels more than half covered, reading one byte per pixel and stepping by bytes per
    // line, as rows may be padded.
    int covered = 0;
    for (int y = 0; y < glyph.bitmap->GetHeight(); ++y)
        for (int x = 0; x < glyph.bitmap->GetWidth(); ++x)
            covered += glyph.bitmap->GetData()[y * glyph.bitmap->GetBytesPerLine() + x] > 128;
    EXPECT_GT(covered, 20);

    const auto space = font->RenderGlyph(L' ', 0);
    EXPECT_TRUE(!space.bitmap || !space.bitmap->IsValid());
}

TEST(FontsProvider, ResolvingFromManyThreadsAgrees) {
    const std::string expected = ResolveFontFile("Times New Roman", "Bold").path;
    ASSERT_FALSE(expected.empty());
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes only its own element and no lock is needed.
    std::vector<std::string> found(4);
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { found[i] = ResolveFontFile("Times New Roman", "Bold").path; });
    // Joining makes the results visible here before they are compared, and a std::thread destroyed
    // while joinable would terminate the program.
    for (auto& t : threads)
        t.join();
    for (const auto& f : found)
        EXPECT_EQ(f, expected);
}

}  // namespace
}  // namespace Zarvel::PDF::Fonts
