/*
 * Collects the hits of a text search page by page and walks through them. The hits lie in one
 * array in the order they were reported, while before and after hold an entry for each page with
 * hits, sorted by page. LowerBound treats both as one sorted list, and Find, AddPageResults and
 * Navigate rely on that order.
 */
#include "SearchState.h"

#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/Model/Page.h>

#include <algorithm>

namespace Zarvel::PDF {

void SearchState::StartSearch(long long id, const std::wstring& text, int first) {
    if (text == searchText)
        return;
    Reset();
    searchId = id;
    searchText = text;
    firstPage = first;
    currentPage = first;
}

void SearchState::Reset() { *this = SearchState(); }

size_t SearchState::LowerBound(int page) const {
    // Every page of `before` lies before every page of `after`.
    const auto inBefore = std::lower_bound(before.begin(), before.end(), page, PageBefore);
    if (inBefore != before.end())
        return static_cast<size_t>(inBefore - before.begin());
    return before.size() + static_cast<size_t>(std::lower_bound(after.begin(), after.end(), page, PageBefore) -
                                               after.begin());
}

const SearchState::PageHits* SearchState::Find(int page) const {
    const size_t k = LowerBound(page);
    return k < PageCount() && At(k).page == page ? &At(k) : nullptr;
}

void SearchState::AddPageResults(int page, std::vector<Hit> pageHits) {
    // Pages without hits count too, so the number shows the progress of the search.
    ++searchedPages;
    if (pageHits.empty() || Find(page))
        return;
    // Made before the hits are appended: with 10 hits stored and 3 new ones, the entry is first
    // 10, count 3. Hits are never moved afterwards, so entries stay right even when a page is
    // inserted out of order.
    const PageHits entry{page, static_cast<int>(hits.size()), static_cast<int>(pageHits.size())};
    hits.insert(hits.end(), pageHits.begin(), pageHits.end());
    std::vector<PageHits>& run = page < firstPage ? before : after;
    if (run.empty() || run.back().page < page)
        run.push_back(entry);
    else  // a report out of page order
        run.insert(std::lower_bound(run.begin(), run.end(), page, PageBefore), entry);
}

bool SearchState::HighlightPage(int page, UI::Page& holder, const QColor& color) const {
    const PageHits* entry = Find(page);
    const auto highlight =
        qobject_cast<HighlightTextPageObject*>(holder.GetPageObjectByType(PageObject::SearchResults).data());
    if (!entry || !highlight)
        return false;
    for (int k = entry->first; k < entry->first + entry->count; ++k)
        highlight->AddHighlight(hits[static_cast<size_t>(k)].first, hits[static_cast<size_t>(k)].second - 1, color);
    return true;
}

std::optional<std::pair<int, int>> SearchState::Navigate(int direction) {
    if (PageCount() == 0)
        return std::nullopt;
    if (const PageHits* here = Find(currentPage)) {
        // A step stays on the page while it has another hit in that direction. The start value of
        // -1 makes the first step forward land on hit 0.
        if (direction == 0 && currentHit > 0)
            return std::make_pair(currentPage, --currentHit);
        if (direction != 0 && currentHit < here->count - 1)
            return std::make_pair(currentPage, ++currentHit);
    }
    // The nearest page with hits after (or before) the current one, wrapping.
    size_t k = 0;
    if (direction != 0) {
        k = LowerBound(currentPage + 1);
        if (k == PageCount())
            k = 0;
    } else {
        k = LowerBound(currentPage);
        // With hits on pages 2, 5 and 9, going back from 5 finds position 1 and takes 0, page 2.
        // From page 2 the position is 0, which wraps to the last page, 9.
        k = (k == 0 ? PageCount() : k) - 1;
    }
    const PageHits& entry = At(k);
    currentPage = entry.page;
    currentHit = direction != 0 ? 0 : entry.count - 1;
    return std::make_pair(currentPage, currentHit);
}

}  // namespace Zarvel::PDF
