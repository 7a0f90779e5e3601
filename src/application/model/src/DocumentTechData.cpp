/*
 * Keeps a pair of slots, page holder and preview holder, for each page of a document and carries
 * requests and results between the holders and the engine view. Slots start null and are filled
 * together on first use. An image request waits in the pending sets until the page info is known,
 * then goes to the engine, whose image is set on the holder. Engine reports are moved to this
 * object's thread, and those served by index wait until both sides count the same pages. After
 * AddPage or RemovePage, later holders keep their old indexes until UpdateIndexes runs.
 */
#include <Foliandra/Model/DocumentTechData.h>

#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/Preview.h>

#include <Pagiron/IDocumentView.h>

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <glog/logging.h>

#include <algorithm>
#include <stdexcept>

namespace Zarvel::PDF {

namespace {

// How long a report waits for the holders to catch up with an insertion or deletion.
constexpr int kStepWaitMs = 1000;
// Pages left by the view that keep their images, so that turning back shows them at once.
constexpr size_t kKeptHiddenPages = 4;

// The lower edge becomes the y of the rectangle, so the height stays positive: left 10, bottom 20,
// right 210, top 320 gives x 10, y 20, width 200, height 300.
QRectF PageRectOf(const IPageView::PageInfo& info) {
    return QRectF(info.left, info.bottom, info.right - info.left, info.top - info.bottom);
}

// Rounds to whole units, 595.3 x 841.9 to 595 x 842. Size comparisons with a holder must go
// through this function, or the fraction alone would look like a change.
QSize HolderSizeOf(const IPageView::PageInfo& info) { return QSizeF(info.width, info.height).toSize(); }

// Page indexes at or above `from` move by `delta`.
void ShiftIndexes(std::set<int>& indexes, int from, int delta) {
    // Keys of a set cannot be changed in place, so a new one is built. With from 3 and delta 1,
    // {2, 3, 5} becomes {2, 4, 6}.
    std::set<int> shifted;
    for (int index : indexes)
        shifted.insert(index >= from ? index + delta : index);
    indexes.swap(shifted);
}

void ShiftIndexes(std::multimap<unsigned, ViewType>& entries, unsigned from, int delta) {
    std::multimap<unsigned, ViewType> shifted;
    // The sum is done in int because delta may be -1. Each entry keeps its view type, and two
    // types waiting on one page move together.
    for (const auto& [index, type] : entries)
        shifted.emplace(index >= from ? static_cast<unsigned>(static_cast<int>(index) + delta) : index, type);
    entries.swap(shifted);
}

bool HasEntry(const std::multimap<unsigned, ViewType>& entries, unsigned index, ViewType type) {
    const auto range = entries.equal_range(index);
    return std::any_of(range.first, range.second, [type](const auto& entry) { return entry.second == type; });
}

void EraseEntry(std::multimap<unsigned, ViewType>& entries, unsigned index, ViewType type) {
    const auto range = entries.equal_range(index);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (entry->second == type) {
            // Erasing ends the loop, since the iterator is no longer valid afterwards. Just one
            // matching entry goes.
            entries.erase(entry);
            return;
        }
}

}  // namespace

DocumentTechData::DocumentTechData(const std::shared_ptr<IDocumentView>& documentView_)
    : documentView(documentView_) {
    // From here on the engine may report to this object, and the destructor has to take the
    // registration back.
    documentView->AddChangeInformer(this);
    // Queued connections look up argument types by the name written in the signal, so SearchData
    // is registered both qualified and short.
    qRegisterMetaType<SearchData>("Zarvel::PDF::DocumentTechData::SearchData");
    qRegisterMetaType<SearchData>("SearchData");
    qRegisterMetaType<Index>("Index");
    // A long document gets its holders as its pages are first asked for, not all at open.
    const auto count = static_cast<size_t>(std::max(documentView->GetPageCount(), 0));
    // The null slots still count as pages: PageCount() matches the engine at once, though no
    // holder exists yet.
    pages.assign(count, nullptr);
    previews.assign(count, nullptr);
}

DocumentTechData::~DocumentTechData() {
    documentView->RemoveChangeInformer(this);
}

void DocumentTechData::AddPage(int index) {
    // An index equal to PageCount() is valid and appends. Anything beyond is logged and ignored,
    // while RemovePage throws.
    if (index < 0 || static_cast<size_t>(index) > PageCount()) {
        LOG(ERROR) << "Zarvel::PDF::DocumentTechData::AddPage: Index in invalid range: " << index;
        return;
    }
    // Both lists grow before the holders are made, because MakeHolders writes into slots that must
    // already exist.
    pages.insert(pages.begin() + index, nullptr);
    previews.insert(previews.begin() + index, nullptr);
    {
        // Requests waiting for the pages behind the new one must follow them, or the page info
        // that arrives later would start the wrong render.
        std::lock_guard<std::mutex> lock(mutex);
        ShiftIndexes(pendingPageImages, index, 1);
        ShiftIndexes(pendingPreviewImages, index, 1);
        ShiftIndexes(pendingPageInfo, static_cast<unsigned>(index), 1);
    }
    MakeHolders(static_cast<size_t>(index));
}

// Fills both slots of an index that must be in range. Page and preview are always made together,
// so a page slot that is not null means the preview is there too.
void DocumentTechData::MakeHolders(size_t index) {
    auto* page = new UI::Page(static_cast<int>(index), this);
    pages[index] = page;
    auto* preview = new UI::Preview(static_cast<int>(index), this);
    previews[index] = preview;

    // The holder's own defaults are read before the shared values replace them. They decide below
    // whether the fresh holder already differs from its initial state.
    const double defaultMultiplier = page->GetDotsPerInchMultiplier();
    const double defaultScale = page->GetPageScale();
    page->SetDotsPerInchMultiplier(dotsPerInchMultiplier);
    page->SetPageScale(pageScale);

    // The info may not be known yet. The holders then keep their initial geometry until
    // UpdatePageInfo corrects it.
    const std::optional<IPageView::PageInfo> info = documentView->GetPage(static_cast<int>(index))->GetPageInfo();
    if (info) {
        page->UpdatePageData(info->rotation, PageRectOf(*info));
        preview->SetSize(HolderSizeOf(*info));
    }
    // Connected only after the geometry is set, so that signals emitted during the setup do not
    // start requests.
    CreatePreviewConnections(preview);
    CreatePageConnections(page);
    if (info || defaultMultiplier != dotsPerInchMultiplier || defaultScale != pageScale)
        MarkImageAsInvalid(static_cast<unsigned>(index));

    page->AddPageObject(new HighlightTextPageObject(PageObject::State::New, PageObject::SearchResults));
    page->AddPageObject(new HighlightTextPageObject(PageObject::State::New, PageObject::TextSelection));
    // Emitted last: listeners find both holders in their slots, connected and with their highlight
    // objects.
    emit HoldersMade(static_cast<Index>(index));
}

std::vector<unsigned> DocumentTechData::MadePageIndexes() const {
    // The holders are this object's children; one removed but not yet deleted, or not yet
    // renumbered, is not at its index.
    std::vector<unsigned> made;
    for (QObject* child : children()) {
        const auto* page = qobject_cast<const UI::Page*>(child);
        const int index = page ? page->GetPageIndex() : -1;
        // The pointer comparison sorts out stale holders. After page 3 is removed, its holder
        // still says 3 until it is deleted, but slot 3 already belongs to the next page.
        if (index >= 0 && static_cast<size_t>(index) < PageCount() && pages[static_cast<size_t>(index)] == page)
            made.push_back(static_cast<unsigned>(index));
    }
    // Children come in the order they were made, which follows the order of access and not the
    // page order.
    std::sort(made.begin(), made.end());
    return made;
}

// Takes a page out of both lists and out of the pending requests. Holders behind it still carry
// their old index, so the caller has to follow with UpdateIndexes.
void DocumentTechData::RemovePage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= PageCount())
        throw std::invalid_argument("Invalid page index to remove");
    const auto position = static_cast<size_t>(index);
    // Removed holders ask nothing more: their index already names the next page.
    if (pages[position]) {
        DisconnectPage(pages[position]);
        DisconnectPreview(previews[position]);
        // Deletion waits for the event loop, so a holder whose signal led here is not destroyed in
        // the middle of its own call.
        pages[position]->deleteLater();
        previews[position]->deleteLater();
    }
    pages.erase(pages.begin() + index);
    previews.erase(previews.begin() + index);

    std::lock_guard<std::mutex> lock(mutex);
    // The removed page's entries go before the shift. Removing page 3 from {3, 4} leaves {4},
    // which becomes {3}; without the erase, the old 3 would pass for a request of the next page.
    pendingPageImages.erase(index);
    pendingPreviewImages.erase(index);
    pendingPageInfo.erase(static_cast<unsigned>(index));
    ShiftIndexes(pendingPageImages, index + 1, -1);
    ShiftIndexes(pendingPreviewImages, index + 1, -1);
    ShiftIndexes(pendingPageInfo, static_cast<unsigned>(index) + 1, -1);
}

