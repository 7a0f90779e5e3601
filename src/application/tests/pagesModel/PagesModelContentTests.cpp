// Search, text selection, links, form fields, permissions and undo of the pages model.
#include "Harness.h"

#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/Page.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/UrlRecorder.h>

#include <SaveAnswer.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace Zarvel::PDF::Testing {

namespace {

namespace F = Zarvel::Test::Fixtures;

// Drives a PagesModel over small PDF files written to a temporary folder and judges it by its Qt
// signals, the highlights of its pages, the clipboard and the engine calls the registry records. A
// test opens a document, turns symbol or page positions into view points, calls the model as the
// user interface would, and lets the event loop run before it checks what arrives later. The call
// record and the clipboard outlive a single step, so tests clear them or fill them with known
// content right before the step they judge.
class ContentTest : public ::testing::Test {
protected:
    // Goes through the page's holder, so a test that counts the pages asked for reads PagesAsked
    // before it calls this, or clears the record afterwards. The cast gives null for an object of
    // another class, and callers use the result without a check.
    HighlightTextPageObject* Highlights(PagesModel& model, int row, PageObject::Type type) {
        return qobject_cast<HighlightTextPageObject*>(Holder(model, row)->GetPageObjectByType(type).data());
    }
    // The view point at the middle of symbol k of a page.
    QPointF SymbolPoint(PagesModel& model, int row, int k) {
        // Symbols count from 0 and a space takes a number too: in "Hello world" symbol 4 is the
        // "o", 6 the "w" and 10 the "d". The page is asked for through the registry, so points are
        // worked out before the call record is cleared.
        const SymbolDesc symbol = registry->GetView(model.getDocumentId())->GetPage(row)->GetTextProvider()->GetSymbol(k);
        return ToView(model, row, {(symbol.box.left + symbol.box.right) / 2, (symbol.box.top + symbol.box.bottom) / 2});
    }
    // Each inner vector is one page. The counter is raised before use, giving text1.pdf, text2.pdf
    // and so on, so a second model in the same test does not overwrite the file of the first. A
    // failed write is only an EXPECT, because ASSERT cannot return from a function that gives a
    // value.
    std::unique_ptr<PagesModel> TextModel(const std::vector<std::vector<std::string>>& pages) {
        const std::string path = dir.filePathUtf8(QString("text%1.pdf").arg(++files));
        EXPECT_TRUE(F::WriteTextPdf(path, pages));
        return OpenModel(registry, path);
    }

    // The pages whose views were asked for since the calls were cleared: a page's holders ask
    // for its view when they are made.
    std::set<int> PagesAsked(PagesModel& model) {
        // "GetPage " is eight characters long, so "GetPage 10" leaves "10" to be read as the page.
        // The space in the prefix keeps out calls whose names merely start the same way, and the
        // set folds repeated requests for a page into one.
        std::set<int> pages;
        for (const std::string& call : registry->Tap(model.getDocumentId()).Calls())
            if (call.rfind("GetPage ", 0) == 0)
                pages.insert(std::stoi(call.substr(8)));
        return pages;
    }
    // With one word on each page the number of hits equals the number of pages: Pages(30, "cat")
    // gives 30 hits.
    static std::vector<std::vector<std::string>> Pages(int count, const std::string& text) {
        return std::vector<std::vector<std::string>>(static_cast<size_t>(count), {text});
    }

