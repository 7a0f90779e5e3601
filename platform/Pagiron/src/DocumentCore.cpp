/*
 * Serves one open PDF document: it draws pages on pool threads, changes the page tree and form
 * fields as steps that can be undone, writes files, and tells informers and observers what
 * happened. The MuPDF document is used under docMutex and the per-page state under stateMutex;
 * where both are held, docMutex comes first. Pages are named by object number in jobs and steps,
 * and turned into a row only when a call or report needs one. An edit runs its mutation under
 * docMutex, raises the version of the touched pages, and then compares snapshots to make reports.
 * Drawings carry the version they were made from, so an answer overtaken by an edit is dropped on
 * delivery. Reports wait in a queue that Drain empties on the thread of env.poster.
 */
#include "DocumentCore.h"

#include "AtomicFile.h"
#include "GuiThread.h"
#include "ImageBuffers.h"
#include "PageWorkers.h"
#include "RenderLane.h"
#include "WorkerPool.h"

#include <glog/logging.h>

#include "MuForms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace Zarvel::PDF::Core {
namespace {

// Display lists kept per document; MuPDF's store bounds the resources they hold.
constexpr int kMaxCachedLists = 48;
// How long one turn of the event loop delivers posted reports.
constexpr qint64 kDrainSliceMs = 8;

IPageView::PageInfo ToPageInfo(const Mu::Geometry& g) {
    IPageView::PageInfo info;
    info.rotation = static_cast<Rotation>(g.rotation);
    info.left = g.left;
    info.top = g.top;
    info.right = g.right;
    info.bottom = g.bottom;
    const double w = g.right - g.left;
    const double h = g.top - g.bottom;
    // Rotation counts quarter turns, so an odd one lays the page on its side: a box 612 wide and
    // 792 high with rotation 1 gives width 792 and height 612. The four edges stay those of the
    // unrotated box.
    const bool sideways = g.rotation % 2 == 1;
    info.width = sideways ? h : w;
    info.height = sideways ? w : h;
    return info;
}

// The serial bound tells a receiver that stayed from one that was removed and added again.
// Registered as 3, removed and added back as 4, it fails the test for a report posted at serial 3,
// although the pointer is the same.
template <typename List, typename Item>
bool Registered(const List& list, Item* item, uint64_t serial) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == item && e.second <= serial; });
}

// An opaque white page image; null (with a warning) when there is no memory for it.
QImage WhitePageImage(QSize size) {
    QImage image = NewPageImage(size);
    if (image.isNull())
        LOG(WARNING) << "No memory for a page image of " << size.width() << " x " << size.height();
    else
        FillWhite(image);
    return image;
}

// The view's image of a page that could not be drawn at all (damaged, or holding what the
// engine refuses to draw): white, with a notice that would otherwise leave it an empty page.
// Text needs the fonts of a GUI application; a command-line user has the log.
void NotDrawn(QImage& image) {
    FillWhite(image);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QPainter painter(&image);
    QFont font = painter.font();
    // The text is a 24th of the image's width but at least 8 pixels: 25 pixels on an image 600
    // wide, and 8 rather than 5 on one 120 wide.
    font.setPixelSize(std::max(8, image.width() / 24));
    painter.setFont(font);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    const int margin = image.width() / 10;
    painter.drawText(image.rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap,
                     QCoreApplication::translate("Pagiron", "This page could not be drawn: it is damaged or too "
                                                            "complex."));
}

// The caret of the focused field as a line at least one pixel wide, the selection as a band.
void DrawFormOverlay(QImage& image, const FormOverlay& marks) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The marks are held as fractions of the page, so one overlay fits an image of whatever size:
    // the point (0.5, 0.5) lands on (400, 500) in an image of 800 x 1000.
    QTransform toPixels = QTransform::fromScale(image.width(), image.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(66, 150, 246, 144));
    for (const QPolygonF& band : marks.selection)
        painter.drawPolygon(toPixels.map(band));
    // A caret needs exactly its two end points; with another number of points only the selection
    // is drawn.
    if (marks.caret.size() == 2) {
        const QLineF line = toPixels.map(QLineF(marks.caret[0], marks.caret[1]));
        QPen pen(Qt::black);
        // The caret is a 14th as wide as it is long: 2 pixels for a caret 28 long, and the minimum
        // of 1 for one 10 long.
        pen.setWidthF(std::max(1.0, line.length() / 14));
        painter.setPen(pen);
        painter.drawLine(line);
    }
}

// Open documents of every registry: MuPDF's caches are shared by all of them.
std::atomic<int> openDocuments{0};

// Closed documents whose memory a pool job has not freed yet.
std::atomic<int> documentsBeingFreed{0};

// MuPDF's caches outlive a document; once none is open they only hold memory.
void ReleaseClosedMemory(fz_context* ctx) {
    // The decrement and the test are one atomic operation, so of several documents closing at once
    // only the one that brings the count to zero empties the caches. The constructor does the
    // matching increment.
    if (--openDocuments == 0) {
        Mu::ReleaseCaches(ctx);
        ReleaseSpareImageBuffers();
    }
}

}  // namespace

// Counts documents closed in the background, from just before their job is submitted until its
// drop has returned. A Close that frees on the calling thread does not show here.
int DocumentsBeingFreed() { return documentsBeingFreed; }

// The page list is read first, since the later steps and the workers depend on a settled tree. The
// journal is switched on after the appearances are prepared, so that preparation is no step of it:
// Travel expects the journal's position to equal the sum of the steps in history, which starts
// empty.
DocumentCore::DocumentCore(long long id_, pdf_document* doc_, bool owner_, ioPath path_,
                           std::shared_ptr<const SourceFile> source_, Environment environment)
    : id(id_), env(std::move(environment)), owner(owner_), path(std::move(path_)), source(std::move(source_)),
      fileAtPath(source ? source->Identity() : FileIdentity{}), doc(doc_), pageList(id_),
      forms(std::make_unique<FormEditor>(*this)), lane(std::make_unique<RenderLane>(*env.pool)) {
    ++openDocuments;
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    Mu::DocumentTree tree = TreeLocked(ctx);
    AfterTreeRead(pageList.Open(tree));
    Mu::PrepareAppearances(ctx, doc);
    Mu::EnableJournal(ctx, doc);
    // Pages drawn side by side go to workers with their own copy of the file where there is one
    // to open and the document did not change at open (a repaired page tree, masked fields).
    if (source && env.pool->Size() > 1 && Mu::Unchanged(ctx, doc)) {
        workers = std::make_unique<PageWorkers>(id, source, env.pool->PageWorkers());
        // While this is set, a worker's copy of the file shows the same pages as doc. Edit, a
        // rebuilt tree and a failed SavePages clear it, and RenderOnWorker then leaves the drawing
        // to Render.
        matchesFile = true;
    }
}

// A std::thread that is still joinable when destroyed ends the process, so the join stands here as
// well as in Close, which returns at once for a document that is already closed.
DocumentCore::~DocumentCore() {
    Close();
    if (saveThread.joinable())
        saveThread.join();
}

bool DocumentCore::OnGuiThread(const char* call) const { return CalledOnGuiThread(env.guiThread, call); }

// The flag goes up first, so new requests, posts and draws turn back while the rest is taken down.
// Then running work is stopped, the document is taken out under both locks, and its memory is
// freed on this thread or on the pool. A second call does nothing.
void DocumentCore::Close(bool inBackground) {
    if (closed.exchange(true))
        return;
    // A save being written finishes first: the file it replaces stays whole either way.
    if (saveThread.joinable())
        saveThread.join();
    forms->Forget();
    {
        // Draws set up their cookie before they test closed, and closed was set before this loop.
        // A draw therefore either sees the flag or is aborted here, and docMutex below is not held
        // for long by a page that nobody will see.
        std::lock_guard<std::mutex> guard(cookieMutex);
        for (Mu::Cookie* cookie : cookies)
            Mu::AbortCookie(cookie);
    }
    if (workers)
        workers->Stop(inBackground);
    // Takes over what the document held, so that the freeing can happen outside the locks and on
    // another thread. It is shared by pointer because the job that frees it has to be copyable.
    struct Closed {
        std::unordered_map<int, PageState> states;
        std::shared_ptr<void> pages;
        pdf_document* doc = nullptr;
    };
    auto closedPart = std::make_shared<Closed>();
    {
        // Taking docMutex waits for the draw that holds it; whoever gets the lock later finds doc
        // null. The states are swapped out and not just cleared, because the display lists in them
        // must be dropped by hand with a context.
        std::lock_guard<std::mutex> lock(docMutex);
        std::lock_guard<std::mutex> state(stateMutex);
        closedPart->states.swap(states);
        closedPart->pages = pageList.Clear();
        listHolders.clear();
        textHolders.clear();
        checkedNodes.clear();
        closedPart->doc = std::exchange(doc, nullptr);
    }
    // Every call now finds the document gone, so any thread may free it.
    auto drop = [closedPart, documentId = id] {
        fz_context* ctx = Mu::Context();
        Mu::LogScope scope(documentId);
        // The lists are dropped before their document, and the count of open documents goes down
        // only after both, so the shared caches are not emptied while this document is still being
        // taken apart.
        for (auto& entry : closedPart->states)
            for (fz_display_list* list : entry.second.lists)
                Mu::DropDisplayList(ctx, list);
        Mu::DropDocument(ctx, closedPart->doc);
        ReleaseClosedMemory(ctx);
        *closedPart = Closed();
    };
    if (inBackground) {
        // Counted before the job is submitted, so a job still waiting in the pool is already seen
        // by DocumentsBeingFreed.
        ++documentsBeingFreed;
        env.pool->Submit([drop] {
            drop();
            --documentsBeingFreed;
        });
    } else {
        drop();
    }
    // Post tests closed under this same lock, so a call is either in the queue now and cleared, or
    // refused. The queued calls hold plain pointers to this document, and some hold page images,
    // so none may outlive it.
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.clear();
    informers.clear();
    observers.clear();
}

