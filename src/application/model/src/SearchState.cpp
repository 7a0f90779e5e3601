#include "SearchState.h"

#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/Model/Page.h>

namespace Zarvel::PDF {

void SearchState::StartSearch(long long id, const std::wstring& text) {
    if (text == searchText)
        return;
    Reset();
    searchId = id;
    searchText = text;
}

void SearchState::SetCurrentPage(int page) {
    currentPage = page;
    currentHit = -1;
}

void SearchState::Reset() { *this = SearchState(); }

void SearchState::AddPageResults(int page, std::vector<Hit> hits) { pageResults.emplace(page, std::move(hits)); }

void SearchState::HighlightPage(int page, UI::Page& holder, const QColor& color) const {
    const auto entry = pageResults.find(page);
    const auto highlight =
        qobject_cast<HighlightTextPageObject*>(holder.GetPageObjectByType(PageObject::SearchResults).data());
    if (entry == pageResults.end() || !highlight)
        return;
    for (const auto& [first, end] : entry->second)
        highlight->AddHighlight(first, end - 1, color);
}

int SearchState::TotalCount() const {
    int total = 0;
    for (const auto& entry : pageResults)
        total += static_cast<int>(entry.second.size());
    return total;
}

std::vector<int> SearchState::PagesWithResults() const {
    std::vector<int> pages;
    for (const auto& [page, hits] : pageResults)
        if (!hits.empty())
            pages.push_back(page);
    return pages;
}

std::optional<std::pair<int, int>> SearchState::Navigate(int direction) {
    const auto start = pageResults.find(currentPage);
    if (start == pageResults.end())
        return std::nullopt;
    const int n = static_cast<int>(start->second.size());
    if (n > 0) {
        if (direction == 0 && currentHit > 0)
            return std::make_pair(currentPage, --currentHit);
        if (direction != 0 && currentHit < n - 1)
            return std::make_pair(currentPage, ++currentHit);
    }
    auto entry = start;
    do {
        if (direction != 0) {
            if (++entry == pageResults.end())
                entry = pageResults.begin();
        } else {
            if (entry == pageResults.begin())
                entry = pageResults.end();
            --entry;
        }
    } while (entry != start && entry->second.empty());
    currentPage = entry->first;
    currentHit = direction != 0 ? 0 : static_cast<int>(entry->second.size()) - 1;
    return std::make_pair(currentPage, currentHit);
}

}  // namespace Zarvel::PDF