    // Members are destroyed in reverse order, so the folder outlives the registry that opened
    // files in it. The models are locals of the tests and go before both.
    Zarvel::Test::TempDir dir;
    std::shared_ptr<TapRegistry> registry = MakeRegistry();
    int files = 0;
};

// Search

TEST_F(ContentTest, TheFirstHitIsShownOnceAndLaterPagesOnlyAddHighlights) {
    // Five pages without a hit come first, then three hits on page 5 and one on page 6. The total
    // is therefore 4, and the first hit is on a page the search has to reach.
    auto model = TextModel({{"dog"}, {"dog"}, {"dog"}, {"dog"}, {"dog"}, {"cat cat cat"}, {"cat"}});
    QSignalSpy counts(model.get(), &PagesModel::setSearchResultsCount);
    QSignalSpy centred(model.get(), &PagesModel::showCenteredDestination);
    model->searchText(0, "cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->getSearchResultsCount() == 4; }, 5000));
    // Hits were found on two pages, but only the first one may move the view; a second signal
    // would pull the reader away while the search is still running.
    ASSERT_EQ(centred.count(), 1);
    EXPECT_EQ(centred[0][0].toInt(), 5);
    const QPointF first = SymbolPoint(*model, 5, 0);
    // The view is centred on the hit's line and not on the exact middle of a symbol, hence the
    // margin of 20.
    EXPECT_NEAR(centred[0][2].toDouble(), first.y(), 20);
    EXPECT_EQ(Highlights(*model, 5, PageObject::SearchResults)->GetCurrentHighlight(), 0);
    EXPECT_EQ(Highlights(*model, 6, PageObject::SearchResults)->GetHighlightCount(), 1);
    // Counts come at most every tenth of a second, and the final one at once.
    std::vector<int> reported;
    for (const auto& args : counts)
        reported.push_back(args[0].toInt());
    // The steps in between depend on timing, so only their order is fixed: a count may repeat but
    // may not fall, and the last one is the full 4.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << ::testing::PrintToString(reported);
    EXPECT_EQ(reported.back(), 4);
    EXPECT_EQ(model->getSearchText(), "cat");
}

TEST_F(ContentTest, NavigationWrapsOverThePagesWithHits) {
    auto model = TextModel({{"dog"}, {"dog"}, {"cat cat cat"}, {"dog"}, {"dog"}, {"dog"}, {"dog"}, {"cat"}});
    model->searchText(0, "cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->getSearchResultsCount() == 4; }, 5000));
    // Lets the search finish its own reports first, so the spy made next sees only what the
    // navigation calls send.
    Settle();
    QSignalSpy centred(model.get(), &PagesModel::showCenteredDestination);
    model->goToNextSearchResult();
    model->goToNextSearchResult();  // page 2, hit 2
    // Pairs the page of the last signal with the current hit on that page, so a signal that names
    // one page while another carries the mark is caught.
    const auto current = [&] {
        const auto& args = centred.last();
        const int page = args[0].toInt();
        return std::make_pair(page, Highlights(*model, page, PageObject::SearchResults)->GetCurrentHighlight());
    };
    // The search left hit 0 of page 2 current, so two steps forward reach hit 2, the last on that
    // page. The next step has to skip the four pages without hits and land on page 7.
    EXPECT_EQ(current(), std::make_pair(2, 2));
    model->goToNextSearchResult();
    EXPECT_EQ(current(), std::make_pair(7, 0));
    // -1 means that no hit of the page is current. Without clearing it on leaving, two pages would
    // show a current hit at once.
    EXPECT_EQ(Highlights(*model, 2, PageObject::SearchResults)->GetCurrentHighlight(), -1);
    model->goToNextSearchResult();
    EXPECT_EQ(current(), std::make_pair(2, 0));
    model->goToPreviousSearchResult();
    // The step before went from page 7 round to page 2; going back crosses the same seam from the
    // first hit to the last.
    EXPECT_EQ(current(), std::make_pair(7, 0));
}

TEST_F(ContentTest, ANewSearchShowsOnlyItsOwnHitsAndResetsAreQuietWithoutResults) {
    auto model = TextModel({{"cat"}, {"cat dog"}, {"cat"}});
    QSignalSpy counts(model.get(), &PagesModel::setSearchResultsCount);
    model->resetSearchResults();
    EXPECT_EQ(counts.count(), 0);
    model->searchText(0, "cat");
    // No turn of the event loop lies between the two calls. If late reports of "cat" were still
    // taken, its three hits would be added to the count and page 0 would be highlighted.
    model->searchText(0, "dog");  // before the first search's reports were delivered
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->getSearchResultsCount() == 1; }, 5000));
    // The count can be right for a moment and be spoiled by a late report, so it is checked again
    // after the loop has settled.
    Settle();
    EXPECT_EQ(model->getSearchResultsCount(), 1);
    EXPECT_FALSE(Highlights(*model, 0, PageObject::SearchResults)->HasHighlights());
    EXPECT_EQ(Highlights(*model, 1, PageObject::SearchResults)->GetHighlightCount(), 1);

