/*
 * Reads text back out of small PDFs written by the tests and searches it, both through the
 * engine's registry and, in one test, on page text built in memory. The engine tests open a file,
 * take a page's text provider or start a search, and collect the search's answers in an informer
 * registered on the view. Search answers come after the call returns, so the tests wait for a
 * number of reports, or let the engine settle when none may come. Symbol indexes run through the
 * whole page and count the line break between two lines as one symbol, which the expected
 * positions depend on.
 */
#include "EngineTestSupport.h"

#include "PageText.h"

#include <QSignalSpy>

#include <cmath>
#include <cstring>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;
namespace Mu = Core::Mu;

// Boxes have y growing upwards, so the top is the larger value and its two comparisons run
// opposite to those of the bottom. The slack of 0.01 absorbs rounding on all four sides.
bool Inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left - 0.01 && inner.right <= outer.right + 0.01 && inner.top <= outer.top + 0.01 &&
           inner.bottom >= outer.bottom - 0.01;
}

// Pages whose only annotation is a link are read from their content alone, others through
// MuPDF's page: the text is the same.
TEST_F(EngineTest, PageTextGivesSymbolsLinesAndTextOnPlainAndRotatedPages) {
    enum class Annotations { None, Link, LinkAndSquare };
    const struct {
        int rotate;
        Annotations annotations;
    } cases[] = {{0, Annotations::None},
                 {90, Annotations::None},
                 {0, Annotations::Link},
                 {90, Annotations::Link},
                 {90, Annotations::LinkAndSquare}};
    for (const auto& c : cases) {
        // The name holds both the rotation and the annotation case, so no two cases write the same
        // file: 90 with LinkAndSquare gives "text90-2".
        const std::string name = "text" + std::to_string(c.rotate) + "-" + std::to_string(static_cast<int>(c.annotations));
        SCOPED_TRACE(name);
        const std::string path = Path(name + ".pdf");
        ASSERT_TRUE(WriteTextPdf(path, {{"Hello world", "Second line"}}, c.rotate));
        if (c.annotations != Annotations::None) {
            ASSERT_TRUE(AddLinkToFirstPage(path, c.annotations == Annotations::LinkAndSquare));
        }
        auto text = registry->GetView(OpenOk(path))->GetPage(0)->GetTextProvider();
        ASSERT_TRUE(text);
        // Both lines have 11 characters and the break between them is a symbol too, which makes
        // 23. No break follows the last line.
        ASSERT_EQ(text->GetSymbolCount(), 11 + 1 + 11);
        const SymbolDesc first = text->GetSymbol(0);
        Box line = first.box;
        for (int i = 0; i < 11; ++i) {
            const SymbolDesc s = text->GetSymbol(i);
            EXPECT_EQ(s.index, i);
            // The comparison is of bits, not of near values: the symbols of a line carry the very
            // same double, so a line can be told by plain equality.
            EXPECT_EQ(std::memcmp(&s.lineCoordinate, &first.lineCoordinate, sizeof(double)), 0);
            EXPECT_GT(s.box.top, s.box.bottom);
            // Grows the line's box to the union of its symbols' boxes. The top takes the maximum
            // and the bottom the minimum because y grows upwards.
            line = {std::min(line.left, s.box.left), std::max(line.top, s.box.top), std::max(line.right, s.box.right),
                    std::min(line.bottom, s.box.bottom)};
        }
        EXPECT_EQ(text->GetSymbol(0).charCode, uint32_t('H'));
        EXPECT_EQ(text->GetSymbol(5).charCode, uint32_t(' '));
        const SymbolDesc newline = text->GetSymbol(11);
        EXPECT_EQ(newline.charCode, 0x0Au);
        // The break belongs to the line it ends, not to the one it starts, and its box has no
        // width. The next symbol, 12, is the first on the other line.
        EXPECT_EQ(newline.lineCoordinate, first.lineCoordinate);
        EXPECT_EQ(newline.box.left, newline.box.right);
        EXPECT_NE(text->GetSymbol(12).lineCoordinate, first.lineCoordinate);

        // Boxes are in PDF user space, whatever the page's rotation: the line sits at its
        // text position, baseline kTextTop, glyphs kTextSize high at most.
        EXPECT_NEAR(first.lineCoordinate, kTextTop, 0.01);
        EXPECT_NEAR(line.left, kTextLeft, 3);
        EXPECT_TRUE(Inside(line, Box{kTextLeft - 3, kTextTop + kTextSize, 300, kTextTop - kTextSize / 2}));
        EXPECT_TRUE(Inside(text->GetSymbol(4).box, line));

        // Both ends of the range are included and may come in either order. In the range 6 to 15,
        // "world" takes 6 to 10, the break 11 and "Seco" 12 to 15.
        EXPECT_EQ(text->GetText(0, 4), L"Hello");
        EXPECT_EQ(text->GetText(4, 0), L"Hello");
        EXPECT_EQ(text->GetText(6, 15), L"world\nSeco");
        // Valid indexes end at the count less one; the count itself and negative indexes throw
        // instead of giving an empty symbol.
        EXPECT_THROW(text->GetSymbol(text->GetSymbolCount()), std::out_of_range);
        EXPECT_THROW(text->GetSymbol(-1), std::out_of_range);
    }
}

