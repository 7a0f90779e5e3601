/*
 * Sits between a document view and the code that uses it, logs calls as text lines and can hold
 * back page information and callbacks. Calls go through thin wrappers to the real view; its
 * reports come back to one shared state object, which passes them on to the informers registered
 * with the wrapper. The wrappers and the tap share that state, and one mutex guards its log, lists
 * and hold flags. The mutex is released before any call to the engine or an informer, because
 * either may call back into the tap.
 */
#include "TestSupport/EngineTap.h"

#include <Pagiron/IDocumentChangeInformer.h>
#include <Pagiron/IPageView.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>

namespace Zarvel::Test {

using namespace PDF;

namespace {

// Any value other than Page and Preview is written as "Print".
const char* TypeName(ViewType type) {
    switch (type) {
    case ViewType::Page: return "Page";
    case ViewType::Preview: return "Preview";
    default: return "Print";
    }
}

}  // namespace

// This object alone is registered with the real view, which is what makes it possible to hold or
// drop a report before the informers see it.
class EngineTap::State : public IDocumentChangeInformer, public std::enable_shared_from_this<State> {
public:
    explicit State(std::shared_ptr<IDocumentView> real_) : real(std::move(real_)) {}

    // Takes the mutex itself, so it must not be called with the mutex held: std::mutex is not
    // recursive.
    void Log(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(line);
    }

    bool IsHeld(int page) {
        std::lock_guard<std::mutex> lock(mutex);
        return holdAll || held.count(page) > 0;
    }

    // Remembers requests that were kept from the engine, for ReleasePageInfo to answer. As this is
    // a set, asking twice for a page still gives one report, and a cancelled request gives none.
    void AskedForInfo(int page, bool asking) {
        std::lock_guard<std::mutex> lock(mutex);
        if (asking)
            asked.insert(page);
        else
            asked.erase(page);
    }