// ---- Reports ------------------------------------------------------------------------------

void DocumentCore::AddInformer(IDocumentChangeInformer* informer) {
    // Informers and observers draw their serials from one rising counter, which lets a posted
    // report tell who was registered when it was made. The same receiver added twice is called
    // twice.
    if (informer && !closed)
        informers.emplace_back(informer, ++registrationSerial);
}

void DocumentCore::RemoveInformer(IDocumentChangeInformer* informer) {
    // Takes out each registration of the receiver. It may be called from inside a callback:
    // deliveries walk a copy of the list and check the live one before each call, so the removed
    // informer gets nothing more.
    informers.erase(std::remove_if(informers.begin(), informers.end(), [&](const auto& e) { return e.first == informer; }),
                    informers.end());
}

void DocumentCore::AddObserver(IUndoRedoObserver* observer) {
    if (observer && !closed)
        observers.emplace_back(observer, ++registrationSerial);
}

void DocumentCore::RemoveObserver(IUndoRedoObserver* observer) {
    observers.erase(std::remove_if(observers.begin(), observers.end(), [&](const auto& e) { return e.first == observer; }),
                    observers.end());
}

// Calls run in the order they were posted. Each post also asks for a drain of its own; a drain
// that finds the queue already emptied by an earlier one just returns.
void DocumentCore::Post(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        if (closed)
            return;
        queue.push_back(std::move(call));
    }
    PostDrain();
}

// The queued connection runs Drain from the event loop of the poster's thread even when this is
// called on that very thread, so a report never runs inside the call that posted it. The weak
// pointer keeps a waiting event from holding a closed document in memory.
void DocumentCore::PostDrain() {
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    QMetaObject::invokeMethod(env.poster, [weak] {
        if (auto core = weak.lock())
            core->Drain(false);
    }, Qt::QueuedConnection);
}

// With whole set, runs until the queue is empty, which DeliverNow needs; otherwise it stops once
// the slice is used up and posts itself again.
void DocumentCore::Drain(bool whole) {
    // A call may release the last outside reference to the document. This one keeps the members
    // alive until the loop has ended.
    auto keep = shared_from_this();
    QElapsedTimer slice;
    slice.start();
    // Tested again before each call, because the call before it may have closed the document.
    while (!closed) {
        std::function<void()> call;
        {
            // The lock covers only taking the call out, not running it: a receiver may well post
            // something itself, which takes the same lock.
            std::lock_guard<std::mutex> guard(queueMutex);
            if (queue.empty())
                return;
            call = std::move(queue.front());
            queue.pop_front();
        }
        call();
        // Reports that keep coming (a search's pages) leave the event loop turning between slices.
        if (!whole && slice.elapsed() >= kDrainSliceMs) {
            PostDrain();
            return;
        }
    }
}

// Each report becomes a queue entry of its own and remembers the registration serial of this
// moment. An informer added later gets none of them, since it joins when the change has already
// been made.
void DocumentCore::PostReports(std::vector<Report> reports) {
    const uint64_t serial = registrationSerial;
    for (Report& report : reports)
        Post([this, report = std::move(report), serial] {
            // The copy lets a callback add or remove informers without upsetting the loop, while
            // Registered asks the live list whether this receiver is still wanted.
            const auto receivers = informers;
            for (const auto& receiver : receivers)
                if (!closed && receiver.second <= serial && Registered(informers, receiver.first, serial))
                    report(receiver.first);
        });
}

// Older reports are delivered first, because their row numbers belong to the page order before
// this change and would be wrong after it. The caller must not hold docMutex: the receivers run
// right here and may ask the document for something.
void DocumentCore::DeliverNow(const std::vector<Report>& reports) {
    Drain(true);
    for (const Report& report : reports) {
        const auto receivers = informers;
        for (const auto& receiver : receivers)
            if (!closed && Registered(informers, receiver.first, receiver.second))
                report(receiver.first);
    }
}

// Works like PostReports for callbacks without arguments: observers registered after the post are
// left out, and those removed before delivery are skipped.
void DocumentCore::PostToObservers(void (IUndoRedoObserver::*callback)()) {
    const uint64_t serial = registrationSerial;
    Post([this, callback, serial] {
        const auto receivers = observers;
        for (const auto& receiver : receivers)
            if (!closed && receiver.second <= serial && Registered(observers, receiver.first, serial))
                (receiver.first->*callback)();
    });
}

// ---- Queries ------------------------------------------------------------------------------

bool DocumentCore::AfterTreeRead(const PageList::Resolved& done) {
    // Callers hold docMutex, so the changes found are posted and not delivered here; an informer
    // that called back into the document would otherwise wait for a lock its own thread holds. A
    // true result means that rows changed and that indexes taken earlier may name other pages.
    if (done.rebuilt)
        matchesFile = false;
    if (!done.Repaired())
        return false;
    std::vector<Report> reports;
    if (!done.removed.empty())
        reports.push_back([removed = done.removed](IDocumentChangeInformer* r) { r->OnPagesDeleted(removed); });
    for (unsigned at : done.added)
        reports.push_back([at](IDocumentChangeInformer* r) { r->OnPageAdded(at); });
    PostReports(std::move(reports));
    return true;
}

// Answers from the list alone, without docMutex: a positive page object, 0 for a row whose page
// has not been looked up yet, and a negative number where there is no page.
int DocumentCore::KnownPage(int index) const { return pageList.Known(index); }

// Needs docMutex. Looking a row up reads the page tree and can bring a rebuild to light, so the
// result goes through AfterTreeRead before the page is handed out.
std::optional<int> DocumentCore::ResolvePageLocked(fz_context* ctx, int index) {
    Mu::DocumentTree tree = TreeLocked(ctx);
    const PageList::Resolved done = pageList.Resolve(tree, index);
    AfterTreeRead(done);
    return done.page > 0 ? std::optional<int>(done.page) : std::nullopt;
}

// Unlike IndexOf, this may read the tree to find the page, so it needs docMutex and passes on a
// rebuild found on the way.
std::optional<int> DocumentCore::IndexOfLocked(fz_context* ctx, int pageObject) {
    Mu::DocumentTree tree = TreeLocked(ctx);
    PageList::Resolved done;
    const auto index = pageList.Locate(tree, pageObject, &done);
    AfterTreeRead(done);
    return index;
}

// A positive entry already is the page object, a negative one is the mark of a row that had not
// been looked up, and 0 leaves only the index to go by. An empty result means the page is gone.
// Without resolve the document is not read, and the answer may be 0 for a page not known yet.
std::optional<int> DocumentCore::OpenedPageObject(int index, int entry, bool resolve) {
    if (entry > 0)
        return entry;
    if (entry < 0) {
        if (const int page = pageList.Settled(entry); page > 0)
            return page;
        // A mark found nowhere now is a row that went (deleted, or dropped by a repair).
        const std::optional<int> row = pageList.RowOf(entry);
        if (!row)
            return std::nullopt;
        index = *row;
    } else if (std::optional<int> page; pageList.OpenedPage(index, &page)) {
        // When the list can answer for this index its answer stands, even an empty one, and the
        // row's present page is not tried.
        return page;
    }
    if (!resolve) {
        const int known = KnownPage(index);
        return known >= 0 ? std::optional<int>(known) : std::nullopt;
    }
    return PageObject(index);
}

// False means that reading the rest of the tree changed the rows, so indexes the caller was given
// before may be off. A list that is already complete is answered without waiting for docMutex.
bool DocumentCore::ReadAllPages() {
    if (pageList.IsComplete())
        return true;
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    Mu::DocumentTree tree = TreeLocked(ctx);
    return !AfterTreeRead(pageList.Complete(tree));
}

// Looks up the pages at the given rows and tells whether all rows kept their places meanwhile. A
// caller that works by index must do this before it changes anything, and stop on false.
bool DocumentCore::RowsStayed(const char* call, const std::vector<int>& indexes) {
    // A lookup that had the tree read whole may have moved rows, as a repair does.
    const unsigned repairs = pageList.Repairs();
    const bool complete = pageList.IsComplete();
    for (int index : indexes)
        PageObject(index);
    return Stayed(call, pageList.Repairs() == repairs && pageList.IsComplete() == complete);
}

// The stricter form of RowsStayed, for work that needs the object of each page in the document and
// not only of a few rows.
bool DocumentCore::PagesStayed(const char* call) { return Stayed(call, ReadAllPages()); }

