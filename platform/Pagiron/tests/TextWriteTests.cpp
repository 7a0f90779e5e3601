/*
 * Changes the text of a page through the document's controller and reads the result back from the
 * same page. A run is found by a point on it, its ids give its model, bounds and characters, and
 * these are what a removal asks for; an addition takes a model laid out with measured advances.
 * The tests also check what undo brings back and that refused changes leave no undo step. Points
 * and positions are in PDF user space, with y growing upwards from the baseline.
 */
#include "EngineTestSupport.h"
#include "TextRunSupport.h"

#include <Pagiron/Core/TextModel.h>

#include <FontsProvider/SystemFonts.h>

#include <TestSupport/LogCapture.h>

#include <cmath>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

// Opens a one-page document with two lines of text and keeps its view, controller, undo controller
// and first page, all taken from one registry.
class TextWriteTest : public EngineTest {
protected:
    void SetUp() override {
        // Replaces the registry with one that has a font provider, which adding text needs. This
        // must come before the document is opened, as the id and the objects below belong to the
        // registry that opened it.
        registry = std::make_unique<Core::DocumentRegistry>(std::make_shared<Fonts::LazySystemFontProviderFactory>());
        ASSERT_TRUE(WriteTextPdf(Path("text.pdf"), {{"Hello world", "Second line"}}));
        id = OpenOk(Path("text.pdf"));
        view = registry->GetView(id);
        controller = registry->GetController(id);
        undo = registry->GetUndoRedoController(id);
        page = view->GetPage(0);
    }

    std::wstring PageText() {
        auto text = page->GetTextProvider();
        // The end of the range is included, so an empty page would ask for index -1; it gives an
        // empty string instead.
        return text->GetSymbolCount() ? text->GetText(0, text->GetSymbolCount() - 1) : std::wstring();
    }

    // A run of characters in one font, laid out with its advances at 72 dpi.
    static Core::TextModel Run(const std::wstring& chars, const std::string& family, double size, double x, double y) {
        return LaidOutRun(chars, family, size, x, y, {0, 0, 255, 255});
    }

    long long id = -1;
    std::shared_ptr<IDocumentView> view;
    std::shared_ptr<IDocumentController> controller;
    std::shared_ptr<IUndoRedoController> undo;
    // The tests read through this same page object before and after a change, so it has to show
    // the current content and not that of the time it was fetched.
    std::shared_ptr<IPageView> page;
};

TEST_F(TextWriteTest, ParsedRunsNameInstalledFontsWithGlyphIndexes) {
    // The point lies 10 right of the line's start and 5 above its baseline, which is inside the
    // first line.
    const TextIds ids = page->GetTextIdsAt(QPointF(kTextLeft + 10, kTextTop + 5));
    auto model = page->GetTextModel(ids);
    ASSERT_EQ(model->GetGlyphCount(), 11u);
    for (size_t i = 0; i < model->GetGlyphCount(); ++i) {
        const IGlyphModel* g = model->GetGlyphModel(i);
        EXPECT_EQ(g->GetFontFamily(), "Liberation Sans");
        EXPECT_EQ(g->GetFontStyle(), "Regular");
        EXPECT_DOUBLE_EQ(g->GetFontSize(), kTextSize);
        // The space is left out of the check for a nonzero glyph index.
        if (g->GetCharacter() != L' ') {
            EXPECT_GT(g->GetCharCode(), 0u);
        }
    }
    auto font = Fonts::LazySystemFontProviderFactory().CreateFontProvider()->GetFont("Liberation Sans", "Regular");
    ASSERT_TRUE(font);
    // The code of a parsed glyph is its index in the installed font, so it must agree with what
    // the font itself gives for the letter.
    EXPECT_EQ(model->GetGlyphModel(0)->GetCharCode(), font->GetCharCode(L'H'));
}

