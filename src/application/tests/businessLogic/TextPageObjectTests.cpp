/*
 * Checks how TextPageObject picks a usable font, carries edits into the engine's text model and
 * reports them to statistics. The font provider is scripted, so each test decides which fonts
 * exist, and the object resolves names against it on construction and again in SetFont. The chosen
 * names are written back into the glyphs of the shared model, which is why the tests keep their
 * own pointer to it. The last test repeats the construction with a generated page and the system's
 * fonts.
 */
#include <Foliandra/BusinessLogic/TextPageObject.h>

#include <Foliandra/Statistics/IStatisticProvider.h>

#include <FontsProvider/IFontProvider.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace Zarvel::PDF {
namespace {

// Remembers its names and size, which is what the tests read back; metrics and glyphs are empty
// answers.
class ScriptedFont : public IFont {
public:
    ScriptedFont(std::string family_, std::string style_) : family(std::move(family_)), style(std::move(style_)) {}
    std::string GetFamilyName() const override { return family; }
    std::string GetStyleName() const override { return style; }
    Kerning GetKerning(wchar_t, wchar_t) const override { return {}; }
    double GetAscent() const override { return 0; }
    double GetDescent() const override { return 0; }
    double GetLineHeight() const override { return 0; }
    void SetSize(double points) override { size = points; }
    double GetSize() const override { return size; }
    void SetScale(std::pair<double, double>) override {}
    void SetResolution(std::pair<double, double>) override {}
    uint32_t GetCharCode(wchar_t) const override { return 0; }
    Glyph RenderGlyph(wchar_t, int) const override { return {}; }
    GlyphMetrics GetGlyphMetrics(wchar_t) const override { return {}; }
    double ConvertSpacing(double points) const override { return points; }

private:
    std::string family, style;
    // Stays 0 until SetSize is called, so a size of 11 or 12 in a test shows that the object has
    // set it.
    double size = 0;
};

// Which fonts exist is each test's input: family → its styles in order.
class ScriptedProvider : public IFontProvider {
public:
    explicit ScriptedProvider(std::map<std::string, std::list<std::string>> fonts_ = {}) : fonts(std::move(fonts_)) {}
    std::list<std::string> GetFamilies() const override {
        std::list<std::string> families;
        for (const auto& entry : fonts)
            families.push_back(entry.first);
        return families;
    }
    // An unknown family gives an empty list, not an error. The order of the styles is kept, which
    // the fall-back to a family's first style relies on.
    std::list<std::string> GetStyles(const std::string& family) const override {
        const auto found = fonts.find(family);
        return found == fonts.end() ? std::list<std::string>() : found->second;
    }
    bool HasFont(const std::string& family, const std::string& style) const override {
        const auto styles = GetStyles(family);
        return std::find(styles.begin(), styles.end(), style) != styles.end();
    }
    // Returns null for a missing font, and a new object on each call, so setting the size of one
    // font does not touch another.
    std::shared_ptr<IFont> GetFont(const std::string& family, const std::string& style) const override {
        return HasFont(family, style) ? std::make_shared<ScriptedFont>(family, style) : nullptr;
    }