TEST(PageTextTest, CharactersOutsideTheBmpBecomeSurrogatePairsAndSearchFoldsCaseAndSpace) {
    auto data = std::make_shared<Mu::PageTextData>();
    data->fonts.emplace_back();
    // Lays out one line with each code point in a box 10 by 10 that stands on the baseline, the
    // next box starting where the last one ends.
    auto line = [&](const std::u32string& chars, double baseline) {
        Mu::TextLine& l = data->lines.emplace_back();
        for (size_t i = 0; i < chars.size(); ++i) {
            Mu::TextChar c;
            c.code = chars[i];
            c.box = {10.0 * i, baseline + 10, 10.0 * i + 10, baseline};
            c.originX = 10.0 * i;
            c.originY = baseline;
            l.chars.push_back(c);
        }
    };
    line(U"a\U0001D400b Straße", 100);
    line(U"next  Line", 80);
    const Core::PageText text(data);
    // The first line has 10 code points, one of which needs a second symbol, then come the break
    // and the 10 characters of the second line.
    ASSERT_EQ(text.GetSymbolCount(), 10 + 1 + 1 + 10);
    // Less 0x10000 the code is 0xD400: its upper ten bits, 0x35, give 0xD835 and its lower ten,
    // all zero, give 0xDC00. Both halves share the character's box.
    EXPECT_EQ(text.GetSymbol(1).charCode, 0xD835u);
    EXPECT_EQ(text.GetSymbol(2).charCode, 0xDC00u);
    EXPECT_EQ(text.GetSymbol(1).box.left, text.GetSymbol(2).box.left);
    EXPECT_EQ(text.GetText(0, 3), std::wstring(L"a\U0001D400b"));

    struct Case {
        std::wstring query;
        std::vector<std::pair<uint32_t, uint32_t>> hits;
    };
    // Hits are a first symbol and a count. The surrogate pair shifts what follows it by one:
    // "Straße" starts at 5, the break is 11, "next" starts at 12 and "Line" at 18. Counts cover
    // the text matched, not the query, so "next line" with its 9 characters gives 10.
    const Case cases[] = {
        {L"STRASSE", {}},          // simple folding only: ß stays ß
        {L"straße", {{5, 6}}},
        {L"STRAßE", {{5, 6}}},
        {L"straße next", {{5, 11}}},  // across the line break
        {L"next line", {{12, 10}}},   // two spaces in the text match one in the query
        {L"  next \t line ", {{12, 10}}},
        {L"nextline", {}},
        {L"NE", {{12, 2}, {20, 2}}},
        {L"ee", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdWString(c.query).toStdString());
        std::vector<std::pair<uint32_t, uint32_t>> hits;
        for (const SearchResultInfo& h : text.Find(c.query))
            hits.emplace_back(h.first, h.count);
        EXPECT_EQ(hits, c.hits);
    }

    // A code beyond Unicode, as a broken ToUnicode map can give, is a replacement character.
    auto broken = std::make_shared<Mu::PageTextData>();
    // 0x110000 is the first value past the last code point, 0x10FFFF. It must give one symbol and
    // not be split into a surrogate pair.
    Mu::TextChar beyond;
    beyond.code = 0x110000;
    broken->lines.emplace_back().chars.push_back(beyond);
    const Core::PageText brokenText(broken);
    ASSERT_EQ(brokenText.GetSymbolCount(), 1);
    EXPECT_EQ(brokenText.GetSymbol(0).charCode, 0xFFFDu);
}