TEST_F(TextWriteTest, RemovedRunLeavesTheOtherTextAndUndoes) {
    const TextIds ids = page->GetTextIdsAt(QPointF(kTextLeft + 10, kTextTop + 5));
    const auto [bounds, source] = page->GetTextBounds(ids);
    ASSERT_EQ(source, L"Hello world");
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    controller->RemoveTextObject(0, *page->GetTextModel(ids), bounds, source);
    Settle();
    EXPECT_EQ(informer.events, std::vector<std::string>{"content 0"});
    EXPECT_EQ(PageText(), L"Second line");

    // Once gone, the same request finds nothing and says so.
    Zarvel::Test::LogCapture log;
    // The bounds and characters are still those of the removed run, so nothing on the page matches
    // them any more.
    controller->RemoveTextObject(0, *page->GetTextModel(ids), bounds, source);
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "RemoveTextObject"));
    EXPECT_EQ(PageText(), L"Second line");

    // A single undo brings the run back, which also shows that the request that found nothing
    // added no step of its own.
    undo->Undo();
    EXPECT_EQ(PageText(), L"Hello world\nSecond line");
    view->RemoveChangeInformer(&informer);
}

TEST_F(TextWriteTest, RemovalKeepsOtherTextInsideTheBounds) {
    // A word drawn over the run, after it in the content.
    auto over = Run(L"Zap", "Liberation Sans", 10, kTextLeft + 20, kTextTop + 2);
    ASSERT_NE(controller->AddText(0, over), 0);
    // The point is 80 right of the line's start, past the short word drawn at 20, so it picks the
    // long run and not the word over it.
    const TextIds ids = page->GetTextIdsAt(QPointF(kTextLeft + 80, kTextTop + 5));
    const auto [bounds, source] = page->GetTextBounds(ids);
    ASSERT_EQ(source, L"Hello world");
    controller->RemoveTextObject(0, *page->GetTextModel(ids), bounds, source);
    const std::wstring text = PageText();
    // The word lies within the bounds passed to the removal. It stays because the removal goes by
    // the run and not by the area alone.
    EXPECT_EQ(text.find(L"Hello"), std::wstring::npos);
    EXPECT_NE(text.find(L"Zap"), std::wstring::npos);
    EXPECT_NE(text.find(L"Second line"), std::wstring::npos);
}

TEST_F(TextWriteTest, AddedTextIsFoundWhereItWasPutInTheMeasuredAdvancesAndEmbedded) {
    auto model = Run(L"Hi", "Liberation Sans", 12, 200, 300);
    // The result is nonzero when the text was written and 0 when it was refused.
    EXPECT_NE(controller->AddText(0, model), 0);
    auto text = page->GetTextProvider();
    const int count = text->GetSymbolCount();
    ASSERT_GE(count, 2);
    // Added text goes to the end of the page's content, so its two characters are the last two
    // symbols.
    EXPECT_EQ(text->GetText(count - 2, count - 1), L"Hi");
    const SymbolDesc h = text->GetSymbol(count - 2);
    const SymbolDesc i = text->GetSymbol(count - 1);
    EXPECT_NEAR(h.lineCoordinate, 300, 0.01);
    EXPECT_NEAR(h.box.left, 200, 1.5);
    // What the editor measures is what is written.
    auto font = Fonts::LazySystemFontProviderFactory().CreateFontProvider()->GetFont("Liberation Sans", "Regular");
    font->SetSize(12);
    const TextIds ids = page->GetTextIdsAt(QPointF(202, 303));
    auto parsed = page->GetTextModel(ids);
    ASSERT_EQ(parsed->GetGlyphCount(), 2u);
    // The second glyph's offset within the run is the advance of the first. The boxes on the page
    // are compared below with a wider tolerance.
    EXPECT_NEAR(parsed->GetGlyphModel(1)->GetTransform().dx, font->GetGlyphMetrics(L'H').advance, 0.1);
    EXPECT_NEAR(i.box.left - h.box.left, font->GetGlyphMetrics(L'H').advance, 1.0);

    const std::string saved = Path("saved.pdf");
    ASSERT_TRUE(controller->SaveAs(saved));
    const std::string bytes = ReadBytes(saved);
    // FontFile2 is the key under which a PDF font descriptor holds an embedded TrueType program.
    EXPECT_NE(bytes.find("/FontFile2"), std::string::npos);
    const long long again = OpenOk(saved);
    auto reopened = registry->GetView(again)->GetPage(0)->GetTextProvider();
    EXPECT_EQ(reopened->GetText(reopened->GetSymbolCount() - 2, reopened->GetSymbolCount() - 1), L"Hi");

    // Saving keeps the undo history: the addition can still be taken back afterwards.
    undo->Undo();
    EXPECT_EQ(PageText(), L"Hello world\nSecond line");
}

