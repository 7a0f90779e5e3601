#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QColor;

namespace Zarvel::PDF {

namespace UI {
class Page;
}

// The running text search of a pages model and the hits the engine has reported so far.
class SearchState {
public:
    // Half-open symbol range of one hit.
    using Hit = std::pair<int, int>;

    // A text equal to the current one changes nothing.
    void StartSearch(long long searchId, const std::wstring& text);
    void SetCurrentPage(int page);
    void Reset();
    // A page already reported keeps its first hits.
    void AddPageResults(int page, std::vector<Hit> hits);
    void HighlightPage(int page, UI::Page& holder, const QColor& color) const;
    void MarkFirstShown() { firstResultShown = true; }
    bool FirstShown() const { return firstResultShown; }
    int TotalCount() const;
    bool HasResults() const { return !pageResults.empty(); }
    std::vector<int> PagesWithResults() const;
    // 1 forward, 0 backward, wrapping over the pages with hits; the new (page, hit).
    std::optional<std::pair<int, int>> Navigate(int direction);
    int CurrentPage() const { return currentPage; }
    long long GetSearchId() const { return searchId; }
    std::wstring GetSearchText() const { return searchText; }

private:
    long long searchId = -1;
    bool firstResultShown = false;
    std::wstring searchText;
    std::map<int, std::vector<Hit>> pageResults;
    int currentPage = 0;
    int currentHit = 0;
};

}  // namespace Zarvel::PDF