// Notes search reports in order.
class SearchInformer : public RecordingInformer {
public:
    void OnSearchedDataFound(long long id, unsigned page, const std::vector<SearchResultInfo>& results,
                             const std::shared_ptr<ITextObject>& text) override {
        // Keeps the shared text object along with the hits, so a test can still read it or compare
        // its identity after the search has ended.
        reports.push_back({id, page, results, text});
    }
    struct Report {
        long long id;
        unsigned page;
        std::vector<SearchResultInfo> results;
        std::shared_ptr<ITextObject> text;
    };
    std::vector<Report> reports;
};

// A search started on page 1 of three reports pages 1, 2 and 0, with one report for each page
// whether or not it has hits.
TEST_F(EngineTest, SearchReportsEveryPageOnceFromTheFirstPageOnAndWraps) {
    const std::string path = Path("search.pdf");
    ASSERT_TRUE(WriteTextPdf(path, {{"Zero"}, {"Hello world", "broken across"}, {"two"}}));
    const long long id = OpenOk(path);
    auto view = registry->GetView(id);
    SearchInformer informer;
    view->AddChangeInformer(&informer);

    const long long search = view->StartSearch(1, L"o");
    EXPECT_GT(search, 0);
    ASSERT_TRUE(WaitFor([&] { return informer.reports.size() >= 3; }));
    // The wait ends at the third report; settling gives a surplus one time to arrive before the
    // exact count is checked.
    Settle();
    ASSERT_EQ(informer.reports.size(), 3u);
    std::vector<unsigned> pages;
    for (const auto& r : informer.reports) {
        EXPECT_EQ(r.id, search);
        pages.push_back(r.page);
    }
    EXPECT_EQ(pages, (std::vector<unsigned>{1, 2, 0}));
    const auto& hits = informer.reports[0].results;
    // In "Hello world" the letter stands at 4 and 7. The second line of the page has more of them,
    // so only a lower bound is checked.
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(hits[0].first, 4u);
    EXPECT_EQ(hits[0].count, 1u);
    EXPECT_EQ(hits[1].first, 7u);
    EXPECT_EQ(hits[1].count, 1u);
    // The text object handed with the hits is the page's text.
    auto pageText = view->GetPage(1)->GetTextProvider();
    EXPECT_EQ(informer.reports[0].text->GetText(0, 10), pageText->GetText(0, 10));

    struct Case {
        std::wstring query;
        int firstPage;
        unsigned page;
        std::pair<uint32_t, uint32_t> hit;
    };
    // "world" covers 6 to 10, the line break is 11 and "broken" covers 12 to 17, so the query
    // across the break matches 12 symbols from 6 on.
    const Case cases[] = {
        {L"WORLD", 1, 1, {6, 5}},
        {L"world broken", 7, 1, {6, 12}},  // first page out of range starts at 0
    };
    for (const Case& c : cases) {
        // The wait below counts reports from zero, so those of the previous search must be dropped
        // before the next one starts.
        informer.reports.clear();
        const long long s = view->StartSearch(c.firstPage, c.query);
        ASSERT_TRUE(WaitFor([&] { return informer.reports.size() >= 3; }));
        EXPECT_EQ(informer.reports[0].page, c.firstPage == 1 ? 1u : 0u);
        for (const auto& r : informer.reports) {
            EXPECT_EQ(r.id, s);
            // Pages without a hit are reported too, with empty results, which lets a listener
            // follow the progress of the search.
            if (r.page != c.page) {
                EXPECT_TRUE(r.results.empty());
                continue;
            }
            ASSERT_EQ(r.results.size(), 1u);
            EXPECT_EQ(r.results[0].first, c.hit.first);
            EXPECT_EQ(r.results[0].count, c.hit.second);
        }
    }

    informer.reports.clear();
    // A query of nothing but spaces still gets a valid search id, yet no page is reported for it.
    EXPECT_GT(view->StartSearch(0, L"  "), 0);
    Settle();
    EXPECT_TRUE(informer.reports.empty());
    // The view was given a plain pointer to a local object, so it is taken back before that object
    // goes out of scope.
    view->RemoveChangeInformer(&informer);
}