    // Forwards a callback to the informers, or queues it while callbacks are held.
    void Deliver(std::function<void(IDocumentChangeInformer*)> call) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The test and the queueing share one lock. Otherwise ReleaseCallbacks could empty the
            // queue between them and this call would be left behind.
            if (holdCallbacks) {
                queued.push_back(std::move(call));
                return;
            }
        }
        DeliverNow(call);
    }

    void DeliverNow(const std::function<void(IDocumentChangeInformer*)>& call) {
        std::vector<IDocumentChangeInformer*> targets;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Works on a copy, since an informer may add or remove informers while it is called.
            // One added meanwhile is not told of this report.
            targets = informers;
        }
        for (IDocumentChangeInformer* informer : targets) {
            bool registered = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Looked up again before each call, because an informer called earlier in this
                // loop may have removed this one, and perhaps destroyed it.
                registered = std::find(informers.begin(), informers.end(), informer) != informers.end();
            }
            // Without the lock: informers call back into the tap.
            if (registered)
                call(informer);
        }
    }

    // Held pages follow their page through the engine's own reports.
    void Shift(int from, int delta, int removed) {
        // Renumbers both sets after a page came or went. For a page added at 3, from is 3 and
        // delta 1, so {2, 5} becomes {2, 6}. For page 3 deleted, from is 4 and delta -1, so {3, 5}
        // becomes {4}.
        std::lock_guard<std::mutex> lock(mutex);
        for (std::set<int>* indexes : {&held, &asked}) {
            std::set<int> shifted;
            for (int index : *indexes)
                if (index != removed)
                    shifted.insert(index >= from ? index + delta : index);
            indexes->swap(shifted);
        }
    }

    void OnPageAdded(unsigned index) override {
        // Done at once even while callbacks are held, because the engine already counts with the
        // new numbers. The -1 matches no page, so none is dropped.
        Shift(static_cast<int>(index), 1, -1);
        Deliver([=](IDocumentChangeInformer* i) { i->OnPageAdded(index); });
    }
    void OnPageContentChanged(unsigned index) override {
        Deliver([=](IDocumentChangeInformer* i) { i->OnPageContentChanged(index); });
    }
    void OnPageRotated(unsigned index, Rotation rotation) override {
        Deliver([=](IDocumentChangeInformer* i) { i->OnPageRotated(index, rotation); });
    }
    void OnPagesContentChanged(unsigned a, unsigned b) override {
        Deliver([=](IDocumentChangeInformer* i) { i->OnPagesContentChanged(a, b); });
    }
    void OnPagesDeleted(const std::vector<unsigned>& indexes) override {
        // The order matters, since the indexes are those from before the deletion. With pages 5
        // and 2 deleted, held pages {3, 6} become {3, 5} and then {2, 4}. Taking 2 first would
        // turn 6 into 5, and the next step would drop it by mistake.
        for (unsigned index : indexes)  // highest first
            Shift(static_cast<int>(index) + 1, -1, static_cast<int>(index));
        Deliver([=](IDocumentChangeInformer* i) { i->OnPagesDeleted(indexes); });
    }
    void OnFormChanged() override {
        Deliver([](IDocumentChangeInformer* i) { i->OnFormChanged(); });
    }
    void OnSearchedDataFound(long long id, unsigned page, const std::vector<SearchResultInfo>& results,
                             const std::shared_ptr<ITextObject>& text) override {
        // The lambda captures copies, as it may run long after this call has returned; the copied
        // shared pointer keeps the text object alive until then.
        Deliver([=](IDocumentChangeInformer* i) { i->OnSearchedDataFound(id, page, results, text); });
    }
    void OnPageInfoUpdated(unsigned index) override {
        // The report of a held page is dropped, not queued. ReleasePageInfo makes a new one, but
        // only for pages asked for during the hold.
        if (IsHeld(static_cast<int>(index)))
            return;
        Deliver([=](IDocumentChangeInformer* i) { i->OnPageInfoUpdated(index); });
    }
    void OnPageImageRendered(unsigned index, ViewType type, const QImage& image) override {
        Deliver([=](IDocumentChangeInformer* i) { i->OnPageImageRendered(index, type, image); });
    }

    std::shared_ptr<IDocumentView> real;
    std::mutex mutex;
    std::vector<std::string> calls;
    // Not owned: an informer has to remove itself before it is destroyed.
    std::vector<IDocumentChangeInformer*> informers;
    bool holdAll = false;
    std::set<int> held;
    std::set<int> asked;
    bool holdCallbacks = false;
    // In order of arrival. The informers are looked up when a call is delivered, not when it is
    // queued.
    std::vector<std::function<void(IDocumentChangeInformer*)>> queued;
};

namespace {

// Stands for one page under the number it was fetched with. That number goes into the log lines
// and decides whether the page counts as held.
class TapPageView final : public IPageView {
public:
    TapPageView(std::shared_ptr<EngineTap::State> state_, std::shared_ptr<IPageView> real_, int index_)
        : state(std::move(state_)), real(std::move(real_)), index(index_) {}

    std::optional<PageInfo> GetPageInfo() const override {
        Log("GetPageInfo");
        // Hides the information even if the engine already has it, so the caller sees a page that
        // has not been read yet.
        if (state->IsHeld(index))
            return std::nullopt;
        return real->GetPageInfo();
    }
    void CancelPageInfoRequest() override {
        Log("CancelPageInfoRequest");
        // A request made during the hold never reached the engine, so only its mark has to go.
        if (state->IsHeld(index))
            state->AskedForInfo(index, false);
        else
            real->CancelPageInfoRequest();
    }
    void CancelImageRequest(ViewType type) override {
        Log("CancelImageRequest", TypeName(type));
        real->CancelImageRequest(type);
    }
    QImage RenderImage(const QSizeF& size) override {
        Log("RenderImage");
        return real->RenderImage(size);
    }
    QImage RenderImage(const QSizeF& size, ViewType type) override {
        Log("RenderImage");
        return real->RenderImage(size, type);
    }
    // The result goes straight from the engine to done and not through Deliver, so HoldCallbacks
    // does not delay it.
    void RequestFittedImage(double maxSide, std::function<void(QImage)> done) override {
        Log("RequestFittedImage");
        real->RequestFittedImage(maxSide, std::move(done));
    }
    void RequestImage(const QSizeF& size, ViewType type) override {
        // Sizes are rounded to whole numbers: page 3 as a preview at 100.4 by 200.6 is logged as
        // "RequestImage 3 Preview 100x201".
        Log("RequestImage", std::string(TypeName(type)) + " " + std::to_string(qRound(size.width())) + "x" +
                                std::to_string(qRound(size.height())));
        real->RequestImage(size, type);
    }
    // Passes through even for a held page; only GetPageInfo, the request and its cancellation heed
    // the hold.
    PageInfo GeneratePageInfo() override {
        Log("GeneratePageInfo");
        return real->GeneratePageInfo();
    }
    void RequestPageInfo() override {
        Log("RequestPageInfo");
        // Keeps the request from the engine and marks the page, so that ReleasePageInfo can answer
        // it.
        if (state->IsHeld(index))
            state->AskedForInfo(index, true);
        else
            real->RequestPageInfo();
    }