    counts.clear();
    // An empty text ends the search within the call itself: the count reported is -1 and not 0,
    // and it comes once, as the check after Settle confirms.
    model->searchText(1, "");
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(counts[0][0].toInt(), -1);
    EXPECT_TRUE(model->getSearchText().isEmpty());
    EXPECT_FALSE(Highlights(*model, 1, PageObject::SearchResults)->HasHighlights());
    Settle();
    EXPECT_EQ(counts.count(), 1);
}

// A search makes the holders of no page but those it shows; a page made later takes its hits.
// Its progress comes in steps up to the whole document, and a reset ends it.
TEST_F(ContentTest, ASearchMakesOnlyTheHoldersItShowsAndReportsItsProgress) {
    // The search starts at page 10 of 30, so it has to go on past page 29 to pages 0 to 9 before
    // its progress can reach 30.
    auto model = TextModel(Pages(30, "cat"));
    registry->Tap(model->getDocumentId()).ClearCalls();
    QSignalSpy progress(model.get(), &PagesModel::searchProgress);
    model->searchText(10, "cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last()[0].toInt() == 30; }, 5000));
    EXPECT_EQ(model->getSearchResultsCount(), 30);
    // The other 29 pages have hits as well, but these are counted and kept without making a
    // holder. This has to be read before Highlights is called below, since that makes holders.
    EXPECT_EQ(PagesAsked(*model), std::set<int>{10}) << "only the first hit is shown";
    int searched = 0;
    for (const auto& args : progress) {
        // Strictly greater, starting from 0: a step that reports no new page, or goes back, fails
        // here. The second argument stays the page count throughout.
        EXPECT_GT(args[0].toInt(), searched);
        EXPECT_EQ(args[1].toInt(), 30);
        searched = args[0].toInt();
    }

    // The pages before the first one searched came last; navigation goes in page order.
    QSignalSpy centred(model.get(), &PagesModel::showCenteredDestination);
    // Page 10 is current after the search, so one step back and two forward show pages 9, 10 and
    // 11.
    model->goToPreviousSearchResult();
    model->goToNextSearchResult();
    model->goToNextSearchResult();
    ASSERT_EQ(centred.count(), 3);
    EXPECT_EQ(centred[0][0].toInt(), 9);
    EXPECT_EQ(centred[1][0].toInt(), 10);
    EXPECT_EQ(centred[2][0].toInt(), 11);
    EXPECT_EQ(Highlights(*model, 11, PageObject::SearchResults)->GetHighlightCount(), 1);
    // Neither the search nor the navigation showed page 25, so its holder is first made here and
    // has to pick up the hit found earlier.
    EXPECT_EQ(Highlights(*model, 25, PageObject::SearchResults)->GetHighlightCount(), 1);
    EXPECT_EQ(Highlights(*model, 11, PageObject::SearchResults)->GetCurrentHighlight(), 0);

    registry->Tap(model->getDocumentId()).ClearCalls();
    model->resetSearchResults();
    // A reset reports progress as 0 of 0, which tells a listener that no search is running.
    EXPECT_EQ(progress.last()[0].toInt(), 0);
    EXPECT_EQ(progress.last()[1].toInt(), 0);
    EXPECT_FALSE(Highlights(*model, 25, PageObject::SearchResults)->HasHighlights());
    // The look at page 25 may itself have asked for a view, so the record is cleared again before
    // the second reset, which has nothing left to undo and must touch no page.
    registry->Tap(model->getDocumentId()).ClearCalls();
    model->resetSearchResults();
    EXPECT_TRUE(PagesAsked(*model).empty());
}

TEST_F(ContentTest, AResetSearchReportsNothingMore) {
    // With 200 pages there is still work left when the first progress report arrives, so the reset
    // falls in the middle of the search.
    auto model = TextModel(Pages(200, "cat"));
    QSignalSpy progress(model.get(), &PagesModel::searchProgress);
    QSignalSpy counts(model.get(), &PagesModel::setSearchResultsCount);
    model->searchText(0, "cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty(); }, 5000));
    model->resetSearchResults();
    // The reset sends reports of its own; they are dropped here so that whatever the spies hold
    // after Settle can only come from the ended search.
    progress.clear();
    counts.clear();
    Settle();
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(counts.isEmpty());
    EXPECT_EQ(model->getSearchResultsCount(), 0);
}

// Selection

// Clearing, testing and copying the selection, applying edits and zooming walk the pages made
// so far: in a long document they make no holders of their own.
TEST_F(ContentTest, WorkOverEveryPageMakesNoHolders) {
    auto model = TextModel(Pages(40, "cat and dog"));
    // Symbols 0 to 2 of page 2 are "cat": the symbols at both ends belong to the selection.
    const QPointF c = SymbolPoint(*model, 2, 0);
    ASSERT_TRUE(model->startTextSelection(2, c.x(), c.y()));
    const QPointF t = SymbolPoint(*model, 2, 2);
    ASSERT_TRUE(model->changeTextSelection(2, t.x(), t.y()));
    registry->Tap(model->getDocumentId()).ClearCalls();

    EXPECT_TRUE(model->isAnyTextSelected());
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "cat");
    model->deselectText();
    EXPECT_FALSE(model->isAnyTextSelected());
    model->applyChangesToPdf();
    model->SetContentScale(150);
    model->resetSearchResults();
    const std::set<int> asked = PagesAsked(*model);
    // Page 2 got its holder when the selection was made and may be asked again. Another number in
    // the set means that one of the steps above made a holder for an untouched page.
    EXPECT_TRUE(asked.empty() || asked == std::set<int>{2}) << ::testing::PrintToString(asked);
}

TEST_F(ContentTest, SelectingTextWithThePointer) {
    auto model = TextModel({{"Hello world"}, {"alpha beta"}, {"gamma delta"}});
    // A point on the page with no symbol under it. The start is refused with false there, and the
    // page view learns that no text drag begins.
    const QPointF between = ToView(*model, 0, {300, 500});
    EXPECT_FALSE(model->startTextSelection(0, between.x(), between.y()));

    const QPointF h = SymbolPoint(*model, 0, 0);
    ASSERT_TRUE(model->startTextSelection(0, h.x(), h.y()));
    // A start only sets the anchor; text counts as selected once the drag has reached a symbol.
    EXPECT_FALSE(model->isAnyTextSelected());
    const QPointF o = SymbolPoint(*model, 0, 4);
    EXPECT_TRUE(model->changeTextSelection(0, o.x(), o.y()));
    EXPECT_TRUE(model->isAnyTextSelected());
    model->stopTextSelection();
    const QPointF d = SymbolPoint(*model, 0, 10);
    // After the stop the selection is fixed. The refused change to symbol 10 would have made it
    // "Hello world", but the copy still gives "Hello".
    EXPECT_FALSE(model->changeTextSelection(0, d.x(), d.y()));
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello");

    // A start between symbols clears what was selected on the page.
    EXPECT_FALSE(model->startTextSelection(0, between.x(), between.y()));
    EXPECT_FALSE(Highlights(*model, 0, PageObject::TextSelection)->HasHighlights());

    const QPointF w = SymbolPoint(*model, 0, 7);
    // Symbol 7 is the "o" of "world", so the word is taken from a point in its middle. The
    // selection is finished at once, which is why the change that follows is refused.
    EXPECT_TRUE(model->extendTextSelectionToWord(0, w.x(), w.y()));
    EXPECT_FALSE(model->changeTextSelection(0, d.x(), d.y()));
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "world");
}