bool DocumentCore::Stayed(const char* call, bool stayed) const {
    if (!stayed)
        LOG(WARNING) << call << ": the page tree of document " << id
                     << " was rebuilt, so the pages asked for by place may have moved; nothing was done";
    return stayed;
}

int DocumentCore::PageCount() const { return pageList.Count(); }

std::optional<int> DocumentCore::PageObject(int index) {
    // A row already looked up is answered without docMutex, so the caller does not wait behind a
    // page being drawn. Only a 0, a row not looked up yet, goes on to read the tree.
    if (const int known = KnownPage(index); known != 0)
        return known > 0 ? std::optional<int>(known) : std::nullopt;
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    return ResolvePageLocked(ctx, index);
}

// Asks the list only and does not take docMutex, which is why it can be called with stateMutex
// held.
std::optional<int> DocumentCore::IndexOf(int pageObject) const { return pageList.IndexOf(pageObject); }

std::map<std::string, std::string> DocumentCore::Metadata() {
    std::vector<std::pair<std::string, std::string>> entries;
    {
        fz_context* ctx = Mu::Context();
        Mu::LogScope scope(id);
        std::lock_guard<std::mutex> lock(docMutex);
        if (doc)
            Mu::Metadata(ctx, doc, &entries);
    }
    // A map holds one value for a name, so a name listed twice leaves a single entry.
    return {entries.begin(), entries.end()};
}

Mu::Permissions DocumentCore::Permissions() {
    fz_context* ctx = Mu::Context();
    std::lock_guard<std::mutex> lock(docMutex);
    return doc ? Mu::ReadPermissions(ctx, doc) : Mu::Permissions{};
}

// ---- Pages --------------------------------------------------------------------------------

DocumentCore::PageState& DocumentCore::StateLocked(int pageObject) { return states[pageObject]; }

Mu::Geometry DocumentCore::GeometryLocked(fz_context* ctx, int pageObject) {
    return Mu::PageGeometry(ctx, doc, pageObject);
}

std::optional<IPageView::PageInfo> DocumentCore::CachedPageInfo(int pageObject) const {
    std::lock_guard<std::mutex> state(stateMutex);
    // The state of a deleted page stays in the map, as an undo can bring the page back, so the
    // list has to confirm that the page is there now.
    if (!IndexOf(pageObject))
        return std::nullopt;
    auto it = states.find(pageObject);
    return it == states.end() ? std::nullopt : it->second.info;
}

// Reads the geometry and stores it while docMutex is held, so no edit can come between the two and
// leave an old size behind. Must not be called with stateMutex held, since both locks are taken
// here.
std::optional<IPageView::PageInfo> DocumentCore::ComputePageInfo(int pageObject) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    if (!doc || !IndexOf(pageObject))
        return std::nullopt;
    const IPageView::PageInfo info = ToPageInfo(GeometryLocked(ctx, pageObject));
    std::lock_guard<std::mutex> state(stateMutex);
    StateLocked(pageObject).info = info;
    return info;
}

// Finds the page that has gone unused longest among those for which holds is true, takes it out of
// holders and returns it; the caller then has to empty it. Entries that hold nothing any more are
// cleared on the way. The page given as keep is passed over, and -1 keeps none.
DocumentCore::PageState* DocumentCore::OldestHolderLocked(std::vector<int>& holders, int keep,
                                                          bool (*holds)(const PageState&)) {
    PageState* oldest = nullptr;
    size_t oldestAt = 0;
    for (size_t i = 0; i < holders.size();) {
        const auto it = states.find(holders[i]);
        if (it == states.end() || !holds(it->second)) {
            // The next entry moves into place i, so i is not advanced. Places erased here lie
            // behind oldestAt, which therefore stays right.
            holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (holders[i] != keep && (!oldest || it->second.lastUse < oldest->lastUse)) {
            oldest = &it->second;
            oldestAt = i;
        }
        ++i;
    }
    if (oldest)
        holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(oldestAt));
    return oldest;
}

// Counts lists and not pages: a page with a list for the view and one for printing counts as two
// and loses both at once. With 49 lists held, such a page brings the count to 47. A list being
// drawn at that moment survives, because its drawer holds a reference of its own.
void DocumentCore::TrimListsLocked(fz_context* ctx) {
    while (cachedLists > kMaxCachedLists) {
        PageState* oldest = OldestHolderLocked(listHolders, -1, [](const PageState& s) {
            return s.lists[0] != nullptr || s.lists[1] != nullptr;
        });
        if (!oldest)
            return;
        for (fz_display_list*& list : oldest->lists)
            if (list) {
                Mu::DropDisplayList(ctx, list);
                list = nullptr;
                --cachedLists;
            }
    }
}

// Compared with the version, so after an edit the page counts as not drawn yet and may go straight
// from the page once more.
bool DocumentCore::DrawnStraight(int pageObject) {
    std::lock_guard<std::mutex> state(stateMutex);
    const PageState& s = StateLocked(pageObject);
    return s.drawnStraight == s.version;
}

// Gives the caller a reference of its own, to be dropped after use, or null when there is no list
// for the page's present version. The version is written in both cases, since a caller that finds
// nothing files what it makes under it. Takes stateMutex itself.
fz_display_list* DocumentCore::CachedListLocked(fz_context* ctx, int pageObject, bool print, uint64_t* version) {
    std::lock_guard<std::mutex> state(stateMutex);
    PageState& s = StateLocked(pageObject);
    const int slot = print ? 1 : 0;
    *version = s.version;
    // Marked as used even when no list is found, so a page about to get its list is the newest and
    // not the first to be trimmed.
    s.lastUse = ++useTick;
    return s.lists[slot] && s.listVersion[slot] == s.version ? Mu::KeepDisplayList(ctx, s.lists[slot]) : nullptr;
}

// Reaches only the cookies in drawCookies. A cancelled draw is recognised by WasCancelled, so
// Render can report it as interrupted and SubmitDraw can queue it again, whereas Close aborts its
// draws for good.
void DocumentCore::CancelDraws() {
    std::lock_guard<std::mutex> guard(cookieMutex);
    for (Mu::Cookie* cookie : drawCookies)
        Mu::CancelCookie(cookie);
}

namespace {
void WarnTooComplex(long long id, int index, bool tooComplex) {
    if (tooComplex)
        LOG(WARNING) << "Page " << index + 1 << " of document " << id
                     << " is too complex to be drawn whole; it shows what was drawn before the bound on its work";
}
}  // namespace

// The list returned carries a reference for the caller besides the one the cache keeps, so
// trimming cannot take it away during drawing. Null means that the document is closing, that the
// page gave no list, or that an edit cut the recording short; only the last sets cancelled.
fz_display_list* DocumentCore::DisplayListLocked(fz_context* ctx, int pageObject, int index, bool print,
                                                 uint64_t* version, bool draw, bool* cancelled) {
    if (fz_display_list* cached = CachedListLocked(ctx, pageObject, print, version))
        return cached;
    fz_display_list* list = nullptr;
    {
        CookieScope cookie(*this, draw);
        list = closed ? nullptr : Mu::BuildDisplayList(ctx, doc, index, pageObject, print, cookie.get());
        if (Mu::WasCancelled(cookie.get())) {
            // Cut short by an edit: neither kept nor shown.
            Mu::DropDisplayList(ctx, list);
            if (cancelled)
                *cancelled = true;
            return nullptr;
        }
        // A list cut off by the bound on work is still kept and shown, with this warning as the
        // only trace.
        WarnTooComplex(id, index, list && Mu::WasTooComplex(cookie.get()));
    }
    if (!list)
        return nullptr;
    const int slot = print ? 1 : 0;
    std::lock_guard<std::mutex> state(stateMutex);
    PageState& s = StateLocked(pageObject);
    // Tested before the list is stored, so a page enters listHolders once, with its first list,
    // however many it gets.
    if (!s.lists[0] && !s.lists[1])
        listHolders.push_back(pageObject);
    // An outdated list in the slot is replaced and the count stays; only a slot that was empty
    // adds to it.
    if (s.lists[slot])
        Mu::DropDisplayList(ctx, s.lists[slot]);
    else
        ++cachedLists;
    s.lists[slot] = Mu::KeepDisplayList(ctx, list);
    // Filed under the version read before the recording. If Changed raises the version meanwhile,
    // the list merely looks outdated and is made again; old content can never pass for the new
    // version.
    s.listVersion[slot] = *version;
    TrimListsLocked(ctx);
    return list;
}

// Pages holding a very large image are drawn smaller than asked, so the image that comes back may
// be smaller than the request. Small requests return at once without looking into the page, and
// the size of the largest image is remembered for each version.
QSize DocumentCore::DrawableSize(int pageObject, QSize size) {
    const ImageLimits& limits = env.imageLimits;
    const double pixels = double(size.width()) * size.height();
    if (pixels <= double(limits.pixelsDrawnWithLargeImages))
        return size;
    int64_t largest = -1;
    uint64_t version = 0;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        const PageState& page = StateLocked(pageObject);
        // Read before the page is measured. If an edit comes in between, the result is stored
        // under the old version and the page is measured again next time.
        version = page.version;
        if (page.largestImageVersion == version)
            largest = page.largestImage;
    }
    if (largest < 0) {
        fz_context* ctx = Mu::Context();
        {
            std::lock_guard<std::mutex> lock(docMutex);
            if (!doc)
                return size;
            largest = Mu::LargestImagePixels(ctx, doc, pageObject);
        }
        std::lock_guard<std::mutex> state(stateMutex);
        PageState& page = StateLocked(pageObject);
        page.largestImage = largest;
        page.largestImageVersion = version;
    }
    if (largest <= limits.wholeFramePixels)
        return size;
    // The root spreads the reduction over both sides: with a limit of 4 million pixels, a request
    // for 4000 x 4000 has 16 million, the scale is 0.5, and the page is drawn at 2000 x 2000.
    const double scale = std::sqrt(double(limits.pixelsDrawnWithLargeImages) / pixels);
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

