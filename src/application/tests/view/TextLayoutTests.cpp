/*
 * Checks how a text item places its glyphs and how key presses change the text model behind it.
 * The fixture builds a page, a text object and the item on top of them, with a font provider of
 * fixed metrics, so that expected positions can be worked out by hand. Keys go to the item as Qt
 * events; its line editor holds the text and the selection, and the layout carries each edit into
 * the model and the glyph positions. The last test uses an installed font and looks at painted
 * pixels.
 */
#include "TextTransformItemImpl.h"
#include "ViewTestSupport.h"

#include <FontsProvider/SystemFonts.h>
#include <Foliandra/View/TextTransformItem.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

// A text object on a 600 × 800 page whose baseline starts at (100, 700), in the fixed font.
class GlyphLayoutTest : public ::testing::Test {
public:
    void Make(const std::wstring& text, Rotation rotation = Rotation0, double scale = 1.0,
              const std::vector<std::string>& families = {}) {
        // The old item goes first, since it was built on the page and the object that the next
        // lines replace.
        item.reset();
        page = MakePage(600, 800, rotation);
        page->SetPageScale(scale);
        object = new TextPageObject(fonts, MakeTextModel(text, 100, 700, families), nullptr);
        page->AddPageObject(object.data());
        item = std::make_unique<TextTransformItem>(object, QPointer<UI::Page>(page.get()), nullptr);
    }
    TextTransformItem::Impl& Layout() { return ImplOf(*item); }
    QLineEdit& Editor() { return Layout().lineEditor; }
    std::vector<double> PositionsX() {
        std::vector<double> xs;
        for (const QPointF& p : Layout().glyphPositions) {
            xs.push_back(p.x());
        }
        return xs;
    }
    // Model positions start at 0 for the first glyph; unlike the layout's positions they contain
    // neither padding nor bearing, so abc gives 0, 10, 20 here and 5, 15, 25 there.
    std::vector<double> ModelX() {
        std::vector<double> xs;
        const auto model = object->GetEngineTextModel();
        for (size_t i = 0; i < model->GetGlyphCount(); ++i) {
            xs.push_back(model->GetGlyphModel(i)->GetTransform().dx);
        }
        return xs;
    }
    bool Key(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // sendEvent delivers the event before it returns and does not take ownership, so the event
        // can live on the stack and the result can be checked at once.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(item.get(), &event);
        return event.isAccepted();
    }

    std::shared_ptr<FixedFontProvider> fonts = std::make_shared<FixedFontProvider>();
    std::unique_ptr<UI::Page> page;
    QPointer<TextPageObject> object;
    // Declared last and so destroyed first, while the page, the object and the fonts it uses still
    // exist.
    std::unique_ptr<TextTransformItem> item;
};