TEST_F(TextWriteTest, ParsedGlyphsCarryColourAndFillOpacity) {
    auto model = Run(L"Hi", "Liberation Sans", 12, 200, 300);
    // PDF keeps opacity as a fraction; 102 of 255 is exactly 0.4, so the value can come back
    // unchanged.
    model.SetFontColor(200, 10, 20, 102);
    ASSERT_NE(controller->AddText(0, model), 0);
    auto parsed = page->GetTextModel(page->GetTextIdsAt(QPointF(202, 303)));
    ASSERT_EQ(parsed->GetGlyphCount(), 2u);
    const Color c = parsed->GetGlyphModel(0)->GetColor();
    EXPECT_EQ(c.red, 200);
    EXPECT_EQ(c.green, 10);
    EXPECT_EQ(c.blue, 20);
    EXPECT_EQ(c.alpha, 102);
    // The text that was there before stays opaque, so the opacity of the added run does not spread
    // to the rest of the page.
    EXPECT_EQ(page->GetTextModel(page->GetTextIdsAt(QPointF(kTextLeft + 10, kTextTop + 5)))->GetGlyphModel(0)->GetColor().alpha,
              255);
}

TEST_F(TextWriteTest, ParseRemoveAddKeepsTextAndPosition) {
    const TextIds ids = page->GetTextIdsAt(QPointF(kTextLeft + 10, kTextTop + 5));
    const auto [bounds, source] = page->GetTextBounds(ids);
    auto model = page->GetTextModel(ids);
    // The block joins the removal and the addition into one step, which is why a single undo below
    // leaves nothing more to undo.
    undo->BeginBlock();
    controller->RemoveTextObject(0, *model, bounds, source);
    EXPECT_NE(controller->AddText(0, *model), 0);
    undo->EndBlock(true);
    // The run keeps its place on the page but moves to the end of the content, so it now reads
    // after the second line.
    EXPECT_EQ(PageText(), L"Second line\nHello world");
    const auto [after, text] = page->GetTextBounds(page->GetTextIdsAt(QPointF(kTextLeft + 10, kTextTop + 5)));
    EXPECT_EQ(text, L"Hello world");
    EXPECT_NEAR(after.left, bounds.left, 0.05);
    EXPECT_NEAR(after.right, bounds.right, 0.05);
    EXPECT_NEAR(after.bottom, bounds.bottom, 0.05);
    undo->Undo();
    EXPECT_EQ(PageText(), L"Hello world\nSecond line");
    EXPECT_FALSE(undo->CanUndo());
}

TEST_F(TextWriteTest, NothingIsWrittenWithoutGlyphsFontsOrFactory) {
    Zarvel::Test::LogCapture log;
    EXPECT_EQ(controller->AddText(0, Core::TextModel{}), 0);
    auto unknown = Run(L"Hi", "Liberation Sans", 12, 100, 100);
    // Only the second glyph gets a font that is not installed. The whole run is refused rather
    // than written in part.
    unknown.SetGlyphFont(1, "Zz No Such Family", "Regular", 12);
    EXPECT_EQ(controller->AddText(0, unknown), 0);
    EXPECT_EQ(PageText(), L"Hello world\nSecond line");
    EXPECT_FALSE(undo->CanUndo());

    // This registry has no font factory. The run is still laid out properly, as the helper brings
    // its own, so the refusal comes from the registry's side.
    Core::DocumentRegistry without(nullptr);
    const long long other = without.Open(Path("text.pdf")).first;
    ASSERT_GE(other, 0);
    EXPECT_EQ(without.GetController(other)->AddText(0, Run(L"Hi", "Liberation Sans", 12, 100, 100)), 0);
    EXPECT_FALSE(without.GetUndoRedoController(other)->CanUndo());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