// Draws on the calling thread from the shared document, in one of two ways: straight from the page
// under docMutex, or from a display list that is recorded under the lock and drawn after it is
// released. A null image means nothing to show, because the document closed, the page went, memory
// ran short or an edit interrupted; only the last sets interrupted.
QImage DocumentCore::Render(int pageObject, QSize size, ViewType type, uint64_t* versionOut,
                            std::shared_ptr<void>* reservation, bool* interrupted) {
    bool cancelled = false;
    if (size.isEmpty() || closed)
        return {};
    size = DrawableSize(pageObject, size);
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    QImage image;
    fz_display_list* list = nullptr;
    bool rgb = false;
    uint64_t version = 0;
    FormOverlay marks;
    // On a pool of one thread a page image is drawn straight from the page the first time, as
    // a thumbnail is: the list costs its recording and pays only for a page drawn again (at
    // another size, under the caret of a field) or read again. Threads that share the context
    // keep lists, which they draw outside the document lock.
    const bool once = type == ViewType::Page && env.pool->Size() == 1 && !DrawnStraight(pageObject);
    if (once) {
        // Four bytes a pixel, so 2000 x 3000 reserves 24,000,000. The caller has to hold the
        // reservation as long as the image it stands for.
        if (reservation &&
            !(*reservation = ReserveImageBytes(size_t(size.width()) * size_t(size.height()) * 4, closed)))
            return {};
        if ((image = WhitePageImage(size)).isNull())
            return {};
    }
    {
        std::lock_guard<std::mutex> lock(docMutex);
        const auto index = IndexOf(pageObject);
        if (!doc || !index)
            return {};
        // The test also fetches the list. A thumbnail or first drawing that finds one uses it in
        // the second half below; one that finds none is drawn here. Other types skip the fetch and
        // reach DisplayListLocked with list still null.
        if ((type == ViewType::Preview || once) && !(list = CachedListLocked(ctx, pageObject, false, &version))) {
            // A thumbnail is drawn once: straight from the page costs less than a list built
            // for it, and drawing so small holds the lock only briefly.
            CookieScope cookie(*this, true);
            if (image.isNull() && (image = WhitePageImage(size)).isNull())
                return {};
            const bool drawn = !closed && Mu::RenderPage(ctx, doc, *index, pageObject, false, image.width(),
                                                         image.height(), image.bits(), image.bytesPerLine(),
                                                         cookie.get());
            cancelled = Mu::WasCancelled(cookie.get());
            WarnTooComplex(id, *index, Mu::WasTooComplex(cookie.get()));
            // Recorded for a failed drawing too, but not for a cancelled one, which has shown
            // nothing yet and should go straight from the page again when repeated.
            if (once && !cancelled) {
                {
                    std::lock_guard<std::mutex> state(stateMutex);
                    StateLocked(pageObject).drawnStraight = version;
                }
                // Only a page image gets the notice; a thumbnail that fails stays white.
                if (!drawn)
                    NotDrawn(image);
            }
        } else if (!list) {
            list = DisplayListLocked(ctx, pageObject, *index, type == ViewType::Print, &version, true, &cancelled);
        }
        if (cancelled) {
            if (interrupted)
                *interrupted = true;
            return {};
        }
        // Asked now because it reads the document; the list itself is drawn below without the
        // lock.
        rgb = list && Mu::BlendsInRgb(ctx, doc, pageObject);
        // The marks are copied, so the form editor can move the caret while this image is drawn. A
        // print never shows caret or selection.
        std::lock_guard<std::mutex> state(stateMutex);
        if (type != ViewType::Print && overlay.pageObject == pageObject)
            marks = overlay;
    }
    // Skipped by what was drawn straight above. The rest comes here with a list to draw, or
    // without one when the page could not be recorded.
    if ((type != ViewType::Preview && !once) || list) {
        // Made only now, so workers waiting for the document hold no page image.
        if (!once && reservation &&
            !(*reservation = ReserveImageBytes(size_t(size.width()) * size_t(size.height()) * 4, closed))) {
            // Render owns a reference to the list, so each way out from here on has to drop it
            // first.
            Mu::DropDisplayList(ctx, list);
            return {};
        }
        if (image.isNull())
            image = WhitePageImage(size);
        if (list) {
            CookieScope cookie(*this, true);
            if (!closed && !image.isNull())
                Mu::RenderDisplayList(ctx, list, rgb, image.width(), image.height(), image.bits(),
                                      image.bytesPerLine(), cookie.get());
            // Dropped before the cookie is looked at, so the interrupted and the finished drawing
            // release the list alike.
            Mu::DropDisplayList(ctx, list);
            if (Mu::WasCancelled(cookie.get())) {
                if (interrupted)
                    *interrupted = true;
                return {};
            }
        } else if (type == ViewType::Page && !image.isNull()) {
            NotDrawn(image);
        }
        if (image.isNull())
            return {};
    }
    // The copied marks name a page only if the overlay belongs to this one. They are drawn on top
    // of the finished image and never become part of the cached list.
    if (marks.pageObject)
        DrawFormOverlay(image, marks);
    if (versionOut)
        *versionOut = version;
    return image;
}

// Has three answers: no value sends the caller to Render, a null image means that drawing should
// not be tried at all, and an image is the finished page. Unlike in Render, versionOut and
// reservation must be given.
std::optional<QImage> DocumentCore::RenderOnWorker(int pageObject, QSize size, ViewType type, uint64_t* versionOut,
                                                   std::shared_ptr<void>* reservation) {
    if (!workers || size.isEmpty() || closed)
        return std::nullopt;
    size = DrawableSize(pageObject, size);
    int index = 0;
    uint64_t version = 0;
    FormOverlay marks;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        const auto at = IndexOf(pageObject);
        if (!at)
            return std::nullopt;
        index = *at;
        version = StateLocked(pageObject).version;
        if (type != ViewType::Print && overlay.pageObject == pageObject)
            marks = overlay;
    }
    // Read after the version: an edit clears it before the version it makes, so an image of
    // the file never carries the version of a change.
    if (!matchesFile)
        return std::nullopt;
    // A worker first reads the whole file, which takes longer than a page: until one has, the
    // shared path draws and a worker opens beside it.
    if (workers->Open() == 0) {
        OpenWorkerInBackground();
        return std::nullopt;
    }
    // Thumbnails are drawn without a reservation; for the other types a refused one ends the
    // drawing instead of passing it on to Render.
    if (type != ViewType::Preview &&
        !(*reservation = ReserveImageBytes(size_t(size.width()) * size_t(size.height()) * 4, closed)))
        return QImage();
    QImage image = WhitePageImage(size);
    if (image.isNull())
        return QImage();
    if (!workers->Draw(index, pageObject, type == ViewType::Print, image.width(), image.height(), image.bits(),
                       image.bytesPerLine())) {
        // Given back before Render takes over, since Render makes its own and the page would
        // otherwise be counted twice.
        reservation->reset();
        return std::nullopt;
    }
    if (marks.pageObject)
        DrawFormOverlay(image, marks);
    *versionOut = version;
    return image;
}

// onWorker is set for a null image from the worker path too, since that answer is final.
// interrupted can only come from Render, the path that shares the document with edits.
QImage DocumentCore::RenderInPool(int pageObject, QSize size, ViewType type, uint64_t* version,
                                  std::shared_ptr<void>* reservation, bool* onWorker, bool* interrupted) {
    std::optional<QImage> image = RenderOnWorker(pageObject, size, type, version, reservation);
    *onWorker = image.has_value();
    return image ? *image : Render(pageObject, size, type, version, reservation, interrupted);
}

unsigned DocumentCore::OpenPageWorkers() const { return workers ? workers->Open() : 0; }

// The exchange lets one opening job exist at a time, however many draws ask meanwhile; the job
// clears the flag when it is done, so a later draw can ask for the next worker.
void DocumentCore::OpenWorkerInBackground() {
    if (!workers->CanOpen() || workerOpening.exchange(true))
        return;
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    env.pool->Submit([weak] {
        const auto core = weak.lock();
        if (!core)
            return;
        if (!core->closed)
            core->workers->Borrow();  // opens one and gives it back idle
        core->workerOpening = false;
    });
}