void DocumentTechData::UpdateIndexes(int from) {
    UpdateIndexes(from, static_cast<int>(PageCount()) - 1);
}

void DocumentTechData::UpdateIndexes(int from, int to) {
    // The range includes `to` and is cut to the existing pages, so an empty document or a negative
    // start does no harm to the loop.
    for (int i = std::max(from, 0); i <= to && static_cast<size_t>(i) < PageCount(); ++i) {
        if (!pages[static_cast<size_t>(i)])
            continue;  // made later with the index of its place
        pages[static_cast<size_t>(i)]->SetPageIndex(i);
        previews[static_cast<size_t>(i)]->SetPageIndex(i);
    }
}

UI::Page* DocumentTechData::Page(unsigned index) {
    // Null is returned only for an index out of range; otherwise a missing holder is made here,
    // which emits HoldersMade.
    return index < PageCount() ? MadePage(index) : nullptr;
}

UI::Preview* DocumentTechData::Preview(unsigned index) {
    if (index >= PageCount())
        return nullptr;
    // Called for its side effect: making the page also fills the preview slot.
    MadePage(index);
    return previews[index];
}

UI::Page* DocumentTechData::MadePage(unsigned index) {
    if (!pages[index])
        MakeHolders(index);
    return pages[index];
}

// Gives the page info at once instead of waiting for a report. If the engine has none yet, it is
// generated in this call, and UpdatePageInfo then brings the holders up to date and starts the
// renders that waited for it.
IPageView::PageInfo DocumentTechData::GetOrGeneratePageInfo(unsigned index) {
    if (index >= PageCount())
        throw std::invalid_argument("Zarvel::PDF::DocumentTechData::GetOrGeneratePageInfo: Index out of range");
    const std::shared_ptr<IPageView> view = documentView->GetPage(static_cast<int>(index));
    if (const std::optional<IPageView::PageInfo> info = view->GetPageInfo())
        return *info;
    const IPageView::PageInfo info = view->GeneratePageInfo();
    UpdatePageInfo(index);
    return info;
}