    // From here on the calls go to the real page without a log line, so Count finds none of them.
    bool IsInsideLink(const QPointF& p) override { return real->IsInsideLink(p); }
    LinkInfo GetLink(const QPointF& p) override { return real->GetLink(p); }
    std::unique_ptr<IPageObjectInfo> GetObjectAt(const QPointF& p) override { return real->GetObjectAt(p); }
    Box GetObjectBounds(const QPointF& p, int type) override { return real->GetObjectBounds(p, type); }
    bool IsInsideObject(const QPointF& p, int type) override { return real->IsInsideObject(p, type); }
    TextIds GetTextIdsAt(const QPointF& p) override { return real->GetTextIdsAt(p); }
    std::shared_ptr<ITextModel> GetTextModel(const TextIds& ids) override { return real->GetTextModel(ids); }
    std::pair<Box, std::wstring> GetTextBounds(const TextIds& ids) override { return real->GetTextBounds(ids); }
    std::optional<AnnotationProperties> GetAnnotation(const QPointF& p) override { return real->GetAnnotation(p); }
    void RemoveAnnotation(const QPointF& p) override { real->RemoveAnnotation(p); }
    std::optional<uint32_t> GetAnnotationType(const QPointF& p) override { return real->GetAnnotationType(p); }
    std::shared_ptr<ITextObject> GetTextProvider() override { return real->GetTextProvider(); }
    int GetFormFieldType(const QPointF& p) override { return real->GetFormFieldType(p); }
    std::wstring GetFormFieldSelectedText() override { return real->GetFormFieldSelectedText(); }

private:
    // The call's name comes first, then the page, then any details, parted by single spaces;
    // EngineTap::Count relies on this form.
    void Log(const std::string& call, const std::string& details = {}) const {
        state->Log(call + " " + std::to_string(index) + (details.empty() ? "" : " " + details));
    }

    std::shared_ptr<EngineTap::State> state;
    std::shared_ptr<IPageView> real;
    int index;
};

class TapDocumentView final : public IDocumentView {
public:
    explicit TapDocumentView(std::shared_ptr<EngineTap::State> state_) : state(std::move(state_)) {}