    // Public so that a test can add fonts after an object already holds the provider.
    std::map<std::string, std::list<std::string>> fonts;
};

// Keeps what was reported in two lists that grow together, so entry i of one belongs to entry i of
// the other. Operations are stored as plain numbers.
class RecordingTextStatistics : public Statistics::ITextOperationTrackable {
public:
    void SetTracker(const Tracking::ApplicationTrackerPtr&) override {}
    void Track(TextOperation operation, const QFont& font) override {
        operations.push_back(operation);
        fonts.push_back(font);
    }
    std::vector<int> operations;
    std::vector<QFont> fonts;
};

// A glyph with a fixed size of 11 and a colour that is not black, so values taken from a glyph can
// be told from the defaults of an empty run.
Core::GlyphModel Glyph(const std::string& family, const std::string& style, wchar_t character = L'a') {
    Core::GlyphModel glyph;
    glyph.SetFontFamily(family);
    glyph.SetFontStyle(style);
    glyph.SetFontSize(11);
    glyph.SetCharacter(character);
    glyph.SetColor(Color{10, 20, 30, 255});
    return glyph;
}

std::shared_ptr<Core::TextModel> RunOf(std::vector<Core::GlyphModel> glyphs) {
    auto model = std::make_shared<Core::TextModel>();
    // Inserting at the current count appends, so the glyphs keep their order.
    for (auto& glyph : glyphs)
        model->AddGlyph(model->GetGlyphCount(), std::move(glyph));
    model->SetTransform(TransformMatrix{1, 0, 0, 1, 72, 700});
    return model;
}

// Construction alone replaces fonts that the provider lacks, in the model's glyphs as well as in
// the current font. Two glyphs are used to show that the change does not stop at the first.
TEST(TextPageObject, FontFallBacks) {
    using Fonts = std::map<std::string, std::list<std::string>>;
    struct Row {
        const char* name;
        std::string family, style;
        Fonts fonts;
        std::string expectedFamily, expectedStyle;
        bool currentFont;
    };
    // The rows go from close matches to distant ones: a respelt family, a style that is really
    // part of the family name, the family's first style, Arial in the wanted style, then Arial
    // Regular. With no fonts at all the glyphs keep their names and there is no current font.
    const Row rows[] = {
        {"spaced Times", "TimesNewRoman", "Bold", {{"Times New Roman", {"Regular", "Bold"}}}, "Times New Roman", "Bold", true},
        {"empty style", "TimesNewRoman", "", {{"Times New Roman", {"Regular"}}}, "Times New Roman", "Regular", true},
        {"Arial Black", "Arial", "Black", {{"Arial Black", {"Regular"}}}, "Arial Black", "Regular", true},
        {"first style of the family", "Fam", "Light", {{"Fam", {"Bold", "Italic"}}}, "Fam", "Bold", true},
        {"Arial in the style", "NoStyles", "Bold Italic", {{"Arial", {"Regular", "Bold Italic"}}}, "Arial", "Bold Italic", true},
        {"Arial Regular", "NoStyles", "Bold Italic", {{"Arial", {"Regular"}}}, "Arial", "Regular", true},
        {"nothing fits", "NoStyles", "Bold Italic", {}, "NoStyles", "Bold Italic", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto provider = std::make_shared<ScriptedProvider>(row.fonts);
        auto model = RunOf({Glyph(row.family, row.style), Glyph(row.family, row.style)});
        TextPageObject object(provider, model, nullptr);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(model->GetGlyphModel(i)->GetFontFamily(), row.expectedFamily);
            EXPECT_EQ(model->GetGlyphModel(i)->GetFontStyle(), row.expectedStyle);
        }
        // A missing font shows as a null text model, so callers have to test it before use.
        ASSERT_EQ(object.GetTextModel() != nullptr, row.currentFont);
        if (row.currentFont) {
            EXPECT_EQ(object.GetTextModel()->GetFamilyName(), row.expectedFamily);
            EXPECT_EQ(object.GetTextModel()->GetStyleName(), row.expectedStyle);
            EXPECT_EQ(object.GetTextModel()->GetSize(), 11);
        }
        // The colour comes from the glyphs and does not depend on a font being found, so it is
        // checked for the last row too.
        EXPECT_EQ(object.GetFontColor(), QColor(10, 20, 30));
        EXPECT_EQ(object.GetState(), PageObject::State::Changed);
    }
}

// With no glyph to take a font, size or colour from, the object uses defaults, but the placement
// still comes from the model's matrix.
TEST(TextPageObject, EmptyRunTakesArialRegularTwelveInBlack) {
    auto provider = std::make_shared<ScriptedProvider>(std::map<std::string, std::list<std::string>>{{"Arial", {"Regular"}}});
    TextPageObject object(provider, RunOf({}), nullptr);
    EXPECT_EQ(object.GetFontColor(), QColor(Qt::black));
    ASSERT_TRUE(object.GetTextModel());
    EXPECT_EQ(object.GetTextModel()->GetFamilyName(), "Arial");
    EXPECT_EQ(object.GetTextModel()->GetStyleName(), "Regular");
    EXPECT_EQ(object.GetTextModel()->GetSize(), 12.0);
    EXPECT_EQ(object.MapByPageMatrix(), QMatrix(1, 0, 0, 1, 72, 700));
}

// An object can exist without a font and get one later.
TEST(TextPageObject, SetFontWithoutCurrentFontEndsAtTheFallBack) {
    auto provider = std::make_shared<ScriptedProvider>();
    TextPageObject object(provider, QMatrix(), "Missing", "Bold", 10, Qt::red, "hi", nullptr);
    ASSERT_FALSE(object.GetTextModel());
    object.SetFont("", "", 14);  // nothing to fall back to yet: no crash, still none
    EXPECT_FALSE(object.GetTextModel());
    // The object shares this provider, so the new entry counts from the next SetFont on. An
    // earlier failure must not be remembered, or Arial would not be found.
    provider->fonts["Arial"] = {"Regular"};
    object.SetFont("", "", 14);
    ASSERT_TRUE(object.GetTextModel());
    EXPECT_EQ(object.GetTextModel()->GetFamilyName(), "Arial");
    EXPECT_EQ(object.GetTextModel()->GetStyleName(), "Regular");
    // The size is that of the SetFont call, not the 10 given at construction.
    EXPECT_EQ(object.GetTextModel()->GetSize(), 14);
}

// An empty family means the current one. Arial is on offer as well, so a wrong jump to the
// fall-back would show in the names.
TEST(TextPageObject, SetFontKeepsTheCurrentFamilyForAnEmptyOne) {
    auto provider = std::make_shared<ScriptedProvider>(
        std::map<std::string, std::list<std::string>>{{"Fam", {"Regular", "Bold"}}, {"Arial", {"Regular"}}});
    auto model = RunOf({Glyph("Fam", "Regular"), Glyph("Fam", "Regular")});
    TextPageObject object(provider, model, nullptr);
    object.SetFont("", "Bold", 20);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(model->GetGlyphModel(i)->GetFontFamily(), "Fam");
        EXPECT_EQ(model->GetGlyphModel(i)->GetFontStyle(), "Bold");
        EXPECT_EQ(model->GetGlyphModel(i)->GetFontSize(), 20);
    }
    EXPECT_EQ(object.GetTextModel()->GetFamilyName(), "Fam");
}