void DocumentTechData::MarkImageAsInvalid(unsigned index) {
    if (index >= PageCount())
        throw std::invalid_argument("Zarvel::PDF::DocumentTechData::MarkImageAsInvalid: Index out of range");
    if (pages[index]) {  // a holder not made yet has no image
        pages[index]->MarkImageAsInvalid();
        previews[index]->MarkImageAsInvalid();
    }
}

void DocumentTechData::SetDotsPerInchMultiplier(double value) {
    // Stored as well as passed on, because holders made later take the value from here. Previews
    // are left alone.
    dotsPerInchMultiplier = value;
    for (unsigned index : MadePageIndexes())
        pages[index]->SetDotsPerInchMultiplier(value);
}

void DocumentTechData::SetPageScale(double value) {
    pageScale = value;
    for (unsigned index : MadePageIndexes())
        pages[index]->SetPageScale(value);
}

// Engine reports.

void DocumentTechData::RunOnOwnThread(std::function<void()> call) {
    // On the object's own thread the call runs before this function returns; from another thread
    // it is queued. Callers therefore capture their arguments by value, as references could be
    // gone by then.
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool DocumentTechData::IsOutOfStep() const {
    // A closed view answers 0 and is never waited for.
    const int engineCount = documentView->GetPageCount();
    // With an insertion reported but not yet applied, the engine has 11 pages and the lists 10.
    // Equal counts are taken as in step.
    return engineCount != 0 && static_cast<size_t>(engineCount) != PageCount();
}

void DocumentTechData::RunInStep(std::function<void()> call) { RunInStep(std::move(call), QDeadlineTimer(kStepWaitMs)); }

// Runs the call now if the counts match, otherwise puts itself back in the event queue. The
// deadline travels along unchanged, so the retries together last about one second and not one
// second each.
void DocumentTechData::RunInStep(std::function<void()> call, QDeadlineTimer deadline) {
    // While an insertion or deletion has not reached the holders yet, indexes name other pages.
    if (!IsOutOfStep()) {
        call();
        return;
    }
    if (deadline.hasExpired()) {
        // An edit the holders never heard of; waiting longer would keep a core busy for ever.
        LOG(ERROR) << "Zarvel::PDF::DocumentTechData::RunInStep: the engine has " << documentView->GetPageCount()
                   << " pages and the view " << PageCount() << " for longer than " << kStepWaitMs << " ms";
        // The call still runs after the timeout, when its index may not fit the lists. This is why
        // the functions reached from here check their range again.
        call();
        return;
    }
    // Queued even though this is the own thread: returning to the event loop lets the pending
    // insertion or deletion be handled between two tries.
    QMetaObject::invokeMethod(
        this, [this, call = std::move(call), deadline]() mutable { RunInStep(std::move(call), deadline); },
        Qt::QueuedConnection);
}

void DocumentTechData::OnPageAdded(unsigned index) {
    // Does not wait in RunInStep: the engine may already count the new page, and listeners need
    // this signal to learn of the difference.
    RunOnOwnThread([this, index] { emit PageAdded(index); });
}

void DocumentTechData::OnPageContentChanged(unsigned index) {
    RunOnOwnThread([this, index] { emit PageContentChanged(index); });
}

void DocumentTechData::OnPageRotated(unsigned index, Rotation) {
    RunOnOwnThread([this, index] { emit PageRotated(index); });
}

void DocumentTechData::OnPagesContentChanged(unsigned a, unsigned b) {
    // Two steps: first to the right thread, then until indexes mean the same page on both sides.
    RunOnOwnThread([this, a, b] { RunInStep([this, a, b] { InvalidatePages(a, b); }); });
}

void DocumentTechData::OnPagesDeleted(const std::vector<unsigned>& indexes) {
    // The flag is read when the report arrives, not when the queued call runs. A report dropped
    // here is not sent after unblocking.
    if (pageDeletionSignalBlocked)
        return;
    RunOnOwnThread([this, indexes] { emit PagesRemoved(indexes); });
}

void DocumentTechData::OnFormChanged() {
    RunOnOwnThread([this] { emit FormChanged(); });
}

void DocumentTechData::OnSearchedDataFound(long long searchId, unsigned page,
                                           const std::vector<SearchResultInfo>& results,
                                           const std::shared_ptr<ITextObject>& text) {
    // The results are copied into the closure, since the caller's vector need not outlive a queued
    // call.
    RunOnOwnThread([this, data = SearchData{searchId, page, results, text}]() mutable {
        emit SearchDataFound(std::move(data));
    });
}

void DocumentTechData::OnPageInfoUpdated(unsigned index) {
    RunOnOwnThread([this, index] { RunInStep([this, index] { UpdatePageInfo(index); }); });
}

void DocumentTechData::OnPageImageRendered(unsigned index, ViewType type, const QImage& image) {
    RunOnOwnThread([this, index, type, image] { RunInStep([this, index, type, image] { DeliverImage(index, type, image); }); });
}

void DocumentTechData::InvalidatePages(unsigned a, unsigned b) {
    // A holder not made yet has no image.
    const unsigned low = std::min(a, b);
    // The upper end is excluded and the order of the arguments does not matter: 2 and 5, or 5 and
    // 2, invalidate pages 2, 3 and 4. Equal values invalidate nothing.
    const unsigned high = std::max(a, b);
    for (unsigned i : MadePageIndexes())
        if (i >= low && i < high)
            MarkImageAsInvalid(i);
}

void DocumentTechData::DeliverImage(unsigned index, ViewType type, const QImage& image) {
    if (index >= PageCount()) {
        LOG(ERROR) << "Zarvel::PDF::DocumentTechData::OnPageImageRendered: Index in invalid range: " << index;
        return;
    }
    // Making holders for a late image would be wasted work, so it is dropped.
    if (!pages[index])
        return;  // asked for by a holder that was removed since
    if (type == ViewType::Page)
        pages[index]->SetImage(image);
    else if (type == ViewType::Preview)
        previews[index]->SetImage(image);
}

// Brings the holders of a page to the engine's current geometry, then starts the renders that were
// waiting for it. It serves engine reports as well as the places that find a holder out of date.
void DocumentTechData::UpdatePageInfo(unsigned index) {
    if (index >= PageCount()) {
        LOG(ERROR) << "Zarvel::PDF::DocumentTechData::OnPageInfoUpdated: Index in invalid range: " << index;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Removes the entries of both view types, since one answer serves the page and the
        // preview.
        pendingPageInfo.erase(index);
    }
    if (!pages[index])
        return;  // made later from the engine's page info
    const std::optional<IPageView::PageInfo> info = documentView->GetPage(static_cast<int>(index))->GetPageInfo();
    UI::Page* page = pages[index];
    UI::Preview* preview = previews[index];
    bool pageChanged = false;
    // Without info the holders keep their geometry, but waiting renders are still requested below.
    if (info) {
        const QSize oldPageSize = page->GetSize();
        const Rotation oldRotation = page->GetRotation();
        const QSize oldPreviewSize = preview->GetSize();
        const QSize holderSize = HolderSizeOf(*info);
        // What the holders emit during the update must not come back here.
        DisconnectPage(page);
        DisconnectPreview(preview);
        page->UpdatePageData(info->rotation, PageRectOf(*info));
        preview->SetSize(holderSize);
        // Rotation is compared separately because a square page, say 500 x 500, keeps its size
        // when turned and still needs a new image.
        const bool rotated = oldRotation != info->rotation;
        if (oldPageSize != holderSize || rotated) {
            page->MarkImageAsInvalid();
            pageChanged = true;
        }
        if (oldPreviewSize != holderSize || rotated)
            preview->MarkImageAsInvalid();
        // DisconnectPage dropped every connection to this object, so the full set is made again,
        // not just the ones that would have echoed.
        CreatePageConnections(page);
        CreatePreviewConnections(preview);
    }
    bool pageWaits = false, previewWaits = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Taking the entries out under the lock and rendering after its release keeps the mutex
        // free during engine calls, and a second report finds nothing left to render.
        pageWaits = pendingPageImages.erase(static_cast<int>(index)) > 0;
        previewWaits = pendingPreviewImages.erase(static_cast<int>(index)) > 0;
    }
    if (pageWaits)
        RequestRender(index, ViewType::Page);
    if (previewWaits)
        RequestRender(index, ViewType::Preview);
    // Only a change of the page holder is announced; a preview that alone changed stays silent.
    if (pageChanged)
        emit PageChanged(index);
}