    void AddChangeInformer(IDocumentChangeInformer* informer) override {
        // Logged before the lock is taken, because Log locks the same mutex. The informer goes
        // into the shared list and is not passed to the real view.
        state->Log("AddChangeInformer");
        std::lock_guard<std::mutex> lock(state->mutex);
        state->informers.push_back(informer);
    }
    void RemoveChangeInformer(IDocumentChangeInformer* informer) override {
        state->Log("RemoveChangeInformer");
        std::lock_guard<std::mutex> lock(state->mutex);
        auto& list = state->informers;
        // Removes every entry of this informer, so one removal is enough even after it was added
        // twice.
        list.erase(std::remove(list.begin(), list.end(), informer), list.end());
    }
    int GetPageCount() const override {
        state->Log("GetPageCount");
        return state->real->GetPageCount();
    }
    // Plain questions about the document, from here to IsPrintLowResolution, are passed on without
    // a log line.
    std::map<std::string, std::string> GetMetadata() const override { return state->real->GetMetadata(); }
    ioPath GetFilePath() const override { return state->real->GetFilePath(); }
    FileIdentity GetFileIdentity() const override { return state->real->GetFileIdentity(); }
    bool KeepsItsBytes() const override { return state->real->KeepsItsBytes(); }
    bool IsEditContentProtected() const override { return state->real->IsEditContentProtected(); }
    bool IsEditPagesProtected() const override { return state->real->IsEditPagesProtected(); }
    bool IsCopyTextAndGraphicsProtected() const override { return state->real->IsCopyTextAndGraphicsProtected(); }
    bool IsExtractingPagesProtected() const override { return state->real->IsExtractingPagesProtected(); }
    bool IsPrintProtected() const override { return state->real->IsPrintProtected(); }
    bool IsPrintLowResolution() const override { return state->real->IsPrintLowResolution(); }
    long long StartSearch(int firstPage, const std::wstring& text) override {
        state->Log("StartSearch");
        // The hits come back through OnSearchedDataFound, so HoldCallbacks can delay them while
        // the search itself runs.
        return state->real->StartSearch(firstPage, text);
    }
    void StopSearch(long long id) override {
        state->Log("StopSearch");
        state->real->StopSearch(id);
    }
    std::shared_ptr<IPageView> GetPage(int index) override {
        state->Log("GetPage " + std::to_string(index));
        // Makes a new wrapper on each call, so two fetches of one page give different pointers
        // that share the same holds and log.
        return std::make_shared<TapPageView>(state, state->real->GetPage(index), index);
    }

private:
    std::shared_ptr<EngineTap::State> state;
};

}  // namespace

EngineTap::EngineTap(std::shared_ptr<IDocumentView> real) : state(std::make_shared<State>(std::move(real))) {
    // The real view gets a plain pointer and no ownership, so the destructor must take it back.
    state->real->AddChangeInformer(state.get());
}

EngineTap::~EngineTap() {
    // Views and pages handed out may keep the state alive after the tap, and still forward calls,
    // but no engine report reaches them any more.
    state->real->RemoveChangeInformer(state.get());
}

std::shared_ptr<IDocumentView> EngineTap::View() const {
    return std::make_shared<TapDocumentView>(state);
}

std::vector<std::string> EngineTap::Calls() const {
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->calls;
}

int EngineTap::Count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(state->mutex);
    return static_cast<int>(std::count_if(state->calls.begin(), state->calls.end(), [&](const std::string& line) {
        // Matches a whole line or its leading words up to a space. "GetPage" counts "GetPage 3"
        // but not "GetPageCount", and "GetPage 1" does not count "GetPage 12".
        return line == call || line.rfind(call + " ", 0) == 0;
    }));
}

void EngineTap::ClearCalls() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->calls.clear();
}

void EngineTap::HoldPageInfo() {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Covers every page, whatever its number, including pages added later.
    state->holdAll = true;
}

void EngineTap::HoldPageInfo(int page) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->held.insert(page);
}

void EngineTap::ReleasePageInfo() {
    std::set<int> asked;
    {
        // The holds end and the marks are taken in one step, before any information is made, so an
        // informer that asks during its report already gets the real answer.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->holdAll = false;
        state->held.clear();
        asked.swap(state->asked);
    }
    for (int page : asked) {
        // Goes to the real page directly, so it leaves no log line, and makes the information on
        // the calling thread before the report goes out. DeliverNow is used, so the report arrives
        // even while other callbacks are held. Pages are answered in ascending order.
        state->real->GetPage(page)->GeneratePageInfo();
        state->DeliverNow([page](IDocumentChangeInformer* i) { i->OnPageInfoUpdated(static_cast<unsigned>(page)); });
    }
}

void EngineTap::HoldCallbacks() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->holdCallbacks = true;
}

int EngineTap::QueuedCallbackCount() const {
    std::lock_guard<std::mutex> lock(state->mutex);
    return static_cast<int>(state->queued.size());
}

void EngineTap::ReleaseCallbacks() {
    std::vector<std::function<void(IDocumentChangeInformer*)>> queued;
    {
        // The hold ends before the replay starts, so a report that comes in meanwhile goes out
        // directly and can overtake those still waiting in the local list.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->holdCallbacks = false;
        queued.swap(state->queued);
    }
    for (const auto& call : queued)
        state->DeliverNow(call);
}

}  // namespace Zarvel::Test