TEST_F(GlyphLayoutTest, EditsChangeOnlyTheGlyphsTheyTouch) {
    struct Row {
        const char* name;
        std::wstring text;
        std::function<void(GlyphLayoutTest&)> edit;
        std::wstring result;
        std::vector<int> spacings;  // 100 + old index, 0 for a new glyph
    };
    // The spacing serves as a label: a glyph that was kept still has its number, a new one has 0.
    // Typing X over bc in abcd gives 100, 0, 103, so a and d were kept and only the middle was
    // replaced.
    const Row rows[] = {
        {"typing at the end", L"abc", [](GlyphLayoutTest& t) { t.Key(Qt::Key_D, "d"); }, L"abcd", {100, 101, 102, 0}},
        {"typing at the start of aa", L"aa",
         [](GlyphLayoutTest& t) {
             // The result is all a's, so the text cannot show which glyphs were kept; the labels
             // show that the first old glyph is renewed and only the second stays.
             t.Editor().setCursorPosition(0);
             t.Key(Qt::Key_A, "a");
         },
         L"aaa", {0, 0, 101}},
        {"backspace behind the second", L"abc",
         [](GlyphLayoutTest& t) {
             t.Editor().setCursorPosition(2);
             t.Key(Qt::Key_Backspace);
         },
         L"ac", {100, 102}},
        {"delete at 1", L"abc",
         [](GlyphLayoutTest& t) {
             t.Editor().setCursorPosition(1);
             t.Key(Qt::Key_Delete);
         },
         L"ac", {100, 102}},
        {"typing over a selection", L"abcd",
         [](GlyphLayoutTest& t) {
             t.Editor().setSelection(1, 2);
             t.Key(Qt::Key_X, "X");
         },
         L"aXd", {100, 0, 103}},
        {"pasting over a selection", L"abc",
         [](GlyphLayoutTest& t) {
             // The paste takes its text from the application's clipboard; two glyphs then replace
             // the single selected b.
             QApplication::clipboard()->setText("XY");
             t.Editor().setSelection(1, 1);
             t.Key(Qt::Key_V, {}, Qt::ControlModifier);
         },
         L"aXYc", {100, 0, 0, 102}},
        {"same length without selection", L"abc", [](GlyphLayoutTest& t) { t.Editor().setText("abd"); }, L"abd",
         {100, 101, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(row.text);
        row.edit(*this);
        const auto model = object->GetEngineTextModel();
        EXPECT_EQ(model->GetSrcText(), row.result);
        EXPECT_EQ(object->GetText(), Editor().text()) << "the model spells what the editor holds";
        EXPECT_EQ(Spacings(*model), row.spacings);
        EXPECT_EQ(Layout().glyphPositions.size(), static_cast<int>(row.result.size()));
    }
}

TEST_F(GlyphLayoutTest, LayoutOfAFixedFont) {
    Make(L"abc");
    // Bearing 1 after the left padding 4, advance 10; the baseline 3 + 2 above the bottom.
    EXPECT_EQ(PositionsX(), (std::vector<double>{5, 15, 25}));
    EXPECT_EQ(Layout().glyphPositions[0].y(), 5);
    // Left padding 4 plus three advances of 10: the pen stops where the next glyph would begin,
    // before its bearing.
    EXPECT_EQ(Layout().penX, 34);
    EXPECT_EQ(ModelX(), (std::vector<double>{0, 10, 20}));
    // Width: pen x and both paddings; height: the paddings and the line height. The top edge
    // lies ascent 9 and padding 2 above the baseline at view y 100.
    EXPECT_EQ(QRectF(item->position(), item->size()), QRectF(96, 89, 42, 18));
    for (const auto& code : {0u, 1u, 2u}) {
        // The model holds the font's codes and not the characters; this font adds 1000, so a (97)
        // becomes 1097.
        EXPECT_EQ(object->GetEngineTextModel()->GetGlyphModel(code)->GetCharCode(), 1000u + L"abc"[code]);
    }
}

TEST_F(GlyphLayoutTest, HitTest) {
    Make(L"abc");
    const auto& layout = Layout();
    // Glyph a starts at 5 and b at 15, so the border between positions 0 and 1 is at 10, which
    // still counts as left.
    EXPECT_EQ(layout.HitTest({10, 0}), 0) << "the midpoint gives the left position";
    EXPECT_EQ(layout.HitTest({11, 0}), 1);
    EXPECT_EQ(layout.HitTest({40, 0}), 3) << "beyond pen x";
    EXPECT_EQ(layout.HitTest({2, 0}), 0) << "left of the first glyph";
    Make(L"");
    // Make has replaced the item, so the reference taken above is no longer valid and the layout
    // must be fetched again.
    EXPECT_EQ(Layout().HitTest({50, 0}), 0);
}

TEST_F(GlyphLayoutTest, KerningMovesTheGlyphAndAllThatFollow) {
    // Set before Make, because the item lays out its text when it is built. The pair ab pulls b
    // from 15 to 12, and c follows from 25 to 22.
    fonts->kerning[{L'a', L'b'}] = -3;
    Make(L"abc");
    EXPECT_EQ(PositionsX(), (std::vector<double>{5, 12, 22}));
    EXPECT_EQ(ModelX(), (std::vector<double>{0, 7, 17}));
}

TEST_F(GlyphLayoutTest, RotatedPageGivesTheSameModelPositions) {
    Make(L"abc", Rotation90);
    const std::vector<double> rotated = ModelX();
    ASSERT_EQ(rotated.size(), 3u);
    const std::vector<double> expected{0, 10, 20};
    for (size_t i = 0; i < 3; ++i) {
        // The rotation may leave tiny rounding errors, so the positions are compared with a
        // tolerance.
        EXPECT_NEAR(rotated[i], expected[i], 1e-9);
    }
}

TEST_F(GlyphLayoutTest, EmptyObjectAtScale2) {
    Make(L"", Rotation0, 2.0);
    EXPECT_TRUE(Layout().glyphPositions.isEmpty());
    // Everything is doubled at scale 2: the pen stands at the left padding of 8, and the width is
    // 8 plus two paddings of 8.
    EXPECT_EQ(Layout().penX, 8);
    EXPECT_EQ(item->width(), 24);
    EXPECT_EQ(item->height(), 8 + 28) << "paddings and the current font's line height";
    item->clicked(QPoint(0, 0));
    const QImage image = Paint(*item);
    EXPECT_EQ(image.pixelColor(8, 10), QColor(Qt::black)) << "the cursor at the left padding";
    EXPECT_EQ(qAlpha(image.pixel(6, 10)), 0);
}

TEST_F(GlyphLayoutTest, MissingFontsNeitherCrashNorStopTyping) {
    fonts->fonts = {{"Fixed", "Regular"}};
    Zarvel::Test::LogCapture log;
    // Families are given glyph by glyph, so only the b asks for the font that does not exist.
    Make(L"abc", Rotation0, 1.0, {"Fixed", "Ghost", "Fixed"});
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "Font does not exist: Ghost(Regular)")) << log.dump();
    // Without a font b has neither bearing nor advance: it sits at the pen, 4 + 10 = 14, and c
    // follows at 14 plus its bearing of 1.
    EXPECT_EQ(PositionsX(), (std::vector<double>{5, 14, 15})) << "no width for the glyph without font";
    EXPECT_EQ(ModelX(), (std::vector<double>{0, 10, 10}));
    Key(Qt::Key_Z, "z");
    EXPECT_EQ(object->GetText(), "abcz");
    item->clicked(QPoint(30, 5));
    // The picture is not examined; painting a glyph without a font just has to get through.
    Paint(*item);
    EXPECT_EQ(item->height(), 18) << "height and ascent from the fonts that exist";
}