// Each page has a running serial for each image type, and the newest request wins. While serial 5
// is drawn at 800 x 1000, the same request again returns at once; one for 1600 x 2000 becomes
// serial 6, and the result of 5 is not reported.
void DocumentCore::RequestImage(int pageObject, QSize size, ViewType type) {
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        if (!IndexOf(pageObject))
            return;
        PageState& s = StateLocked(pageObject);
        const int t = static_cast<int>(type);
        // The same image asked for again while it is drawn (a view asks at every repaint until it
        // comes): that drawing goes on. Started again, it would come later, or never to a view
        // that repaints faster than the page draws.
        PageState::Drawing& drawing = s.drawing[t];
        // A cancelled drawing fails the serial test and one begun before an edit fails the version
        // test, so both are started anew even at the same size.
        if (drawing.open && drawing.serial == s.imageSerial[t] && drawing.size == size && drawing.version == s.version)
            return;
        serial = ++s.imageSerial[t];
        drawing = {true, serial, size, s.version};
    }
    SubmitDraw(pageObject, size, type, serial);
}

// A superseded drawing that ends late has an older serial, and must not close the record of the
// one that replaced it.
void DocumentCore::EndDrawingLocked(PageState& s, ViewType type, uint64_t serial) {
    PageState::Drawing& drawing = s.drawing[static_cast<int>(type)];
    if (drawing.serial == serial)
        drawing.open = false;
}

// The job checks its serial before it draws, and the report checks serial and version again on
// delivery, since a cancel or an edit can come in between. The value returned tells the lane
// whether the page was drawn by a worker, from the shared document, or not in a way worth timing.
void DocumentCore::SubmitDraw(int pageObject, QSize size, ViewType type, uint64_t serial) {
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    auto draw = [weak, pageObject, size, type, serial] {
        using Drawn = RenderLane::Drawn;
        auto core = weak.lock();
        if (!core || core->closed)
            return Drawn::Untimed;
        {
            std::lock_guard<std::mutex> state(core->stateMutex);
            if (core->StateLocked(pageObject).imageSerial[static_cast<int>(type)] != serial)
                return Drawn::Untimed;  // superseded or cancelled
        }
        uint64_t version = 0;
        std::shared_ptr<void> reservation;
        bool onWorker = false;
        bool interrupted = false;
        QImage image = core->RenderInPool(pageObject, size, type, &version, &reservation, &onWorker, &interrupted);
        if (interrupted && !core->closed) {
            // The serial stays the same and the drawing stays open, so a view that asks again
            // meanwhile still joins this one, while a newer request or a cancel still ends it.
            core->SubmitDraw(pageObject, size, type, serial);  // waits for the edit, then draws its result
        } else if (image.isNull()) {
            // Nothing will be reported, so the record is closed here; left open, it would make
            // RequestImage turn away the same request from then on.
            std::lock_guard<std::mutex> state(core->stateMutex);
            core->EndDrawingLocked(core->StateLocked(pageObject), type, serial);
        }
        if (image.isNull())
            return Drawn::Untimed;
        // A plain pointer is enough because the queue belongs to the document and Drain keeps it
        // alive. A shared pointer inside the document's own queue would hold it in memory.
        DocumentCore* d = core.get();
        // The reservation travels with the image, so its bytes stay counted until the report has
        // been delivered or thrown away.
        core->Post([d, pageObject, type, serial, version, image, reservation] {
            std::optional<int> index;
            {
                std::lock_guard<std::mutex> state(d->stateMutex);
                PageState& s = d->StateLocked(pageObject);
                d->EndDrawingLocked(s, type, serial);
                // The drawing is closed before this test, so that when the image is out of date
                // the next request for the page starts a new one.
                if (s.imageSerial[static_cast<int>(type)] != serial || s.version != version)
                    return;
                // The row is looked up only now, because pages may have been moved or deleted
                // while this one was drawn.
                index = d->IndexOf(pageObject);
                if (!index)
                    return;
            }
            const unsigned at = static_cast<unsigned>(*index);
            const auto receivers = d->informers;
            for (const auto& receiver : receivers)
                if (!d->closed && Registered(d->informers, receiver.first, receiver.second))
                    receiver.first->OnPageImageRendered(at, type, image);
        });
        return onWorker ? Drawn::Apart : Drawn::Shared;
    };
    // Thumbnails are background jobs of the pool: they wait for the pages in view. Pages and
    // prints go through the lane, whose width is judged on them.
    if (type == ViewType::Preview)
        env.pool->Submit([draw] { draw(); }, WorkerPool::Priority::Background);
    else
        lane->Submit(draw);
}

// maxSide limits the longer side in page units and never enlarges: 612 x 792 with a maxSide of 396
// becomes 306 x 396. bound then turns this into pixels on a pool thread, while done runs where
// reports are delivered. done gets a null image if bound returns an empty size or nothing was
// drawn, and no call at all if the page or document is gone.
void DocumentCore::RequestFittedImage(int pageObject, double maxSide, std::function<QSize(QSizeF)> bound,
                                      std::function<void(QImage)> done) {
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    env.pool->Submit(
        [weak, pageObject, maxSide, bound = std::move(bound), done = std::move(done)] {
            auto core = weak.lock();
            if (!core || core->closed)
                return;
            const auto info = core->ComputePageInfo(pageObject);
            if (!info)
                return;
            QSizeF size(info->width, info->height);
            const double larger = std::max(size.width(), size.height());
            if (larger > maxSide)
                size *= maxSide / larger;
            const QSize pixels = bound(size);
            QImage image = pixels.isEmpty() ? QImage() : core->Render(pageObject, pixels, ViewType::Page);
            core->Post([done, image] { done(image); });
        },
        WorkerPool::Priority::Background);
}

// Follows the pattern of RequestImage: the newest serial wins, and the row is looked up at
// delivery. The report carries only the row, as the size itself has been stored by ComputePageInfo
// and can be read with CachedPageInfo.
void DocumentCore::RequestPageInfo(int pageObject) {
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        if (!IndexOf(pageObject))
            return;
        serial = ++StateLocked(pageObject).infoSerial;
    }
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    env.pool->Submit([weak, pageObject, serial] {
        auto core = weak.lock();
        if (!core || core->closed || !core->ComputePageInfo(pageObject))
            return;
        DocumentCore* d = core.get();
        core->Post([d, pageObject, serial] {
            std::optional<int> index;
            {
                std::lock_guard<std::mutex> state(d->stateMutex);
                index = d->IndexOf(pageObject);
                if (d->StateLocked(pageObject).infoSerial != serial || !index)
                    return;
            }
            const auto receivers = d->informers;
            for (const auto& receiver : receivers)
                if (!d->closed && Registered(d->informers, receiver.first, receiver.second))
                    receiver.first->OnPageInfoUpdated(static_cast<unsigned>(*index));
        });
    });
}

// Raising the serial is all it takes: a waiting job turns back when it starts, and one already
// drawing runs to its end but its report is dropped. The state is searched for and not created,
// since a page without one has no request to cancel.
void DocumentCore::CancelImage(int pageObject, ViewType type) {
    std::lock_guard<std::mutex> state(stateMutex);
    auto it = states.find(pageObject);
    if (it != states.end())
        ++it->second.imageSerial[static_cast<int>(type)];
}

void DocumentCore::CancelPageInfo(int pageObject) {
    std::lock_guard<std::mutex> state(stateMutex);
    auto it = states.find(pageObject);
    if (it != states.end())
        ++it->second.infoSerial;
}

// ---- Edits --------------------------------------------------------------------------------

DocumentCore::Snapshot DocumentCore::TakeSnapshot(const std::set<int>& rotated) {
    // Takes docMutex itself, so callers must not hold it. Rotations are read only for the pages
    // the step names, and pages that are not in the list at this moment are left out.
    Snapshot snapshot;
    snapshot.pages = pageList.Rows();
    fz_context* ctx = Mu::Context();
    std::lock_guard<std::mutex> lock(docMutex);
    for (int object : rotated)
        if (IndexOf(object))
            snapshot.rotations[object] = GeometryLocked(ctx, object).rotation;
    return snapshot;
}

