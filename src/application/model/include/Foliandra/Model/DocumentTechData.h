#pragma once

#include <Pagiron/IDocumentChangeInformer.h>
#include <Pagiron/IPageView.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Zarvel::PDF {

class IDocumentView;
class ITextObject;

namespace UI {
class Page;
class Preview;
}  // namespace UI

// The bridge between one open document and what the page view paints: one page holder and one
// preview holder per page, engine requests for their images and geometry, and the engine's
// change reports as Qt signals. Lives on the GUI thread; reports that arrive on another thread
// are posted to it first.
class DocumentTechData : public QObject, public IDocumentChangeInformer {
    Q_OBJECT
public:
    using Index = uint;

    struct SearchData {
        long long searchId = 0;
        Index pageIndex = 0;
        std::vector<SearchResultInfo> results;
        std::shared_ptr<ITextObject> textObject;
    };

    explicit DocumentTechData(const std::shared_ptr<IDocumentView>& documentView);
    ~DocumentTechData() override;

    // The holders of a page inserted at the index; they keep their indexes until UpdateIndexes.
    void AddPage(int index);
    // Throws std::invalid_argument for an index not below PageCount.
    void RemovePage(int index);
    void UpdateIndexes(int from);
    void UpdateIndexes(int from, int to);

    // Null out of range. A page's holders are made when first asked for.
    UI::Page* Page(unsigned index);
    UI::Preview* Preview(unsigned index);
    // The page's holder if it was made, else null: a holder never asked for holds no objects,
    // so work over every page skips it.
    UI::Page* MadePageOrNull(unsigned index) const { return index < PageCount() ? pages[index] : nullptr; }
    // The indexes of the pages whose holders were made, in page order: what work over every
    // page walks, in the time of the pages made rather than of the document.
    std::vector<unsigned> MadePageIndexes() const;
    size_t PageCount() const { return pages.size(); }

    // Computed at once when the engine has none; throws std::invalid_argument out of range.
    IPageView::PageInfo GetOrGeneratePageInfo(unsigned index);
    // Throws std::invalid_argument out of range.
    void MarkImageAsInvalid(unsigned index);

    // Drops the images of every page, shown or kept: for a view out of sight for a while. A
    // page shown again asks for its image anew.
    void ReleasePageImages();

    void SetDotsPerInchMultiplier(double value);
    void SetPageScale(double value);
    // Used from the next image request on.
    void SetScreenScaleFactor(double value) { screenScaleFactor = value; }
    void BlockPageDeletionSignal(bool blocked) { pageDeletionSignalBlocked.exchange(blocked); }

    // The engine's reports; any thread.
    void OnPageAdded(unsigned index) override;
    void OnPageContentChanged(unsigned index) override;
    void OnPageRotated(unsigned index, Rotation rotation) override;
    void OnPagesContentChanged(unsigned a, unsigned b) override;
    void OnPagesDeleted(const std::vector<unsigned>& indexes) override;
    void OnFormChanged() override;
    void OnSearchedDataFound(long long searchId, unsigned page, const std::vector<SearchResultInfo>& results,
                             const std::shared_ptr<ITextObject>& text) override;
    void OnPageInfoUpdated(unsigned index) override;
    void OnPageImageRendered(unsigned index, ViewType type, const QImage& image) override;

signals:
    void PageObjectRemoved(Index pageIndex);
    void PageAdded(Index newPageIndex);
    void PagesRemoved(std::vector<uint> indexesToRemove);
    void PageContentChanged(Index pageIndex);
    void PageRotated(Index pageIndex);
    void PageChanged(Index pageIndex);
    void SearchDataFound(SearchData data);
    void FormChanged();
    // A page's holders were just made, before they are handed out; on this object's thread.
    void HoldersMade(Index pageIndex);

private:
    // Runs the call at once on this object's thread, otherwise posts it there.
    void RunOnOwnThread(std::function<void()> call);
    // Runs the call once the holders match the engine's page count again, or, when they stay
    // apart past the deadline, as things stand (the call then meets an index out of range).
    void RunInStep(std::function<void()> call);
    void RunInStep(std::function<void()> call, QDeadlineTimer deadline);
    bool IsOutOfStep() const;
    // The holders of the page at a place that has none yet; the index is in range.
    void MakeHolders(size_t index);
    UI::Page* MadePage(unsigned index);

    void UpdatePageInfo(unsigned index);
    void InvalidatePages(unsigned a, unsigned b);
    void DeliverImage(unsigned index, ViewType type, const QImage& image);
    void OnImageRequested(unsigned index, ViewType type);
    void OnCancelAsyncOperation(unsigned index, ViewType type);
    void OnPageIndexChanged(unsigned index);
    void OnPreviewIndexChanged(unsigned index);
    void RequestRender(unsigned index, ViewType type);

    void ConnectHolder(UI::Preview* holder, ViewType type, void (DocumentTechData::*onIndexChanged)(unsigned));
    void CreatePageConnections(UI::Page* page);
    // A page no viewer shows keeps its image while it is among the last few so left.
    void KeepHiddenPage(UI::Page* page);
    void CreatePreviewConnections(UI::Preview* preview);
    void DisconnectPage(UI::Page* page);
    void DisconnectPreview(UI::Preview* preview);

    std::shared_ptr<IDocumentView> documentView;
    double pageScale = 1.0;
    double dotsPerInchMultiplier = 1.0;
    double screenScaleFactor = 1.0;
    // Null where a page's holders are not made yet.
    std::vector<UI::Page*> pages;
    std::vector<UI::Preview*> previews;
    std::deque<QPointer<UI::Page>> hiddenPages;  // the oldest first
    std::atomic<bool> pageDeletionSignalBlocked{false};
    std::mutex mutex;
    std::set<int> pendingPageImages;
    std::set<int> pendingPreviewImages;
    std::multimap<unsigned, ViewType> pendingPageInfo;
};

}  // namespace Zarvel::PDF

Q_DECLARE_METATYPE(Zarvel::PDF::DocumentTechData::SearchData)