TEST_F(GlyphLayoutTest, WithoutAnyFontTheKeystrokeIsRefused) {
    fonts->fonts.clear();
    Zarvel::Test::LogCapture log;
    Make(L"");
    Key(Qt::Key_A, "a");
    // The refused letter must be missing from the editor as well as from the model, or the two
    // would no longer match.
    EXPECT_EQ(Editor().text(), "");
    EXPECT_EQ(object->GetText(), "");
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "refused")) << log.dump();
    EXPECT_EQ(item->height(), 4) << "no font: only the paddings";
}

TEST_F(GlyphLayoutTest, FailedSyncLogsLengthsNotText) {
    Make(L"secret");
    // Capture starts after Make, so only messages from the call below are searched.
    Zarvel::Test::LogCapture log;
    auto& layout = Layout();
    // The 20 exceeds the length of both texts and the sync fails; the call still returns true, and
    // neither text may appear in the log.
    EXPECT_TRUE(layout.InsertGlyphsFrom(L"different", 20));
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Can't sync textModel")) << log.dump();
    EXPECT_FALSE(log.contains("secret"));
    EXPECT_FALSE(log.contains("different"));
}

TEST(GlyphLayoutRealFont, TypedWordShowsGlyphPixelsInItsColour) {
    auto provider = Fonts::LazySystemFontProviderFactory().CreateFontProvider();
    auto page = MakePage(600, 800);
    auto* object = new TextPageObject(provider, QMatrix(1, 0, 0, 1, 100, 700), "DejaVu Sans", "Book", 24,
                                      QColor(200, 0, 0), QString(), nullptr);
    page->AddPageObject(object);
    // Stops here when the font gives no model, since typing and painting below depend on it.
    ASSERT_NE(object->GetTextModel(), nullptr) << "DejaVu Sans is installed";
    TextTransformItem item(object, QPointer<UI::Page>(page.get()), nullptr);
    for (const char* letter : {"H", "i", "l", "l"}) {
        // The key code is 0, so the letter reaches the item only through the event's text.
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, letter);
        QCoreApplication::sendEvent(&item, &event);
    }
    ASSERT_EQ(object->GetText(), "Hill");
    const auto& positions = ImplOf(item).glyphPositions;
    ASSERT_EQ(positions.size(), 4);
    const QImage image = Paint(item);
    // Every glyph shows red pixels between its own position and the next one.
    for (int i = 0; i < 4; ++i) {
        const int from = static_cast<int>(positions[i].x());
        // The last glyph has no successor, so its range ends at the pen.
        const int to = i + 1 < 4 ? static_cast<int>(positions[i + 1].x()) : static_cast<int>(ImplOf(item).penX);
        int red = 0;
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Counts only clearly red, mostly opaque pixels, which leaves out the faint edges
                // of smoothed glyphs.
                red += c.alpha() > 128 && c.red() > 150 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            }
        }
        EXPECT_GT(red, 5) << "glyph " << i;
    }
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "nothing in the padding";
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
