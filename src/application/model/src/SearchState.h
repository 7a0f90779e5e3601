#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QColor;

namespace Zarvel::PDF {

namespace UI {
class Page;
}

// The running text search of a pages model and the hits the engine has reported so far. Only
// pages with hits are kept, in a few flat arrays: a long document's hits take little memory and
// go at once.
class SearchState {
public:
    // Half-open symbol range of one hit.
    using Hit = std::pair<int, int>;

    // The engine reports the pages from the first one on, wrapping round to the start. A text
    // equal to the current one changes nothing.
    void StartSearch(long long searchId, const std::wstring& text, int firstPage);
    void Reset();
    // One page searched; a page already reported keeps its first hits.
    void AddPageResults(int page, std::vector<Hit> hits);
    // Whether the page's hits went onto its holder's highlight.
    bool HighlightPage(int page, UI::Page& holder, const QColor& color) const;
    void MarkFirstShown() { firstResultShown = true; }
    bool FirstShown() const { return firstResultShown; }
    int TotalCount() const { return static_cast<int>(hits.size()); }
    int SearchedPages() const { return searchedPages; }
    bool HasHits(int page) const { return Find(page) != nullptr; }
    // 1 forward, 0 backward, wrapping over the pages with hits; the new (page, hit).
    std::optional<std::pair<int, int>> Navigate(int direction);
    int CurrentPage() const { return currentPage; }
    long long GetSearchId() const { return searchId; }
    std::wstring GetSearchText() const { return searchText; }

private:
    // hits[first, first + count) are the page's.
    struct PageHits {
        int page;
        int first;
        int count;
    };

    static bool PageBefore(const PageHits& entry, int page) { return entry.page < page; }
    size_t PageCount() const { return before.size() + after.size(); }
    // The k-th page with hits in page order.
    const PageHits& At(size_t k) const { return k < before.size() ? before[k] : after[k - before.size()]; }
    // The position in page order of the first page with hits at or after the page.
    size_t LowerBound(int page) const;
    const PageHits* Find(int page) const;

    long long searchId = -1;
    bool firstResultShown = false;
    std::wstring searchText;
    int firstPage = 0;
    // Pages with hits before the first page searched and from it on, each in page order: the
    // reports come in page order in both, so a page is appended to one.
    std::vector<PageHits> before;
    std::vector<PageHits> after;
    std::vector<Hit> hits;
    int searchedPages = 0;
    int currentPage = 0;
    int currentHit = -1;
};

}  // namespace Zarvel::PDF