// Only the text on the page counts: words beyond its edges (a code line running off it) are neither
// found nor given as the page's text.
TEST_F(EngineTest, TextBeyondThePageEdgesIsNotThePages) {
    const std::string path = Path("offpage.pdf");
    // All four pieces hold the word searched for, but only the first lies on the page. One hit
    // therefore shows that the other three were left out.
    ASSERT_TRUE(WritePlacedTextPdf(path, {{72, 700, "needle shown"}, {700, 600, "needle right"},
                                          {72, -200, "needle below"}, {-400, 500, "needle left"}}));
    const long long id = OpenOk(path);
    auto view = registry->GetView(id);
    SearchInformer informer;
    view->AddChangeInformer(&informer);
    view->StartSearch(0, L"needle");
    ASSERT_TRUE(WaitFor([&] { return !informer.reports.empty(); }));
    EXPECT_EQ(informer.reports[0].results.size(), 1u);
    auto text = view->GetPage(0)->GetTextProvider();
    // The full text has to equal the visible piece, so the pieces left out do not leave line
    // breaks behind either.
    EXPECT_EQ(text->GetText(0, text->GetSymbolCount() - 1), L"needle shown");
    view->RemoveChangeInformer(&informer);
}

// A search reads every page but keeps none of the texts it read itself: the text of the page
// on screen stays cached, however many pages the search went through.
TEST_F(EngineTest, ASearchLeavesTheCachedTextOfThePageOnScreen) {
    std::vector<std::vector<std::string>> pages(40, {"the same words on every page"});
    const std::string path = Path("searched.pdf");
    ASSERT_TRUE(WriteTextPdf(path, pages));
    auto view = registry->GetView(OpenOk(path));
    // Holding the pointer keeps this object alive, so a text read anew cannot get its address and
    // pass the comparisons below by chance.
    const std::shared_ptr<ITextObject> shown = view->GetPage(0)->GetTextProvider();
    SearchInformer informer;
    view->AddChangeInformer(&informer);
    view->StartSearch(0, L"words");
    ASSERT_TRUE(WaitFor([&] { return informer.reports.size() >= pages.size(); }));
    view->RemoveChangeInformer(&informer);
    // The pointers are compared, not the words: every page has the same text, so equal content
    // would prove nothing.
    EXPECT_EQ(informer.reports[0].text, shown) << "the search was not handed the cached text";
    EXPECT_EQ(view->GetPage(0)->GetTextProvider(), shown) << "the search pushed the page's text out of the cache";
}

TEST_F(EngineTest, NoSearchReportArrivesAfterStopOrClose) {
    std::vector<std::vector<std::string>> pages(30, {"the same words on every page"});
    const std::string path = Path("many.pdf");
    ASSERT_TRUE(WriteTextPdf(path, pages));
    const long long id = OpenOk(path);
    auto view = registry->GetView(id);
    SearchInformer informer;
    view->AddChangeInformer(&informer);

    // The search is stopped right after its start, before the test waits for anything. The wait
    // that follows gives a late report time to show up.
    view->StopSearch(view->StartSearch(0, L"words"));
    Settle(200);
    EXPECT_TRUE(informer.reports.empty());

    view->StartSearch(0, L"words");
    // Closing the document has to end its search as well. The informer stays registered here, so a
    // report sent after the close would be recorded.
    registry->Close(id);
    Settle(200);
    EXPECT_TRUE(informer.reports.empty());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