void DocumentTechData::RequestRender(unsigned index, ViewType type) {
    const UI::Preview* holder = type == ViewType::Page ? Page(index) : Preview(index);
    // The engine gets device pixels: a view of 300 x 400 with a scale factor of 2 is rendered at
    // 600 x 800.
    const QSize size = holder->GetViewSize() * screenScaleFactor;
    documentView->GetPage(static_cast<int>(index))->RequestImage(QSizeF(size), type);
}

// Holder reactions.

void DocumentTechData::OnImageRequested(unsigned index, ViewType type) {
    if (index >= PageCount())
        return;
    std::set<int>& pending = type == ViewType::Page ? pendingPageImages : pendingPreviewImages;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The request is already waiting for page info, and UpdatePageInfo will render it, so
        // asking twice gives one render.
        if (pending.count(static_cast<int>(index)))
            return;
    }
    const std::shared_ptr<IPageView> view = documentView->GetPage(static_cast<int>(index));
    const std::optional<IPageView::PageInfo> info = view->GetPageInfo();
    if (!info) {
        std::lock_guard<std::mutex> lock(mutex);
        pending.insert(static_cast<int>(index));
        // Entries are kept per view type, so a page and its preview can both wait on the same
        // index and be cancelled apart.
        if (HasEntry(pendingPageInfo, index, type))
            return;
        view->RequestPageInfo();
        pendingPageInfo.emplace(index, type);
        return;
    }
    const UI::Preview* holder = type == ViewType::Page ? Page(index) : Preview(index);
    // An image rendered now would have the old proportions. UpdatePageInfo marks the holder's
    // image as invalid when the size differs.
    if (HolderSizeOf(*info) != holder->GetSize()) {
        // A stale holder takes the new geometry first and asks again.
        UpdatePageInfo(index);
        return;
    }
    RequestRender(index, type);
}

