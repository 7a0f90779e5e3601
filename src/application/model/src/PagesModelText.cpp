// Text selection, search and the form-field clipboard commands of the pages model.
#include "PagesModelImpl.h"

#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PageChanges.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/ITextObject.h>

#include <glog/logging.h>

#include <algorithm>

namespace Zarvel::PDF {

namespace {
// Handles text selection, search hits and clipboard text, with selections and hits kept as
// highlight objects on the pages. A selection begins in startTextSelection, which sets
// textSelectionActive; the change and extend-to-end calls then move the ends of the page's last
// highlight until stopTextSelection. A search begins in searchText and is answered page by page in
// OnSearchDataFound, which records the hits in SearchState, marks pages already made and jumps to
// the first hit. Pages made later get their hits from ShowSearchHits.
HighlightTextPageObject* HighlightOf(UI::Page* page, PageObject::Type type) {
    return page ? qobject_cast<HighlightTextPageObject*>(page->GetPageObjectByType(type).data()) : nullptr;
}
}  // namespace

// Gives null both for an index out of range and for a page without a selection object, so callers
// need a single test.
HighlightTextPageObject* PagesModel::Impl::Selection(int index) const {
    return IsPage(index) ? HighlightOf(techData->Page(index), PageObject::TextSelection) : nullptr;
}

HighlightTextPageObject* PagesModel::Impl::SearchHighlight(int index) const {
    return IsPage(index) ? HighlightOf(techData->Page(index), PageObject::SearchResults) : nullptr;
}

// Selection

bool PagesModel::startTextSelection(int index, double x, double y) {
    auto* selection = d->Selection(index);
    if (!selection)
        return false;
    // Set before the first look-up, because the symbols at the point are found in this page's
    // text.
    selection->SetTextProvider(d->documentView->GetPage(index)->GetTextProvider());
    const QPointF point = d->ToPage(index, x, y);
    if (!selection->HasSymbolAt(point)) {
        RefreshPage(index);
        return false;
    }
    const int symbol = selection->GetSymbol(point).index;
    if (!selection->HasHighlights())
        selection->AddHighlight(symbol, -1, Impl::selectionColor);
    // Restarts the last highlight at the pressed symbol, with -1 for an end not set yet: a press
    // on symbol 12 gives first 12, last -1. Until a drag supplies the end, the copy command skips
    // this page.
    selection->UpdateHighlight(selection->GetHighlightCount() - 1, symbol, -1);
    d->textSelectionActive = true;
    RefreshPage(index);
    return true;
}

// Moves one end and keeps the other, without putting them in order: pressing at 20 and dragging
// back to 8 leaves first 20, last 8. A point with no symbol under it returns false and leaves the
// highlight as it was.
bool PagesModel::Impl::MoveSelectionTo(int index, double x, double y, bool start) {
    if (!textSelectionActive)
        return false;
    auto* selection = Selection(index);
    if (!selection || !selection->HasHighlights())
        return false;
    const QPointF point = ToPage(index, x, y);
    if (!selection->HasSymbolAt(point))
        return false;
    const int last = selection->GetHighlightCount() - 1;
    // Copied by value, so the end that stays is at hand while the highlight is being rewritten.
    const auto highlight = *selection->GetHighlight(last);
    const int symbol = selection->GetSymbol(point).index;
    selection->UpdateHighlight(last, start ? symbol : highlight.first, start ? highlight.last : symbol);
    return true;
}

bool PagesModel::changeTextSelection(int index, double x, double y) { return d->MoveSelectionTo(index, x, y, false); }

bool PagesModel::changeTextSelectionStart(int index, double x, double y) {
    return d->MoveSelectionTo(index, x, y, true);
}

// Only ends the dragging; the highlights stay for copying until deselectText clears them.
void PagesModel::stopTextSelection() { d->textSelectionActive = false; }

// Stretches the last highlight to the page's first symbol: 12..20 becomes 0..20. The check of
// symbol 0 turns away pages without text.
bool PagesModel::extendTextSelectionToBegin(int index) {
    auto* selection = d->textSelectionActive ? d->Selection(index) : nullptr;
    if (!selection || !selection->IsSymbolIndexValid(0) || !selection->HasHighlights())
        return false;
    const int last = selection->GetHighlightCount() - 1;
    selection->UpdateHighlight(last, 0, selection->GetHighlight(last)->last);
    return true;
}

bool PagesModel::extendTextSelectionToEnd(int index) {
    auto* selection = d->textSelectionActive ? d->Selection(index) : nullptr;
    if (!selection)
        return false;
    const int n = selection->GetSymbolCount();
    // On a page without symbols n - 1 is -1, so it is checked before it becomes an end. With 50
    // symbols, 12..20 becomes 12..49.
    if (!selection->IsSymbolIndexValid(n - 1) || !selection->HasHighlights())
        return false;
    const int last = selection->GetHighlightCount() - 1;
    selection->UpdateHighlight(last, selection->GetHighlight(last)->first, n - 1);
    return true;
}

bool PagesModel::extendTextSelectionToWord(int index, double x, double y) {
    // Cleared before anything can fail, so drag calls that follow do not alter the word's range.
    d->textSelectionActive = false;
    auto* selection = d->Selection(index);
    if (!selection)
        return false;
    selection->SetTextProvider(d->documentView->GetPage(index)->GetTextProvider());
    const QPointF point = d->ToPage(index, x, y);
    if (!selection->HasSymbolAt(point))
        return false;
    // A page that already has highlights keeps them and the call still returns true; deselectText
    // has to come first for a new word to be picked.
    if (!selection->HasHighlights())
        selection->SelectWord(selection->GetSymbol(point).index, Impl::selectionColor);
    RefreshPage(index);
    return true;
}

void PagesModel::selectAllTextInPage(int index) {
    auto* selection = d->Selection(index);
    if (!selection)
        return;
    UI::Page* page = d->techData->Page(index);
    // Symbols whose lower left corner lies outside the page are filtered out, so the count below
    // covers only the rest, and positions in the selection can differ from the provider's own
    // indexes.
    selection->SetTextProvider(d->documentView->GetPage(index)->GetTextProvider(), [page](const SymbolDesc& symbol) {
        return page->PdfCoordinatesInPage(symbol.box.left, symbol.box.bottom);
    });
    const int n = selection->GetSymbolCount();
    if (n <= 0)
        return;
    selection->AddHighlight(0, n - 1, Impl::selectionColor);
    selection->UpdateHighlight(selection->GetHighlightCount() - 1, 0, n - 1);
    RefreshPage(index);
}

// A page never made holds no selection: these walk the pages made so far.

void PagesModel::deselectText() {
    for (unsigned i : d->techData->MadePageIndexes())
        if (auto* selection = HighlightOf(d->techData->MadePageOrNull(i), PageObject::TextSelection)) {
            // Pages without highlights are passed over, which spares them a refresh.
            if (selection->HasHighlights()) {
                selection->ClearHighlights();
                RefreshPage(static_cast<int>(i));
            }
        }
}

bool PagesModel::isAnyTextSelected() {
    for (unsigned i : d->techData->MadePageIndexes()) {
        auto* selection = HighlightOf(d->techData->MadePageOrNull(i), PageObject::TextSelection);
        // An end of -1 comes from a press that no drag has followed, which does not count as
        // selected text.
        if (selection && selection->HasHighlights())
            return selection->GetHighlight(0)->last != -1;
    }
    return false;
}

void PagesModel::copySelectedTextToClipboard() {
    if (!d->Allows(Impl::Right::CopyContent, "copySelectedTextToClipboard"))
        return;
    QString text;
    for (unsigned i : d->techData->MadePageIndexes()) {
        auto* selection = HighlightOf(d->techData->MadePageOrNull(i), PageObject::TextSelection);
        if (!selection || !selection->HasHighlights())
            continue;
        // Only the last highlight of a page is copied, the same one that the drag and extend calls
        // work on.
        const auto highlight = *selection->GetHighlight(selection->GetHighlightCount() - 1);
        if (highlight.first == -1 || highlight.last == -1)
            continue;
        // The highlight counts positions in the selection's own symbol list, which may be
        // filtered: the provider is asked between those symbols' own indexes.
        const int from = std::min(highlight.first, highlight.last);
        // A backward drag leaves first above last: 20 and 8 give from 8 and to 20.
        const int to = std::max(highlight.first, highlight.last);
        if (!selection->IsSymbolIndexValid(from) || !selection->IsSymbolIndexValid(to))
            continue;
        const auto provider = d->documentView->GetPage(static_cast<int>(i))->GetTextProvider();
        const QString part = QString::fromStdWString(
            provider->GetText(selection->GetSymbol(from).index, selection->GetSymbol(to).index));
        if (part.isEmpty())
            continue;
        // The separator goes in only between parts that have text, so there is no leading or
        // trailing line break from skipped pages.
        if (!text.isEmpty())
            text += '\n';
        text += part;
    }
    // With nothing to copy, the clipboard keeps what it held.
    if (!text.isEmpty())
        ClipboardWrapper::Instance().SetText(text);
}

// Search

void PagesModel::searchText(int currentPageIndex, QString text) {
    // Ends the running search and clears its marks first, so an empty text simply closes the
    // search.
    resetSearchResults();
    if (text.isEmpty())
        return;
    const long long id = d->documentView->StartSearch(currentPageIndex, text.toStdWString());
    // The engine's id is kept so that OnSearchDataFound can tell this search's reports from those
    // of an earlier one.
    d->searchState.StartSearch(id, text.toStdWString(), currentPageIndex);
}

// Direction 1 steps forward through the hits and 0 steps back.
void PagesModel::goToNextSearchResult() { MoveToSearchResult(1); }
void PagesModel::goToPreviousSearchResult() { MoveToSearchResult(0); }

void PagesModel::resetSearchResults() {
    auto& state = d->searchState;
    // An id of -1 means that no search is set, so there is nothing to stop or clear.
    if (state.GetSearchId() == -1)
        return;
    d->documentView->StopSearch(state.GetSearchId());
    // No page has reported yet: nothing was marked and no count or progress was sent, so there is
    // nothing to take back.
    if (state.SearchedPages() == 0) {
        state.Reset();
        return;
    }
    for (unsigned page : d->techData->MadePageIndexes()) {
        // HasHits has to be asked before state.Reset() below, while the state still knows which
        // pages were marked.
        auto* highlight = state.HasHits(static_cast<int>(page))
                              ? HighlightOf(d->techData->MadePageOrNull(page), PageObject::SearchResults)
                              : nullptr;
        if (!highlight)
            continue;
        highlight->ClearHighlights();
        RefreshPage(static_cast<int>(page));
    }
    state.Reset();
    // Stopping the timer also lets the first count of the next search go out at once, as
    // ReportSearchCount holds counts back only while it runs.
    d->searchCountTimer.stop();
    d->searchCountPending = false;
    emit setSearchResultsCount(-1);
    emit searchProgress(0, 0);
}

// Sends a count at once and holds later ones back while the timer runs. With reports at 0, 30 and
// 60 ms, the first is sent and the others only set the pending flag. A final count is sent
// regardless of the timer.
void PagesModel::ReportSearchCount(bool final) {
    if (d->searchCountTimer.isActive() && !final) {
        d->searchCountPending = true;
        return;
    }
    d->searchCountPending = false;
    emit setSearchResultsCount(d->searchState.TotalCount());
    d->searchCountTimer.start();
}

int PagesModel::getSearchResultsCount() { return d->searchState.TotalCount(); }
QString PagesModel::getSearchText() { return QString::fromStdWString(d->searchState.GetSearchText()); }

// A page's holder made while its hits are known takes them; it is not on screen yet.
void PagesModel::Impl::ShowSearchHits(unsigned page) {
    UI::Page* holder = techData->MadePageOrNull(page);
    auto* highlight = HighlightOf(holder, PageObject::SearchResults);
    if (!highlight || !searchState.HasHits(static_cast<int>(page)))
        return;
    // The engine keeps the text of the pages searched last, so this seldom reads the page again.
    highlight->SetTextProvider(documentView->GetPage(static_cast<int>(page))->GetTextProvider());
    searchState.HighlightPage(static_cast<int>(page), *holder, searchColor);
}

void PagesModel::OnSearchDataFound(const DocumentTechData::SearchData& data) {
    auto& state = d->searchState;
    // Reports of a stopped search can still arrive; they are dropped here by their id.
    if (data.searchId != state.GetSearchId())
        return;
    const int page = static_cast<int>(data.pageIndex);
    std::vector<SearchState::Hit> hits;
    // A hit is stored as its first symbol and the position just past its last: first 10 with count
    // 5 becomes (10, 15).
    for (const auto& result : data.results)
        hits.emplace_back(result.first, result.first + result.count);
    // Pages without hits are recorded too, because the progress below is measured by the pages
    // searched.
    state.AddPageResults(page, std::move(hits));
    const bool found = !data.results.empty() && d->IsPage(page);
    // Only a holder made already shows the hits now: one made later takes them then.
    if (UI::Page* holder = found ? d->techData->MadePageOrNull(page) : nullptr) {
        if (auto* highlight = HighlightOf(holder, PageObject::SearchResults); highlight && data.textObject)
            highlight->SetTextProvider(data.textObject);
        state.HighlightPage(page, *holder, Impl::searchColor);
        RefreshPage(page);
    }
    if (found && !state.FirstShown() && state.TotalCount() > 0) {
        // Marked before the jump, so hits on later pages do not move the view again.
        state.MarkFirstShown();
        MoveToSearchResult(1);
    }
    // Counts and progress in steps, so a long document reports about a hundred times.
    const int total = std::max(d->documentView->GetPageCount(), 1);
    const int searched = state.SearchedPages();
    const bool last = searched == total;
    // A count goes out for new hits, for the first page even when it has none, and at the end if
    // one is still held back.
    if (found || searched == 1 || (last && d->searchCountPending))
        ReportSearchCount(last);
    // Reports only when the whole percentage changes: of 1000 pages, the 10th moves it from 0 to 1
    // and is sent, the 11th is not. The long long factor prevents overflow, and total is at least
    // 1, so the division is defined.
    if (searched <= total && (last || searched * 100LL / total != (searched - 1) * 100LL / total))
        emit searchProgress(searched, total);
}

void PagesModel::MoveToSearchResult(int direction) {
    auto& state = d->searchState;
    // Read before Navigate, which moves the current place to the next hit.
    const int previousPage = state.CurrentPage();
    const auto next = state.Navigate(direction);
    if (!next)
        return;
    const auto [page, hit] = *next;
    auto* highlight = d->SearchHighlight(page);
    if (!highlight)
        return;
    const auto found = highlight->GetHighlight(hit);
    // The hit's highlight must exist and start at a known symbol, since the position to scroll to
    // is taken from that symbol's box.
    if (!found || !highlight->IsSymbolIndexValid(found->first))
        return;
    const SymbolDesc& symbol = highlight->GetSymbol(found->first);
    const QPointF point = d->techData->Page(page)->GetTransformer().MapToView(
        QPointF(static_cast<int>(symbol.box.left), static_cast<int>(symbol.box.bottom)));
    // Only a change of page needs this: on the same page ChooseSearchResult sets the current mark
    // anew.
    if (previousPage != page)
        if (auto* previousHighlight = HighlightOf(d->techData->MadePageOrNull(previousPage), PageObject::SearchResults))
            previousHighlight->ResetCurrentHighlight();
    ChooseSearchResult(page, hit);
    // Sent last, when the hit is already marked as current.
    emit showCenteredDestination(page, point.x(), point.y());
}

// Changes only the mark on the page; the place in SearchState is left alone, so the next step
// still starts from where Navigate stood.
void PagesModel::ChooseSearchResult(int pageIndex, int hitIndex) {
    if (auto* highlight = d->SearchHighlight(pageIndex))
        highlight->SetCurrentHighlight(hitIndex);
    else
        LOG(ERROR) << "Zarvel::PDF::PagesModel::ChooseSearchResult: Page doesn't contain any highlight item";
}

// Form-field clipboard

void PagesModel::formFieldOnCopy(int index) {
    if (!d->IsPage(index)) {
        emit unknownError();
        return;
    }
    const std::wstring text = d->documentView->GetPage(index)->GetFormFieldSelectedText();
    // An empty selection in the field leaves the clipboard untouched.
    if (!text.empty())
        ClipboardWrapper::Instance().SetText(QString::fromStdWString(text));
}

void PagesModel::formFieldOnCut(int index) {
    // The copy comes first because the cut removes the selected text from the field.
    formFieldOnCopy(index);
    if (!d->IsPage(index)) {
        emit unknownError();
        return;
    }
    // A named local, so it exists before the edit and is destroyed only after it.
    EditedPagesRefresh refresh(*this);
    GetDocumentController()->FormFieldCut();
}

void PagesModel::formFieldOnPaste() {
    const QString text = ClipboardWrapper::Instance().GetText();
    EditedPagesRefresh refresh(*this);
    // Takes no page index: the controller is given just the text, even when that is empty.
    GetDocumentController()->FormFieldPaste(text.toStdWString());
}

}  // namespace Zarvel::PDF