// Both objects report to one recorder, so the expected list depends on the order of the calls
// across the two.
TEST(TextPageObject, StatisticsKindsAndModifiedState) {
    auto provider = std::make_shared<ScriptedProvider>(std::map<std::string, std::list<std::string>>{{"Arial", {"Regular", "Bold"}}});
    auto statistics = std::make_shared<RecordingTextStatistics>();

    TextPageObject added(provider, QMatrix(1, 0, 0, 1, 5, 6), "Arial", "Regular", 12, Qt::blue, "", statistics);
    EXPECT_EQ(added.GetState(), PageObject::State::New);
    // A new text without glyphs has nothing to save; the first glyph makes it modified.
    EXPECT_FALSE(added.IsModified());
    added.AddGlyph(0, Glyph("Arial", "Regular", L'x'));
    EXPECT_TRUE(added.IsModified());
    EXPECT_EQ(added.GetText(), "x");
    added.SetFont("Arial", "Bold", 12);
    added.ApplyToPage();
    EXPECT_FALSE(added.IsModified());
    // Applied again with no edit in between.
    added.ApplyToPage();

    TextPageObject edited(provider, RunOf({Glyph("Arial", "Regular")}), statistics);
    edited.SetFont("Arial", "Bold", 16);
    edited.ApplyToPage();

    // Three records in all. The last belongs to the second object, since its size is 16 while the
    // first object stayed at 12.
    EXPECT_EQ(statistics->operations, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(statistics->fonts[2].styleName(), "Bold");
    EXPECT_EQ(statistics->fonts[2].pointSizeF(), 16);
}

// Edits made on the object have to show in the engine's model at once, without ApplyToPage.
TEST(TextPageObject, EditsReachTheEngineModel) {
    auto provider = std::make_shared<ScriptedProvider>(std::map<std::string, std::list<std::string>>{{"Arial", {"Regular"}}});
    TextPageObject object(provider, QMatrix(1, 0, 0, 1, 20, 30), "Arial", "Regular", 12, Qt::black, "", nullptr);
    // Fetched once, before the edits: the later checks would fail if the object swapped in another
    // model instead of changing this one.
    const auto model = object.GetEngineTextModel();
    EXPECT_EQ(model->GetTransform().dx, 20);
    object.Translate(5, 0);
    EXPECT_EQ(model->GetTransform().dx, 25);
    EXPECT_EQ(model->GetTransform().dy, 30);
    object.AddGlyph(0, Glyph("Arial", "Regular"));
    object.SetFontColor(QColor(1, 2, 3, 4));
    EXPECT_EQ(object.GetGlyphColor(0), QColor(1, 2, 3, 4));
    // There is one glyph, so index 1 is past the end and gives an invalid colour instead of an
    // exception.
    EXPECT_FALSE(object.GetGlyphColor(1).isValid());
}

TEST(TextPageObject, RunOfAGeneratedPageWithTheSystemFonts) {
    using namespace ::Zarvel::Test::Fixtures;
    ::Zarvel::Test::TempDir dir;
    const std::string path = dir.filePathUtf8("text.pdf");
    ASSERT_TRUE(WriteTextPdf(path, {{"Hello world"}}));
    Core::DocumentRegistry registry(nullptr);
    const auto [id, needsPassword] = registry.Open(path);
    ASSERT_GE(id, 0);
    auto page = registry.GetView(id)->GetPage(0);
    // A little right of the line's start and above its baseline, so the point falls within the
    // text and not on its edge.
    const QPointF onText(kTextLeft + 10, kTextTop + 5);
    // The page gives the general interface, while TextPageObject is built here from the concrete
    // model; a failed cast leaves null for the check below.
    auto model = std::dynamic_pointer_cast<Core::TextModel>(page->GetTextModel(page->GetTextIdsAt(onText)));
    ASSERT_TRUE(model);
    ASSERT_GT(model->GetGlyphCount(), 0u);
    // Copied before the object is built, because construction may rewrite the glyphs.
    const Color first = model->GetGlyphModel(0)->GetColor();

    auto provider = Fonts::LazySystemFontProviderFactory().CreateFontProvider();
    TextPageObject object(provider, model, nullptr);
    for (size_t i = 0; i < model->GetGlyphCount(); ++i) {
        const IGlyphModel* glyph = model->GetGlyphModel(i);
        // Whatever font the file names, the glyphs must end up with one that the system has. The
        // outcome therefore depends on the machine: where none of the fall-backs is installed, the
        // old names would stay and this would fail.
        EXPECT_TRUE(provider->HasFont(glyph->GetFontFamily(), glyph->GetFontStyle()))
            << glyph->GetFontFamily() << " " << glyph->GetFontStyle();
    }
    EXPECT_EQ(object.GetFontColor(), QColor(first.red, first.green, first.blue, first.alpha));
    // Replacing fonts must not alter the characters.
    EXPECT_EQ(object.GetText(), "Hello world");
}

}  // namespace
}  // namespace Zarvel::PDF