TEST_F(ContentTest, ASelectionOverTwoPagesCopiesTwoLines) {
    auto model = TextModel({{"Hello world"}, {"alpha beta"}, {"gamma delta"}});
    const QPointF b = SymbolPoint(*model, 1, 6);
    ASSERT_TRUE(model->startTextSelection(1, b.x(), b.y()));
    // Page 1 runs from symbol 6, the "b", to its end. Starting on page 2 afterwards leaves this
    // part alone, and the copy joins both in page order with a line break.
    EXPECT_TRUE(model->extendTextSelectionToEnd(1));
    const QPointF g = SymbolPoint(*model, 2, 0);
    ASSERT_TRUE(model->startTextSelection(2, g.x(), g.y()));
    const QPointF a = SymbolPoint(*model, 2, 4);
    ASSERT_TRUE(model->changeTextSelection(2, a.x(), a.y()));
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta\ngamma");
    model->deselectText();
    EXPECT_FALSE(model->isAnyTextSelected());
}

// What the page view does when a drag goes up from page 2 into page 1: the anchor's page runs
// from its beginning to the anchor, the page above from the mouse to its end, and only that
// start follows the mouse.
TEST_F(ContentTest, AnUpwardSelectionMovesTheStartOfThePageAbove) {
    auto model = TextModel({{"Hello world"}, {"alpha beta"}, {"gamma delta"}});
    const QPointF anchor = SymbolPoint(*model, 2, 6);
    ASSERT_TRUE(model->startTextSelection(2, anchor.x(), anchor.y()));
    ASSERT_TRUE(model->extendTextSelectionToBegin(2));
    // A change at the anchor itself keeps the end there, so page 2 gives symbols 0 to 6, "gamma
    // d".
    ASSERT_TRUE(model->changeTextSelection(2, anchor.x(), anchor.y()));
    const QPointF b = SymbolPoint(*model, 1, 6);
    ASSERT_TRUE(model->startTextSelection(1, b.x(), b.y()));
    ASSERT_TRUE(model->extendTextSelectionToEnd(1));
    const QPointF p = SymbolPoint(*model, 1, 2);
    // The start goes from symbol 6 to symbol 2 while the end stays, which turns "beta" into "pha
    // beta".
    EXPECT_TRUE(model->changeTextSelectionStart(1, p.x(), p.y()));
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pha beta\ngamma d");

    // Between symbols, or once the selection stopped, the start stays.
    const QPointF between = ToView(*model, 1, {300, 500});
    EXPECT_FALSE(model->changeTextSelectionStart(1, between.x(), between.y()));
    model->stopTextSelection();
    const QPointF a = SymbolPoint(*model, 1, 0);
    EXPECT_FALSE(model->changeTextSelectionStart(1, a.x(), a.y()));
    // Emptied so that the text compared next must come from the new copy and cannot be left over
    // from the first one.
    QGuiApplication::clipboard()->clear();
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pha beta\ngamma d");
}