std::vector<DocumentCore::Report> DocumentCore::Compare(const Snapshot& before, const Snapshot& after,
                                                         const Step& step) const {
    // Reports go out as deletions, additions, the reordered span, rotations, contents and forms,
    // so the later ones use row numbers that hold once the earlier ones are applied.
    std::vector<Report> reports;
    // Only a change of the order is compared page by page, and only over the span of rows it
    // touched; otherwise the list says where a page is.
    const bool moved = before.pages && after.pages && before.pages != after.pages;
    std::unordered_map<int, int> beforeIndex, afterIndex;  // of the span's pages (or marks)
    if (moved) {
        const std::vector<int>& was = *before.pages;
        const std::vector<int>& now = *after.pages;
        // Each entry, a page or the mark of a row not looked up, is one row's: rows equal at
        // the ends are rows the change left where they were.
        const size_t shorter = std::min(was.size(), now.size());
        const size_t head = static_cast<size_t>(std::mismatch(was.data(), was.data() + shorter, now.data()).first - was.data());
        size_t tail = 0;
        // The bound keeps the tail from running into the head: going from rows 1 2 to row 1, head
        // is 1, shorter - head is 0 and no tail is counted.
        for (const int *a = was.data() + was.size(), *b = now.data() + now.size(); tail < shorter - head && *--a == *--b;)
            ++tail;
        const size_t wasEnd = was.size() - tail, nowEnd = now.size() - tail;
        std::vector<int> spanBefore, spanAfter;  // a row looked up since its mark was taken is its page
        for (size_t i = head; i < wasEnd; ++i) {
            spanBefore.push_back(pageList.Settled(was[i]));
            beforeIndex[spanBefore.back()] = static_cast<int>(i);
        }
        for (size_t i = head; i < nowEnd; ++i) {
            spanAfter.push_back(pageList.Settled(now[i]));
            afterIndex[spanAfter.back()] = static_cast<int>(i);
        }

        std::vector<unsigned> removed;
        // Counted down, so rows are listed from the highest to the lowest and a receiver that
        // removes them in turn does not shift those still to come.
        for (size_t k = spanBefore.size(); k-- > 0;)
            if (!afterIndex.count(spanBefore[k]))
                removed.push_back(static_cast<unsigned>(head + k));
        if (!removed.empty())
            reports.push_back([removed](IDocumentChangeInformer* r) { r->OnPagesDeleted(removed); });
        // Counted up, with rows as they are in the new order: each is right once the ones before
        // it have been inserted.
        for (size_t k = 0; k < spanAfter.size(); ++k)
            if (!beforeIndex.count(spanAfter[k]))
                reports.push_back([at = head + k](IDocumentChangeInformer* r) { r->OnPageAdded(static_cast<unsigned>(at)); });

        // Pages kept in both, compared in order: the span whose order changed.
        std::vector<int> keptBefore, keptAfter;
        for (int object : spanBefore)
            if (afterIndex.count(object))
                keptBefore.push_back(object);
        for (int object : spanAfter)
            if (beforeIndex.count(object))
                keptAfter.push_back(object);
        int low = -1, high = -1;
        // Both lists hold the pages common to the two spans, so they are equally long and can be
        // compared place by place.
        for (size_t k = 0; k < keptAfter.size(); ++k)
            if (keptAfter[k] != keptBefore[k]) {
                const int at = afterIndex.at(keptAfter[k]);
                low = low < 0 ? at : std::min(low, at);
                high = std::max(high, at);
            }
        if (low >= 0)
            reports.push_back([low, high](IDocumentChangeInformer* r) {
                r->OnPagesContentChanged(static_cast<unsigned>(low), static_cast<unsigned>(high + 1));
            });
    }
    // Outside the span a page is where the list has it now.
    auto rowAfter = [&](int object) -> std::optional<int> {
        // A page in the new span has its row there. One found only in the old span was taken out
        // by this change and has none.
        if (const auto it = afterIndex.find(object); it != afterIndex.end())
            return it->second;
        return beforeIndex.count(object) ? std::nullopt : IndexOf(object);
    };
    // A page found only in the new span was just added. Its addition is reported already, so it
    // gets no report of changed content.
    auto wasThere = [&](int object) {
        return beforeIndex.count(object) > 0 || (!afterIndex.count(object) && IndexOf(object).has_value());
    };

    for (const auto& [object, rotation] : after.rotations) {
        auto was = before.rotations.find(object);
        const auto row = rowAfter(object);
        if (was != before.rotations.end() && was->second != rotation && row) {
            const unsigned at = static_cast<unsigned>(*row);
            const Rotation now = static_cast<Rotation>(rotation);
            reports.push_back([at, now](IDocumentChangeInformer* r) { r->OnPageRotated(at, now); });
        }
    }
    for (int object : step.content) {
        const auto row = rowAfter(object);
        if (row && wasThere(object)) {
            const unsigned at = static_cast<unsigned>(*row);
            reports.push_back([at](IDocumentChangeInformer* r) { r->OnPageContentChanged(at); });
        }
    }
    if (step.form)
        reports.push_back([](IDocumentChangeInformer* r) { r->OnFormChanged(); });
    return reports;
}

// Pages whose look changed get a new version, so cached lists and answers in flight are dropped.
void DocumentCore::Changed(const Step& step) {
    // Versions go up and stored sizes go out under stateMutex, but the sizes are computed again
    // only after it is released: ComputePageInfo takes docMutex and then stateMutex, so calling it
    // from the loop above would lock the same mutex twice.
    std::set<int> touched = step.rotated;
    touched.insert(step.content.begin(), step.content.end());
    {
        std::lock_guard<std::mutex> state(stateMutex);
        for (int object : touched) {
            PageState& s = StateLocked(object);
            ++s.version;
            s.info.reset();
        }
    }
    for (int object : touched)
        if (IndexOf(object))
            ComputePageInfo(object);
}

// All changes that can be undone pass through here. The mutation runs under docMutex and counts as
// failed when it returns false; reorder turns the old order of pages into the new one without
// reading the tree. Reports are made after the lock is released, and delivery says whether they go
// out at once, through the queue or not at all.
bool DocumentCore::Edit(Step step, const std::function<bool(fz_context*, pdf_document*)>& mutate, Delivery delivery,
                        const Reorder& reorder) {
    if (RefusedWhileSaving("an edit"))
        return false;
    const EditGate gate(*this);
    // A form edit belongs to the editing of a field and must not end it. Other edits do, and
    // before the history and the snapshot are read, as ending can change both.
    if (!step.form)
        EndFormEditing();
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    const Snapshot before = TakeSnapshot(step.rotated);
    bool ok = false;
    int steps = 0;
    {
        fz_context* ctx = Mu::Context();
        Mu::LogScope scope(id);
        std::lock_guard<std::mutex> lock(docMutex);
        if (!doc)
            return false;
        matchesFile = false;  // before any page of the change can be read
        // One mutation may record several steps in MuPDF's journal. The difference in position
        // tells how many have to be undone together.
        const int start = Mu::JournalPosition(ctx, doc);
        ok = mutate(ctx, doc);
        steps = Mu::JournalPosition(ctx, doc) - start;
        // A failed edit leaves nothing behind, not even half of it.
        for (; !ok && steps > 0; --steps)
            Mu::Undo(ctx, doc);
        if (ok && reorder)
            pageList.Replace(std::make_shared<const std::vector<int>>(reorder(*before.pages)));
    }
    if (!ok) {
        LOG(WARNING) << "An edit of document " << id << " failed";
        return false;
    }
    if (reorder) {
        // Both orders are kept with the step, so undo and redo can put the list back without
        // reading the page tree.
        step.before = before.pages;
        step.after = pageList.Rows();
    }
    step.repairs = pageList.Repairs();
    // A mutation that recorded nothing makes no undo step, but its pages still get new versions
    // and its reports still go out.
    if (steps > 0) {
        step.journalSteps = steps;
        step.serial = ++lastSerial;
        // Steps that had been undone can no longer be redone: with five steps and position 3, the
        // last two go and the new one becomes the fourth.
        history.resize(position);
        history.push_back(step);
        ++position;
    }
    Changed(step);
    auto reports = Compare(before, TakeSnapshot(step.rotated), step);
    if (delivery == Delivery::Now)
        DeliverNow(reports);
    else if (delivery == Delivery::Posted)
        PostReports(std::move(reports));
    AfterHistoryChange(couldUndo, couldRedo);
    return true;
}

void DocumentCore::RotatePage(int index, int quarterTurns) {
    const auto object = PageObject(index);
    if (!object || quarterTurns < 0 || quarterTurns > 3) {
        LOG(WARNING) << "RotatePage: page " << index << " or rotation " << quarterTurns << " out of range";
        return;
    }
    if (quarterTurns == 0)
        return;
    Step step;
    step.rotated = {*object};
    Edit(step, [this, object = *object, quarterTurns](fz_context* ctx, pdf_document* d) {
        // Read inside the mutation because it needs docMutex, which Edit holds here. The turns add
        // up within a circle: rotation 3 plus 2 quarter turns is 5, which gives 1.
        const int now = GeometryLocked(ctx, object).rotation;
        return Mu::RotatePage(ctx, d, object, (now + quarterTurns) % 4);
    });
}

bool DocumentCore::DeletePages(const std::vector<int>& requested) {
    const int count = PageCount();
    // Sorted from the highest down and free of duplicates, so deleting one page leaves the rows of
    // those still to be deleted unchanged.
    std::set<int, std::greater<int>> valid;
    for (int index : requested) {
        if (index >= 0 && index < count)
            valid.insert(index);
        else
            LOG(WARNING) << "DeletePages: page " << index << " out of range; skipped";
    }
    if (valid.empty())
        return false;
    const std::vector<int> descending(valid.begin(), valid.end());
    if (!RowsStayed("DeletePages", descending))
        return false;
    return Edit(
        Step{}, [&descending](fz_context* ctx, pdf_document* d) { return Mu::DeletePages(ctx, d, descending); },
        Delivery::Now, [&descending](const std::vector<int>& order) {
            // The rows between the deleted ones, a run at a time.
            std::vector<int> kept;
            kept.reserve(order.size());
            size_t from = 0;
            // Walks the descending rows backwards, thus upwards. Deleting rows 1 and 3 of five
            // copies row 0, then row 2, and the line after the loop adds row 4.
            for (auto gone = descending.rbegin(); gone != descending.rend(); ++gone) {
                kept.insert(kept.end(), order.begin() + static_cast<std::ptrdiff_t>(from), order.begin() + *gone);
                from = static_cast<size_t>(*gone) + 1;
            }
            kept.insert(kept.end(), order.begin() + static_cast<std::ptrdiff_t>(from), order.end());
            return kept;
        });
}

