/*
 * Checks how HighlightTextPageObject turns page symbols into words, merged rectangles and colours.
 * Apart from the last test, symbols are built with Line, wrapped by Text into a SymbolList and
 * handed to SetTextProvider; from then on the holder answers with normalised boxes, not the ones
 * passed in. Highlights are added by symbol index, so the provider has to be set first. The last
 * test takes the same path with symbols read from a PDF written on the spot. Page y grows upwards,
 * so top() of a resulting QRectF is the lower edge on the page.
 */
#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/ITextObject.h>

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <stdexcept>

namespace Zarvel::PDF {
namespace {

// Symbols as plain data.
class SymbolList : public ITextObject {
public:
    explicit SymbolList(std::vector<SymbolDesc> symbols_) : symbols(std::move(symbols_)) {}
    TransformMatrix GetTransform() const override { return {}; }
    int GetSymbolCount() const override { return static_cast<int>(symbols.size()); }
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it just as for
    // an index past the end.
    SymbolDesc GetSymbol(int index) const override { return symbols.at(static_cast<size_t>(index)); }
    std::wstring GetText(int, int) const override { return {}; }

    std::vector<SymbolDesc> symbols;
};

// One line of 10-point-wide symbols starting at x, with baseline y; gaps of 2 points.
std::vector<SymbolDesc> Line(const std::wstring& text, double x, double y, int firstIndex = 0) {
    std::vector<SymbolDesc> symbols;
    for (size_t i = 0; i < text.size(); ++i) {
        SymbolDesc symbol;
        // firstIndex lets a second line carry on the numbering: "gh" built with 6 gets 6 and 7,
        // its positions once joined behind six symbols.
        symbol.index = firstIndex + static_cast<int>(i);
        symbol.charCode = static_cast<uint32_t>(text[i]);
        symbol.lineCoordinate = y;
        const double left = x + 12 * static_cast<double>(i);
        // Tops alternate by one point, which gives a run uneven heights. With x 0 and y 100,
        // symbol 0 has top 110, and symbol 1 has left 12, top 111, right 22 and bottom 98.
        symbol.box = Box{left, y + 10 + static_cast<double>(i % 2), left + 10, y - 2};
        symbols.push_back(symbol);
    }
    return symbols;
}

std::shared_ptr<ITextObject> Text(std::vector<SymbolDesc> symbols) { return std::make_shared<SymbolList>(std::move(symbols)); }

// Appends b as it is, without renumbering, so b must have been built with a firstIndex equal to
// the size of a.
std::vector<SymbolDesc> Join(std::vector<SymbolDesc> a, const std::vector<SymbolDesc>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Selecting one symbol highlights the word around it. In "ab cd" the space is 2 and c and d are 3
// and 4, so symbol 4 gives 3 to 4, while the space itself gives no highlight.
TEST(HighlightTextPageObject, WordSelection) {
    struct Row {
        int symbol;
        int first, last;  // -1 -1: nothing added
    };
    const Row rows[] = {{4, 3, 4}, {0, 0, 1}, {2, -1, -1}, {1, 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.symbol);
        // A new holder for each row keeps index 0 the row's own highlight and lets the row with
        // the space start from none.
        HighlightTextPageObject holder(PageObject::State::New, PageObject::TextSelection);
        holder.SetTextProvider(Text(Line(L"ab cd", 0, 100)));
        holder.SelectWord(row.symbol, Qt::blue);
        if (row.first < 0) {
            EXPECT_FALSE(holder.HasHighlights());
            continue;
        }
        ASSERT_EQ(holder.GetHighlightCount(), 1);
        EXPECT_EQ(holder.GetHighlight(0)->first, row.first);
        EXPECT_EQ(holder.GetHighlight(0)->last, row.last);
        EXPECT_EQ(holder.GetHighlight(0)->color, QColor(Qt::blue));
        EXPECT_EQ(holder.GetWordRange(row.symbol), std::make_pair(row.first, row.last));
    }
}

// A range given backwards leaves out the symbol it starts from, while a forward one includes both
// ends. A first index of -1 still adds a highlight, but one without rectangles.
TEST(HighlightTextPageObject, RangesBecomeOneRectanglePerLine) {
    HighlightTextPageObject holder(PageObject::State::New, PageObject::TextSelection);
    // "abcdef" on one line, "gh" on the next
    holder.SetTextProvider(Text(Join(Line(L"abcdef", 0, 100), Line(L"gh", 0, 80, 6))));
    struct Row {
        int first, last;
        QList<QRectF> rects;
    };
    // In 4..7, f is the last symbol of its line and has no neighbour to reach for, so its right
    // edge stays at 60 + 10 = 70. g and h sit on baseline 80, which gives x 0 to 22 and y 78 to
    // 91.
    const Row rows[] = {
        // 5..2 covers 2, 3, 4; boxes touch after normalising, so 2..4 is x 24 to 60
        {5, 2, {QRectF(QPointF(24, 98), QPointF(60, 111))}},
        {2, 5, {QRectF(QPointF(24, 98), QPointF(70, 111))}},
        {-1, 3, {}},
        {4, 7, {QRectF(QPointF(48, 98), QPointF(70, 111)), QRectF(QPointF(0, 78), QPointF(22, 91))}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + ".." + std::to_string(row.last));
        // Without this, earlier rows' highlights would stay in front and index 0 would keep
        // showing the first row's.
        holder.ClearHighlights();
        holder.AddHighlight(row.first, row.last, Qt::red);
        const auto highlight = holder.GetHighlight(0);
        ASSERT_TRUE(highlight);
        ASSERT_EQ(highlight->rects.size(), row.rects.size());
        for (int i = 0; i < row.rects.size(); ++i)
            EXPECT_EQ(highlight->rects[i], row.rects[i]) << i;
    }
    EXPECT_FALSE(holder.GetHighlight(1));
    EXPECT_FALSE(holder.GetHighlight(-1));
    // The eight symbols are numbered 0 to 7, so an end of 9 has no symbol behind it.
    EXPECT_THROW(holder.AddHighlight(6, 9, Qt::red), std::out_of_range);
    // Highlight 0 is still the last row's. Moving it to 0..1 computes its rectangles anew: b's own
    // right edge is 22, but it was stretched to c's left edge at 24.
    holder.UpdateHighlight(0, 0, 1);
    EXPECT_EQ(holder.GetHighlight(0)->rects, (QList<QRectF>{QRectF(QPointF(0, 98), QPointF(24, 111))}));
    holder.UpdateHighlight(5, 0, 1);  // ignored
}

// Setting the provider raises the boxes of a run to its highest top and widens a box to the next
// symbol's left edge. It does not shrink a box that already reaches further, and a line break ends
// the widening.
TEST(HighlightTextPageObject, NormalisingClosesGapsPerRun) {
    auto symbols = Line(L"ab\r\ncd", 0, 100);
    symbols[1].box.right = 15;  // a gap before the CR
    symbols[3].box = Box{36, 130, 46, 120};  // the LF, off the line
    symbols[4].box.right = 65;  // c overlaps d, which starts at 60
    const Box lineFeed = symbols[3].box;
    HighlightTextPageObject holder(PageObject::State::New, PageObject::TextSelection);
    holder.SetTextProvider(Text(symbols));
    ASSERT_EQ(holder.GetSymbolCount(), 6);
    // a..CR is one run: a's right reaches b; b's next is the CR, a line break, so b keeps its right
    EXPECT_EQ(holder.GetSymbol(0).box.right, 12);
    EXPECT_EQ(holder.GetSymbol(1).box.right, 15);
    EXPECT_EQ(holder.GetSymbol(0).box.top, 111);
    EXPECT_EQ(holder.GetSymbol(1).box.top, 111);
    // the LF of CR LF keeps its own box
    EXPECT_EQ(holder.GetSymbol(3).box.top, lineFeed.top);
    EXPECT_EQ(holder.GetSymbol(3).box.bottom, lineFeed.bottom);
    EXPECT_EQ(holder.GetSymbol(3).box.right, lineFeed.right);
    // "cd": the overlap stays
    EXPECT_EQ(holder.GetSymbol(4).box.right, 65);
    EXPECT_EQ(holder.GetSymbol(4).box.top, 111);

    // A vertical run shares left and right instead.
    std::vector<SymbolDesc> column = Line(L"xy", 0, 100);
    // Only the boxes are replaced; both symbols keep lineCoordinate 100. Symbol 0 lies above
    // symbol 1 and is wider, so symbol 1 grows from 2..8 to 0..10 and keeps its own top of 90.
    column[1].box = Box{2, 90, 8, 80};
    column[0].box = Box{0, 102, 10, 92};
    HighlightTextPageObject vertical(PageObject::State::New, PageObject::TextSelection);
    vertical.SetTextProvider(Text(column));
    EXPECT_EQ(vertical.GetSymbol(1).box.left, 0);
    EXPECT_EQ(vertical.GetSymbol(1).box.right, 10);
    EXPECT_EQ(vertical.GetSymbol(1).box.top, 90);
}

TEST(HighlightTextPageObject, SearchHitColours) {
    HighlightTextPageObject holder(PageObject::State::New, PageObject::SearchResults);
    EXPECT_EQ(holder.GetType(), PageObject::SearchResults);
    EXPECT_FALSE(holder.IsModified());
    holder.SetTextProvider(Text(Line(L"abcdefgh", 0, 100)));
    const QColor hit(255, 202, 136, 165), current(255, 142, 0, 178);
    for (int i = 0; i < 6; ++i)
        holder.AddHighlight(i, i, hit);
    // Attached after the six highlights are added, so signals from AddHighlight stay out of the
    // count of 3 below.
    QSignalSpy changed(&holder, &HighlightTextPageObject::highlightChanged);
    holder.SetCurrentHighlight(3);
    // Moving on from 3 has to give 3 its former colour back, or two hits would look current at
    // once.
    holder.SetCurrentHighlight(5);
    EXPECT_EQ(holder.GetHighlight(3)->color, hit);
    EXPECT_EQ(holder.GetHighlight(5)->color, current);
    EXPECT_EQ(holder.GetCurrentHighlight(), 5);
    holder.ResetCurrentHighlight();
    EXPECT_EQ(holder.GetHighlight(5)->color, hit);
    EXPECT_EQ(holder.GetCurrentHighlight(), -1);
    EXPECT_EQ(changed.count(), 3);
    holder.SetCurrentHighlight(9);  // outside: nothing coloured
    // The index is kept although only 0 to 5 exist, so reading it back does not prove that such a
    // highlight is there.
    EXPECT_EQ(holder.GetCurrentHighlight(), 9);
}

TEST(HighlightTextPageObject, LookupsAndErrors) {
    HighlightTextPageObject holder(PageObject::State::New, PageObject::TextSelection);
    holder.SetTextProvider(Text(Line(L"ab", 0, 100)));
    EXPECT_TRUE(holder.HasSymbolAt(QPointF(5, 100)));
    EXPECT_EQ(holder.GetSymbol(QPointF(5, 100)).index, 0);
    EXPECT_FALSE(holder.HasSymbolAt(QPointF(0, 100)));  // on the edge
    // The exception is caught by hand because its text matters too; ADD_FAILURE is reached only
    // when nothing was thrown.
    try {
        holder.GetSymbol(7);
        ADD_FAILURE();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Zarvel::PDF::HighlightTextPageObject::GetSymbol: No symbol on index: 7");
    }
    try {
        holder.GetSymbol(QPointF(1.5, -2));
        ADD_FAILURE();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(),
                     "Zarvel::PDF::HighlightTextPageObject::GetSymbol: No symbol on position: Point(1.500000, -2.000000);");
    }
    try {
        // The braces make an empty filter function, which is refused with an exception. The two
        // symbols set earlier are gone afterwards, so a failed call leaves the holder empty rather
        // than as it was.
        holder.SetTextProvider(Text(Line(L"ab", 0, 100)), {});
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Zarvel::PDF::HighlightTextPageObject::SetTextProvider: Invalid symbol filter provided.");
    }
    EXPECT_EQ(holder.GetSymbolCount(), 0);
    // The filter returns true for symbols to keep, so the space is dropped and two of three
    // remain.
    holder.SetTextProvider(Text(Line(L"a b", 0, 100)), [](const SymbolDesc& s) { return s.charCode != ' '; });
    EXPECT_EQ(holder.GetSymbolCount(), 2);
    EXPECT_EQ(HighlightTextPageObject::whiteSpaces.size(), 31u);
}

TEST(HighlightTextPageObject, SymbolsOfAGeneratedPage) {
    using namespace ::Zarvel::Test::Fixtures;
    ::Zarvel::Test::TempDir dir;
    const std::string path = dir.filePathUtf8("text.pdf");
    ASSERT_TRUE(WriteTextPdf(path, {{"ab cd", "second line"}}));
    Core::DocumentRegistry registry(nullptr);
    const auto [id, needsPassword] = registry.Open(path);
    ASSERT_GE(id, 0);
    HighlightTextPageObject holder(PageObject::State::New, PageObject::TextSelection);
    holder.SetTextProvider(registry.GetView(id)->GetPage(0)->GetTextProvider());
    // SelectWord(4) needs symbols 0 to 4 to exist.
    ASSERT_GE(holder.GetSymbolCount(), 5);
    holder.SelectWord(4, Qt::blue);
    ASSERT_EQ(holder.GetHighlightCount(), 1);
    EXPECT_EQ(holder.GetHighlight(0)->first, 3);
    EXPECT_EQ(holder.GetHighlight(0)->last, 4);

    // The word selection is highlight 0, so this one, over all the symbols, becomes highlight 1.
    holder.AddHighlight(0, holder.GetSymbolCount() - 1, Qt::blue);
    const QList<QRectF> rects = holder.GetHighlight(1)->rects;
    ASSERT_EQ(rects.size(), 2);
    for (int line = 0; line < 2; ++line) {
        // Each baseline lies kTextLeading below the one before. The bounds around it are loose
        // because the glyph boxes come from the document's font, not from fixed numbers as in
        // Line.
        const double baseline = kTextTop - line * kTextLeading;
        EXPECT_NEAR(rects[line].left(), kTextLeft, 3) << line;
        EXPECT_LT(rects[line].top(), baseline + 1) << line;          // the bottom edge, below the baseline
        EXPECT_GT(rects[line].bottom(), baseline + kTextSize / 2) << line;  // the top edge
        EXPECT_LT(rects[line].bottom(), baseline + kTextSize * 1.5) << line;
    }
}

}  // namespace
}  // namespace Zarvel::PDF