TEST_F(ContentTest, SelectAllCopiesOnlyTheVisibleText) {
    const std::string path = dir.filePathUtf8("offpage.pdf");
    // PDF heights grow upwards from the bottom of the page, so y = -200 puts "hidden" below the
    // visible area, and 700 stands above 660 in reading order.
    ASSERT_TRUE(F::WritePlacedTextPdf(path, {{72, -200, "hidden"}, {72, 700, "Shown"}, {72, 660, "text"}}));
    auto model = OpenModel(registry, path);
    model->selectAllTextInPage(0);
    model->copySelectedTextToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Shown\ntext");
}

// Links

TEST_F(ContentTest, FollowingLinks) {
    const std::string path = dir.filePathUtf8("links.pdf");
    ASSERT_TRUE(F::WriteLinkKindsPdf(path));
    auto model = OpenModel(registry, path);
    model->RotatePagesRequested({1}, true);  // the destination page now differs from the link's
    Settle();
    Zarvel::Test::UrlRecorder catcher("https");
    QSignalSpy shown(model.get(), &PagesModel::showDestination);
    QSignalSpy refused(model.get(), &PagesModel::linkNotOpened);
    Zarvel::Test::LogCapture log;
    // The links stand in a row 50 units apart: k = 0 is at x = 30 and k = 3 at x = 180. The area
    // is tested first, so a point that missed its link shows up as that and not as a wrong answer
    // from handleLink.
    const auto click = [&](int k) {
        const QPointF point = ToView(*model, 0, {30.0 + 50 * k, 120});
        EXPECT_TRUE(model->isInsideLinkArea(0, point.x(), point.y()));
        model->handleLink(0, point.x(), point.y());
    };
    click(0);
    ASSERT_EQ(shown.count(), 1);
    // The target is worked out with the turned page 1, not with page 0 where the link lies; a
    // model that used the link's own page would give another point.
    const QPointF expected = ToView(*model, 1, {30, 300});
    EXPECT_EQ(shown[0][0].toInt(), 1);
    EXPECT_DOUBLE_EQ(shown[0][1].toDouble(), expected.x());
    EXPECT_DOUBLE_EQ(shown[0][2].toDouble(), expected.y());
    // When a link has both, the destination inside the document wins and no address is opened.
    click(2);  // destination and URL
    EXPECT_EQ(shown.count(), 2);
    EXPECT_TRUE(catcher.urls().isEmpty());
    click(1);
    ASSERT_EQ(catcher.urls().size(), 1);
    EXPECT_EQ(catcher.urls()[0].host(), "example.org");
    EXPECT_EQ(refused.count(), 0);
    click(3);  // a launch action gives neither, and the user is told it was not followed
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "empty link"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_FALSE(model->isInsideLinkArea(5, 0, 0));
}