void DocumentCore::InsertBlankPage(int index, double width, double height) {
    const int count = PageCount();
    // An index equal to the count is allowed and appends the page.
    if (index < 0 || index > count) {
        LOG(WARNING) << "InsertBlankPage: position " << index << " out of range";
        return;
    }
    // MuPDF inserts before the page at the place, or after the last one.
    if (count > 0 && !RowsStayed("InsertBlankPage", {std::min(index, count - 1)}))
        return;
    // Sides that are not finite get the fallback, as a NaN would pass through std::clamp
    // unchanged. Others are held within 1 to 14400, so -5 becomes 1.
    auto clamp = [](double side, double fallback) { return std::isfinite(side) ? std::clamp(side, 1.0, 14400.0) : fallback; };
    const double w = clamp(width, 612);
    const double h = clamp(height, 792);
    int added = 0;
    // The mutation fills added with the new page's object, and the reorder reads it; this works
    // because Edit calls reorder after mutate, and only if that succeeded.
    Edit(
        Step{},
        [index, w, h, &added](fz_context* ctx, pdf_document* d) { return Mu::InsertBlankPage(ctx, d, index, w, h, &added); },
        Delivery::Posted, [index, &added](std::vector<int> order) {
            order.insert(order.begin() + index, added);
            return order;
        });
}

// The destination is a row of the order before the move. Bad arguments throw here instead of being
// logged, and nothing has been changed by then.
void DocumentCore::MovePages(const std::vector<unsigned>& moved, int destination) {
    if (!PagesStayed("MovePages"))
        return;
    const PageList::Order pages = pageList.Pages();
    const std::vector<int>& order = *pages;
    const size_t count = order.size();
    if (destination < 0 || static_cast<size_t>(destination) > count)
        throw std::invalid_argument("MovePages: destination out of range");
    for (size_t i = 0; i < moved.size(); ++i)
        if (moved[i] >= count || (i > 0 && moved[i] <= moved[i - 1]))
            throw std::invalid_argument("MovePages: indexes must be ascending, unique and in range");
    if (moved.empty())
        return;

    std::vector<bool> isMoved(count, false);
    for (unsigned index : moved)
        isMoved[index] = true;
    // The pages go before the first page at or after destination that stays.
    size_t anchor = static_cast<size_t>(destination);
    // With pages a b c d e, moving rows 0 and 2 to destination 2 steps past c, which is moved
    // itself, to d. The result is b a c d e.
    while (anchor < count && isMoved[anchor])
        ++anchor;
    std::vector<int> result;
    // Runs one past the last row, so an anchor at the very end still puts the moved pages after
    // everything else.
    for (size_t i = 0; i <= count; ++i) {
        if (i == anchor)
            for (unsigned index : moved)
                result.push_back(order[index]);
        if (i < count && !isMoved[i])
            result.push_back(order[i]);
    }
    // A move that changes nothing leaves no undo step.
    if (result == order)
        return;
    Edit(
        Step{}, [&result](fz_context* ctx, pdf_document* d) { return Mu::ReorderPages(ctx, d, result); },
        Delivery::Posted, [&result](const std::vector<int>&) { return result; });
}

bool DocumentCore::ImportPages(const std::shared_ptr<DocumentCore>& source, const std::shared_ptr<DocumentCore>& target,
                               const std::vector<int>& sourceIndexes, int position, const std::string* mergeTitle) {
    // Both trees are read whole before either result is judged, so a rebuild in one does not keep
    // the other from being read.
    const bool sourceStayed = source->PagesStayed("ImportPages");
    if (!target->PagesStayed("ImportPages") || !sourceStayed)
        return false;
    DocumentCore* t = target.get();
    std::vector<int> added;
    return t->Edit(
        Step{},
        [&](fz_context* ctx, pdf_document* d) {
            // Edit already holds the target's docMutex, and a document importing from itself would
            // lock it a second time below.
            if (source == target)
                return Mu::ImportPages(ctx, d, d, sourceIndexes, position, &added, mergeTitle);
            std::lock_guard<std::mutex> lock(source->docMutex);
            return source->doc && Mu::ImportPages(ctx, d, source->doc, sourceIndexes, position, &added, mergeTitle);
        },
        Delivery::None,  // the pages model inserts the rows itself
        [&](std::vector<int> order) {
            // The place is held within the list: -1 inserts at the front, and 10 in a list of four
            // rows appends.
            const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), order.size());
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
            return order;
        });
}

// ---- Saving -------------------------------------------------------------------------------

namespace {
// Fits a ByteSink to the plain callback MuPDF's writing takes: state points to the sink, which
// lives on the caller's stack for the length of the write.
bool SinkWrite(void* state, const void* data, size_t size) { return (*static_cast<const ByteSink*>(state))(data, size); }
}  // namespace

// Only a plain Save goes to the document's own path; the other kinds use the given target. An
// empty result means there is nowhere to write, and callers must stop.
ioPath DocumentCore::SaveTarget(SaveKind kind, const ioPath& target) const {
    const ioPath destination = kind == SaveKind::Save ? path : target;
    if (destination.empty())
        LOG(WARNING) << "Document " << id << " has no file to save to";
    return destination;
}

// Runs on the caller's thread for Save and on the save thread for SaveInBackground, so the
// destination is passed in and path is not read here. docMutex is held for the whole write, and
// other work on the shared document waits that long.
bool DocumentCore::WriteTo(SaveKind kind, const ioPath& destination, std::string* problem) {
    const EditGate gate(*this);  // a page being drawn need not finish first
    const auto encryption = kind == SaveKind::DecryptedCopy ? Mu::Encryption::Remove : Mu::Encryption::Keep;
    const auto mode = kind == SaveKind::DecryptedCopy ? FileMode::OwnerOnly : FileMode::KeepOrUmask;
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    if (!doc) {
        *problem = "the document is closed";
        return false;
    }
    const bool ok = WriteFileAtomically(destination, mode, [&](const ByteSink& sink) {
        return Mu::Write(ctx, doc, encryption, SinkWrite, const_cast<ByteSink*>(&sink));
    }, problem);
    if (!ok && problem->empty())
        *problem = "the document could not be written";
    return ok;
}

// Only SaveAs moves the document to a new path, and only Save and SaveAs renew the identity of the
// file there; copies and failed writes change neither. For a background save this runs with the
// answer on the poster's thread, not on the thread that wrote.
void DocumentCore::Saved(SaveKind kind, const ioPath& target, bool ok) {
    if (ok && kind == SaveKind::SaveAs)
        path = target;
    if (ok && (kind == SaveKind::Save || kind == SaveKind::SaveAs))
        fileAtPath = FileIdentity::Of(path.utf8string(), true);
}

bool DocumentCore::Save(SaveKind kind, const ioPath& target) {
    if (RefusedWhileSaving("Save"))
        return false;
    // A copy leaves the document as it is; saving the document itself ends the editing.
    if (kind == SaveKind::Save || kind == SaveKind::SaveAs)
        EndFormEditing();
    const ioPath destination = SaveTarget(kind, target);
    std::string problem;
    const bool ok = !destination.empty() && WriteTo(kind, destination, &problem);
    Saved(kind, target, ok);
    return ok;
}

// False means that no save was started and saved will not be called. After true, saved gets the
// outcome on the poster's thread, even if the document is gone by then.
bool DocumentCore::SaveInBackground(SaveKind kind, const ioPath& target, SavedCallback saved) {
    if (RefusedWhileSaving("SaveInBackground"))
        return false;
    if (kind == SaveKind::Save || kind == SaveKind::SaveAs)
        EndFormEditing();
    const ioPath destination = SaveTarget(kind, target);
    if (destination.empty() || closed)
        return false;
    if (saveThread.joinable())
        saveThread.join();  // it has ended: its answer came
    // Set before the thread starts and cleared only with the answer, so edits, undo, redo and
    // other saves are refused until the result has been taken in, not just until the file is
    // written.
    saving = true;
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    saveThread = std::thread([this, weak, kind, destination, target, saved = std::move(saved)]() mutable {
        std::string problem;
        const bool ok = WriteTo(kind, destination, &problem);
        // Close joins this thread, so the document outlives the write; its answer may not.
        QMetaObject::invokeMethod(env.poster, [weak, kind, target, ok, problem, saved = std::move(saved)] {
            if (auto core = weak.lock()) {
                core->saving = false;
                core->Saved(kind, target, ok);
            }
            saved(ok, problem);
        }, Qt::QueuedConnection);
    });
    return true;
}

bool DocumentCore::RefusedWhileSaving(const char* call) const {
    if (saving)
        LOG(WARNING) << "Document " << id << " is being saved: " << call << " is refused";
    return saving;
}