// Withdraws the image request and, if no other view type needs it, the page info request. With
// page and preview of index 7 both waiting, cancelling the page removes only its entry; cancelling
// the preview afterwards withdraws the request from the engine.
void DocumentTechData::OnCancelAsyncOperation(unsigned index, ViewType type) {
    if (index >= PageCount())
        return;
    const std::shared_ptr<IPageView> view = documentView->GetPage(static_cast<int>(index));
    view->CancelImageRequest(type);
    std::lock_guard<std::mutex> lock(mutex);
    const ViewType other = type == ViewType::Page ? ViewType::Preview : ViewType::Page;
    if (HasEntry(pendingPageInfo, index, type)) {
        if (!HasEntry(pendingPageInfo, index, other)) {
            view->CancelPageInfoRequest();
            pendingPageInfo.erase(index);
        } else {
            // The other view type still waits; its own cancellation withdraws the request.
            EraseEntry(pendingPageInfo, index, type);
        }
    }
    // Without this, page info arriving later would still start the render that was just cancelled.
    if (type == ViewType::Page)
        pendingPageImages.erase(static_cast<int>(index));
    else if (type == ViewType::Preview)
        pendingPreviewImages.erase(static_cast<int>(index));
}

// A renumbered holder may now stand for a page of another shape. Known info is compared and
// applied only on a difference; unknown info is requested, with an image noted to follow it.
void DocumentTechData::OnPageIndexChanged(unsigned index) {
    if (index >= PageCount())
        return;
    const std::shared_ptr<IPageView> view = documentView->GetPage(static_cast<int>(index));
    const std::optional<IPageView::PageInfo> info = view->GetPageInfo();
    if (info) {
        const UI::Page* page = Page(index);
        if (page->GetPageRect() != PageRectOf(*info) || page->GetRotation() != info->rotation)
            UpdatePageInfo(index);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    pendingPageImages.insert(static_cast<int>(index));
    if (!HasEntry(pendingPageInfo, index, ViewType::Page)) {
        view->RequestPageInfo();
        pendingPageInfo.emplace(index, ViewType::Page);
    }
}

void DocumentTechData::OnPreviewIndexChanged(unsigned index) {
    if (index >= PageCount())
        return;
    // Unlike the page, a preview asks for nothing here: without known info its size stays until
    // UpdatePageInfo sets it.
    if (const std::optional<IPageView::PageInfo> info = documentView->GetPage(static_cast<int>(index))->GetPageInfo())
        Preview(index)->SetSize(HolderSizeOf(*info));
}

// A holder's call is served once holders and engine pages are in step, with the index the
// holder has then.
void DocumentTechData::ConnectHolder(UI::Preview* holder, ViewType type,
                                     void (DocumentTechData::*onIndexChanged)(unsigned)) {
    // The call may wait in the event queue while its holder is deleted; the guarded pointer then
    // turns null and the call does nothing.
    const QPointer<UI::Preview> guarded(holder);
    auto serve = [this, guarded](std::function<void(unsigned)> reaction) {
        RunInStep([guarded, reaction = std::move(reaction)] {
            // The index is read when the call is served, not taken from the signal. A holder that
            // asked as page 5 and became 6 through an insertion gets the image of page 6.
            if (guarded && guarded->GetPageIndex() >= 0)
                reaction(static_cast<unsigned>(guarded->GetPageIndex()));
        });
    };
    // Direct connection: if the counts match, the request is handled before the holder's emit
    // returns.
    connect(holder, &UI::Preview::RequestPageImage, this, [this, serve, type](int) {
        serve([this, type](unsigned index) { OnImageRequested(index, type); });
    }, Qt::DirectConnection);
    connect(holder, &UI::Preview::StopInfoFetching, this, [this, serve, type](int) {
        serve([this, type](unsigned index) { OnCancelAsyncOperation(index, type); });
    }, Qt::DirectConnection);
    connect(holder, &UI::Preview::IndexChanged, this, [this, serve, onIndexChanged](int) {
        serve([this, onIndexChanged](unsigned index) { (this->*onIndexChanged)(index); });
    }, Qt::DirectConnection);
}

void DocumentTechData::CreatePageConnections(UI::Page* page) {
    ConnectHolder(page, ViewType::Page, &DocumentTechData::OnPageIndexChanged);
    connect(page, &UI::Page::PageObjectRemoved, this, &DocumentTechData::PageObjectRemoved);
    // Connected after ConnectHolder, so the cancellation runs first. It works on the holder and
    // not on an index, and so need not wait until the pages are in step.
    connect(page, &UI::Preview::StopInfoFetching, this, [this, page] { KeepHiddenPage(page); }, Qt::DirectConnection);
}

void DocumentTechData::ReleasePageImages() {
    // The list goes first because none of its pages has an image left to keep. Previews keep
    // theirs.
    hiddenPages.clear();
    for (unsigned index : MadePageIndexes())
        pages[index]->SetImage(QImage());
}

// Keeps the most recently left pages in order of leaving, oldest in front. With 1, 2, 3 and 4
// kept, leaving 5 drops the image of 1 and keeps 2 to 5.
void DocumentTechData::KeepHiddenPage(UI::Page* page) {
    // A page shown again since it was left takes no slot.
    hiddenPages.erase(std::remove_if(hiddenPages.begin(), hiddenPages.end(),
                                     [page](const QPointer<UI::Page>& kept) {
                                         // Deleted holders go too, and the page itself is taken
                                         // out so that it moves to the end instead of being listed
                                         // twice.
                                         return !kept || kept == page || kept->IsActive();
                                     }),
                      hiddenPages.end());
    hiddenPages.emplace_back(page);
    while (hiddenPages.size() > kKeptHiddenPages) {
        // The holder can be null if it was deleted after it was listed; its slot is then just
        // removed.
        if (hiddenPages.front())
            hiddenPages.front()->DropImageIfHidden();
        hiddenPages.pop_front();
    }
}

void DocumentTechData::CreatePreviewConnections(UI::Preview* preview) {
    ConnectHolder(preview, ViewType::Preview, &DocumentTechData::OnPreviewIndexChanged);
}

void DocumentTechData::DisconnectPage(UI::Page* page) {
    // Null for signal and slot matches every connection from this page to this object. Connections
    // to other receivers stay.
    disconnect(page, nullptr, this, nullptr);
}

void DocumentTechData::DisconnectPreview(UI::Preview* preview) {
    disconnect(preview, nullptr, this, nullptr);
}

}  // namespace Zarvel::PDF