TEST_F(ContentTest, OnlyWebAndMailLinksAreOpened) {
    const std::string path = dir.filePathUtf8("uris.pdf");
    ASSERT_TRUE(F::WriteUriLinksPdf(path, {"file:///bin/sh", "javascript:alert(1)", "smb://host/share",
                                           "mailto:someone@example.org"}));
    auto model = OpenModel(registry, path);
    // A recorder for each scheme makes an address that gets through visible as an entry in its
    // list.
    Zarvel::Test::UrlRecorder file("file"), script("javascript"), smb("smb"), mail("mailto");
    QSignalSpy refused(model.get(), &PagesModel::linkNotOpened);
    Zarvel::Test::LogCapture log;
    for (int k = 0; k < 4; ++k) {
        const QPointF point = ToView(*model, 0, {30.0 + 50 * k, 120});
        model->handleLink(0, point.x(), point.y());
    }
    EXPECT_TRUE(file.urls().isEmpty() && script.urls().isEmpty() && smb.urls().isEmpty());
    ASSERT_EQ(mail.urls().size(), 1);
    // Three of the four addresses are refused, each with its own warning and its own signal; only
    // the mail address goes on.
    EXPECT_EQ(log.count(google::GLOG_WARNING, "Link not opened"), 3);
    EXPECT_EQ(refused.count(), 3) << "the user is told of each link not opened";
}

// Form fields

TEST_F(ContentTest, FillingATextField) {
    const std::string path = dir.filePathUtf8("form.pdf");
    ASSERT_TRUE(F::WriteFormPdf(path));
    auto model = OpenModel(registry, path);
    const auto& name = F::FormPageWidgets()[0];
    // The positions and the saved value below depend on the first widget being this field, so a
    // changed fixture stops the test here.
    ASSERT_STREQ(name.name, "name");
    const QPointF inside = ToView(*model, 0, {name.right - 3, (name.top + name.bottom) / 2});
    const QPointF outside = ToView(*model, 0, {5, 5});
    EXPECT_EQ(model->typeInsideFormField(0, inside.x(), inside.y()), 6);
    EXPECT_EQ(model->typeInsideFormField(0, outside.x(), outside.y()), -1);
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    EXPECT_EQ(model->typeInsideFormField(2, 0, 0), -1);
    EXPECT_EQ(failed.count(), 1);

    ASSERT_TRUE(model->focusFormField(0, inside.x(), inside.y()));
    // Focusing may itself call the engine. From here the count shows that empty text is turned
    // down by the model before it gets there.
    registry->ClearCalls();
    EXPECT_FALSE(model->formFieldOnChar("", false, false, false, false, false, false));
    EXPECT_EQ(registry->Count("FormFieldChar"), 0);
    // Character 1 with the third flag set selects the whole value, so the "a" typed next replaces
    // what the fixture had put in the field.
    EXPECT_TRUE(model->formFieldOnChar(QString(QChar(1)), false, false, true, false, false, false));
    for (const char* letter : {"a", "b"})
        model->formFieldOnChar(letter, false, false, false, false, false, false);
    registry->ClearCalls();
    model->formFieldOnChar("cz", false, false, false, false, false, false);  // only "c" is typed
    EXPECT_EQ(registry->Count("FormFieldChar"), 1);
    // Key down, character and key up together make one backspace, which removes the "c" typed
    // above. The saved value is therefore "ab".
    model->formFieldOnKeyDown(8, false, false, false, false, false, false);
    model->formFieldOnChar("\b", false, false, false, false, false, false);
    model->formFieldOnKeyUp(8, false, false, false, false, false, false);
    Settle();
    EXPECT_TRUE(model->HasChanges());
    // The typed text has to be applied to the document before the save for the file to hold it.
    model->applyChangesToPdf();
    const QString saved = dir.filePath("filled.pdf");
    ASSERT_TRUE(WaitSaveAs(*model, saved));
    EXPECT_EQ(F::ReadFieldValue(saved.toStdString(), "name"), "ab");
}