bool DocumentCore::SavePages(const std::vector<unsigned>& requested, const ioPath& target) {
    if (!PagesStayed("SavePages"))
        return false;
    const int count = PageCount();
    std::vector<int> selection;
    for (unsigned index : requested) {
        // One row out of range refuses the whole request, whereas DeletePages skips such rows and
        // goes on.
        if (index >= static_cast<unsigned>(count)) {
            LOG(WARNING) << "SavePages: page " << index << " out of range";
            return false;
        }
        selection.push_back(static_cast<int>(index));
    }
    if (selection.empty())
        return false;
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    if (!doc)
        return false;
    // The pages are rearranged in memory for the writing and put back; a failure may leave them
    // rearranged.
    const bool ok = WriteFileAtomically(target, FileMode::KeepOrUmask, [&](const ByteSink& sink) {
        return Mu::WritePages(ctx, doc, selection, SinkWrite, const_cast<ByteSink*>(&sink));
    });
    if (!ok) {
        // The pages may be left rearranged: the tree is read again.
        matchesFile = false;
        Mu::DocumentTree tree = TreeLocked(ctx);
        AfterTreeRead(pageList.Reread(tree));
    }
    return ok;
}

// ---- Undo history -------------------------------------------------------------------------

bool DocumentCore::CanUndo() const { return !closed && !IsBlocked() && position > floor; }
// position counts the steps in force: history[position - 1] is the next to undo and
// history[position] the next to redo. floor is the lowest position an undo may reach. While a
// block is open, neither is offered.
bool DocumentCore::CanRedo() const { return !closed && !IsBlocked() && position < history.size(); }

// Takes the answers from before the change and posts only where they differ now, so observers hear
// of a change in availability and not of each step.
void DocumentCore::AfterHistoryChange(bool couldUndo, bool couldRedo) {
    if (couldUndo != CanUndo())
        PostToObservers(&IUndoRedoObserver::OnUndoAvailabilityChanged);
    if (couldRedo != CanRedo())
        PostToObservers(&IUndoRedoObserver::OnRedoAvailabilityChanged);
}

// Plays the journal steps of one history entry back or forth, then puts the page list right and
// reports the differences. position must still be the one before the move, because the check below
// depends on it; callers adjust it after success.
bool DocumentCore::Travel(const Step& combined, bool undo) {
    const EditGate gate(*this);
    const Snapshot before = TakeSnapshot(combined.rotated);
    bool ok = true;
    {
        fz_context* ctx = Mu::Context();
        Mu::LogScope scope(id);
        std::lock_guard<std::mutex> lock(docMutex);
        // MuPDF's journal has to stand where the steps in force add up to: entries of 1, 3 and 2
        // journal steps with position 3 expect 6. If it stands elsewhere, the two histories have
        // parted and nothing is undone.
        size_t expected = 0;
        for (size_t i = 0; i < position; ++i)
            expected += static_cast<size_t>(history[i].journalSteps);
        ok = doc && Mu::JournalPosition(ctx, doc) == static_cast<int>(expected);
        for (int i = 0; ok && i < combined.journalSteps; ++i)
            ok = undo ? Mu::Undo(ctx, doc) : Mu::Redo(ctx, doc);
        // The step's order is known, unless the journal failed, or a rebuild of the tree made
        // after the step became part of it in MuPDF's journal: the tree is read again then.
        // So is it when the list was read whole since, and the step names rows by marks of
        // rows never looked up.
        if (!ok || pageList.Repairs() > combined.repairs ||
            !pageList.Replace(undo ? combined.before : combined.after)) {
            Mu::DocumentTree tree = TreeLocked(ctx);
            AfterTreeRead(pageList.Reread(tree));
        }
    }
    // Versions go up on an undo as well and never back, so a list or image made before the undone
    // edit cannot be taken for a present one.
    Changed(combined);
    PostReports(Compare(before, TakeSnapshot(combined.rotated), combined));
    if (!ok) {
        // MuPDF drops its journal on a repair; ours follows.
        LOG(WARNING) << "The undo history of document " << id << " was lost";
        // Open blocks are forgotten too, so their later EndBlock finds none and returns.
        // baseSerial takes a new number that none of the dropped steps had.
        history.clear();
        position = floor = 0;
        blockStarts.clear();
        baseSerial = ++lastSerial;
    }
    return ok;
}

void DocumentCore::Undo() {
    if (RefusedWhileSaving("Undo"))
        return;
    // Comes before the history is read, since the end of field editing can change which step is
    // the last.
    EndFormEditing();
    if (IsBlocked()) {
        LOG(WARNING) << "Undo inside an open block is ignored";
        return;
    }
    if (!CanUndo())
        return;
    const bool couldRedo = CanRedo();
    // On failure Travel has already reset position to 0, so it is lowered only on success.
    if (Travel(history[position - 1], true))
        --position;
    AfterHistoryChange(true, couldRedo);
}

void DocumentCore::Redo() {
    if (RefusedWhileSaving("Redo"))
        return;
    EndFormEditing();
    if (IsBlocked()) {
        LOG(WARNING) << "Redo inside an open block is ignored";
        return;
    }
    if (!CanRedo())
        return;
    const bool couldUndo = CanUndo();
    if (Travel(history[position], false))
        ++position;
    AfterHistoryChange(couldUndo, true);
}

// Remembers where the block starts; blocks may be nested. Availability is compared around the push
// because an open block makes both undo and redo unavailable.
void DocumentCore::BeginBlock() {
    EndFormEditing();
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    blockStarts.push_back(position);
    AfterHistoryChange(couldUndo, couldRedo);
    PostToObservers(&IUndoRedoObserver::OnBlockBegun);
}

void DocumentCore::EndBlock(bool keep) {
    if (blockStarts.empty())
        return;
    // Field editing ends while the block is still open, so its changes fall within the block's
    // single step.
    EndFormEditing();
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    const size_t start = blockStarts.back();
    blockStarts.pop_back();
    CollapseHistory(start, keep);
    AfterHistoryChange(couldUndo, couldRedo);
    PostToObservers(&IUndoRedoObserver::OnBlockEnded);
}

// The changes since start become one step; an inner block's step is merged again when the
// outer block ends.
void DocumentCore::CollapseHistory(size_t start, bool keep) {
    // Nothing was changed since start, so there is no step to make, and a redo still possible is
    // kept.
    if (position <= start)
        return;
    Step merged;
    merged.serial = ++lastSerial;
    merged.repairs = history[start].repairs;
    for (size_t i = start; i < position; ++i) {
        const Step& s = history[i];
        merged.journalSteps += s.journalSteps;
        merged.rotated.insert(s.rotated.begin(), s.rotated.end());
        merged.content.insert(s.content.begin(), s.content.end());
        merged.form = merged.form || s.form;
        // The merged step goes from the first known order to the last one, so undoing it restores
        // the list as it was before the block. Steps that did not move pages carry no order and
        // are passed over.
        if (s.before && !merged.before)
            merged.before = s.before;
        if (s.after)
            merged.after = s.after;
        // The lowest count makes Travel see a rebuild that happened during the block and read the
        // tree again instead of trusting the stored order.
        merged.repairs = std::min(merged.repairs, s.repairs);
    }
    history.resize(start);
    history.push_back(merged);
    // Steps with 1, 2 and 1 journal steps after start 2 become one step with 4, and position goes
    // from 5 to 3. The journal sum up to position is unchanged, as Travel requires for the
    // rollback below.
    position = start + 1;
    // To discard, the merged step is undone and then removed. If Travel fails it has already
    // cleared the history, and there is no last entry left to pop.
    if (!keep && Travel(merged, true)) {
        history.pop_back();
        position = start;
    }
    floor = std::min(floor, position);
}

// Makes the changes so far final: floor rises to the present position and the steps that could be
// redone are dropped. The earlier steps stay in history, because Travel adds up their journal
// steps to find its place.
void DocumentCore::FinishMerge() {
    EndFormEditing();
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    history.resize(position);
    floor = position;
    AfterHistoryChange(couldUndo, couldRedo);
}

// ---- Form fields --------------------------------------------------------------------------

uint64_t DocumentCore::PageVersion(int pageObject) {
    std::lock_guard<std::mutex> state(stateMutex);
    return StateLocked(pageObject).version;
}

// read runs with docMutex held, so it must not call methods that take that lock. False comes back
// both when the page or document is gone and when read itself says so.
bool DocumentCore::WithPage(int pageObject, const std::function<bool(fz_context*, pdf_document*, int)>& read) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    const auto index = IndexOf(pageObject);
    return doc && index && read(ctx, doc, *index);
}

// The form flag keeps Edit from ending the very field editing this change belongs to, and adds the
// form report. The pages given get new versions and a report of changed content.
bool DocumentCore::FormEdit(const std::vector<int>& pageObjects,
                            const std::function<bool(fz_context*, pdf_document*)>& mutate) {
    Step step;
    step.form = true;
    step.content.insert(pageObjects.begin(), pageObjects.end());
    return Edit(step, mutate);
}

// Works like the end of a block for the edits since the history position start, merging or undoing
// them as one, but without block callbacks to observers.
void DocumentCore::EndFormSession(size_t start, bool keep) {
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    CollapseHistory(start, keep);
    AfterHistoryChange(couldUndo, couldRedo);
}

// Does nothing when no field has the focus. Callers run it before they read the position or ask
// CanUndo and CanRedo.
void DocumentCore::EndFormEditing() {
    if (forms->HasFocus())
        forms->End(true);
}

// The page's version is left alone: its cached list stays good, and the next drawing only puts the
// new marks on top.
void DocumentCore::SetFormOverlay(FormOverlay marks) {
    std::lock_guard<std::mutex> state(stateMutex);
    overlay = std::move(marks);
}

}  // namespace Zarvel::PDF::Core