TEST_F(ContentTest, FormFieldClipboard) {
    const std::string path = dir.filePathUtf8("form.pdf");
    ASSERT_TRUE(F::WriteFormPdf(path));
    auto model = OpenModel(registry, path);
    const auto& name = F::FormPageWidgets()[0];
    const QPointF inside = ToView(*model, 0, {name.right - 3, (name.top + name.bottom) / 2});
    ASSERT_TRUE(model->focusFormField(0, inside.x(), inside.y()));
    model->formFieldOnChar(QString(QChar(1)), false, false, true, false, false, false);
    // The whole value was selected just before, so the cut yields the field's complete "abc" and
    // leaves it empty for the paste.
    model->formFieldOnCut(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    // Other text than was cut, so the paste is shown to read the clipboard at that moment.
    QGuiApplication::clipboard()->setText("xyz");
    model->formFieldOnPaste();
    model->applyChangesToPdf();
    const QString saved = dir.filePath("pasted.pdf");
    ASSERT_TRUE(WaitSaveAs(*model, saved));
    EXPECT_EQ(F::ReadFieldValue(saved.toStdString(), "name"), "xyz");
}

// Permissions

TEST_F(ContentTest, ARestrictedDocumentRefusesWhatItForbids) {
    const std::string path = dir.filePathUtf8("restricted.pdf");
    // The empty user password lets the file open without asking, with only printing and form
    // filling allowed.
    ASSERT_TRUE(F::WriteEncryptedPdf(path, 3, "", "owner", F::PrintHigh | F::Print | F::FillForms));
    auto model = OpenModel(registry, path);
    const auto view = registry->GetView(model->getDocumentId());
    EXPECT_EQ(model->isEditContentProtected(), view->IsEditContentProtected());
    EXPECT_EQ(model->isEditPagesProtected(), view->IsEditPagesProtected());
    EXPECT_EQ(model->isCopyTextAndGraphicsProtected(), view->IsCopyTextAndGraphicsProtected());
    EXPECT_EQ(model->isExtractingPagesProtected(), view->IsExtractingPagesProtected());
    EXPECT_EQ(model->isPrintProtected(), view->IsPrintProtected());
    EXPECT_EQ(model->isPrintLowResolution(), view->IsPrintLowResolution());
    // The refusals below mean something only if these four restrictions really hold, so the test
    // stops here if they do not.
    ASSERT_TRUE(view->IsEditContentProtected() && view->IsEditPagesProtected() &&
                view->IsCopyTextAndGraphicsProtected() && view->IsExtractingPagesProtected());

    const std::string other = dir.filePathUtf8("other.pdf");
    ASSERT_TRUE(F::WriteNumberedPdf(other, 2));
    // Opened before the record is cleared, because the sum at the end also counts Open and has to
    // come to 0.
    const long long otherId = registry->Open(ioPath(other)).first;
    const std::string png = dir.filePathUtf8("image.png");
    ASSERT_TRUE(F::WritePng(png, 20, 20));
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);

    QSignalSpy appendFailed(model.get(), &PagesModel::appendError);
    Zarvel::Test::LogCapture log;
    // From here on each call has to be turned down by the model itself, with -1 or false where it
    // returns a value, and without a changing call reaching the engine.
    registry->ClearCalls();
    model->AddBlankPage(0);
    model->DeletePagesRequested({0});
    model->ImportDocumentPages(otherId, 0);
    EXPECT_FALSE(model->MovePagesRequested({0}, 2));
    model->RotatePagesRequested({0}, true);
    model->ReversePagesRequested({0});
    EXPECT_EQ(model->addImage(0, QUrl::fromLocalFile(QString::fromStdString(png)), 10, 10), -1);
    EXPECT_EQ(model->AddImageObject(image, 0, 10, 10), -1);
    EXPECT_EQ(model->addText(0, "Sans", "Regular", 12, Qt::black, 10, 10), -1);
    EXPECT_EQ(model->addAnnotation(9), -1);
    EXPECT_EQ(model->parseImageObject(0, 10, 10), -1);
    EXPECT_EQ(model->parseTextObject(0, 10, 10), -1);
    EXPECT_EQ(model->parseAnnotationObject(0, 10, 10), -1);
    EXPECT_EQ(model->pasteObjectFromClipboard(0, 10, 10, false), -1);
    model->SavePagesRequested({0}, QUrl::fromLocalFile(dir.filePath("pages.pdf")));
    model->SavePagesToImagesRequested({0}, QUrl::fromLocalFile(dir.filePath("page.png")), true);
    model->appendFiles({{"urls", QVariantList{QUrl::fromLocalFile(QString::fromStdString(other))}}}, 0);
    // Known text that the three copying calls below must leave in place.
    QGuiApplication::clipboard()->setText("before");
    model->selectAllTextInPage(0);
    model->copySelectedTextToClipboard();
    model->copyObjectToClipboard(0, 0);
    Settle();

    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(appendFailed.count(), 1);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(model->HasChanges());
    // Counts cannot be negative, so a sum of 0 shows that none of these calls was made. Open is
    // among them because a refused append must not even open its file.
    EXPECT_EQ(registry->Count("InsertBlankPage") + registry->Count("DeletePages") + registry->Count("ImportAllPages") +
                  registry->Count("MovePages") + registry->Count("RotatePage") + registry->Count("SavePages") +
                  registry->Count("RemoveImageObject") + registry->Count("RemoveTextObject") + registry->Count("Open"),
              0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("page_page_1.png")));
    // Twenty calls were made above, and at least 17 of them have to leave a refusal in the log.
    EXPECT_GE(log.count(google::GLOG_WARNING, "refused"), 17) << log.dump();
}

// Undo

TEST_F(ContentTest, UndoAvailabilityFollowsTheEngineAndItsBlock) {
    auto model = TextModel({{"one"}, {"two"}});
    EXPECT_FALSE(model->property("isUndoAllowed").toBool());
    QSignalSpy undoChanged(model.get(), &PagesModel::IsUndoAllowedChanged);
    QSignalSpy redoChanged(model.get(), &PagesModel::IsRedoAllowedChanged);
    model->RotatePagesRequested({0}, true);
    Settle();
    EXPECT_TRUE(model->property("isUndoAllowed").toBool());
    EXPECT_GE(undoChanged.count(), 1);
    const auto undo = registry->GetUndoRedoController(model->getDocumentId());
    // The block is opened at the engine's controller, behind the model's back, so the model can
    // learn of it only from the engine's reports. While it is open, neither undo nor redo may be
    // offered.
    undo->BeginBlock();
    Settle();
    EXPECT_FALSE(model->property("isUndoAllowed").toBool());
    EXPECT_FALSE(model->property("isRedoAllowed").toBool());
    // Closing the block makes the earlier rotation undoable again.
    undo->EndBlock(true);
    Settle();
    EXPECT_TRUE(model->property("isUndoAllowed").toBool());
    model->undo();
    Settle();
    EXPECT_TRUE(model->property("isRedoAllowed").toBool());
    EXPECT_GE(redoChanged.count(), 1);
    EXPECT_EQ(registry->GetView(model->getDocumentId())->GetPage(0)->GeneratePageInfo().rotation, Rotation0);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
