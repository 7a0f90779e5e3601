#pragma once

#include "MuContent.h"
#include "FormEditor.h"
#include "MuPdf.h"
#include "PageList.h"
#include "SourceFile.h"

#include <Pagiron/IDocumentChangeInformer.h>
#include <Pagiron/ImageLimits.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoObserver.h>

#include <Foundation/ioPath.h>

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Zarvel::PDF::Core {

class PageText;
class PageWorkers;
class RenderLane;
class WorkerPool;

// Closed documents whose MuPDF memory is still being freed in the background.
int DocumentsBeingFreed();

// One open document: its MuPDF document behind a mutex, the bookkeeping of its pages (known by
// object number, so views and answers follow their page), its undo history and its queue of
// reports for the GUI thread.
class DocumentCore : public std::enable_shared_from_this<DocumentCore> {
public:
    struct Environment {
        QThread* guiThread = nullptr;
        QPointer<QObject> poster;  // lives on the GUI thread; posted calls run through it
        WorkerPool* pool = nullptr;
        std::shared_ptr<IFontProviderFactory> fonts;  // null when text cannot be written
        ImageLimits imageLimits;
    };

    // `source`, null for a document without a file, holds the bytes the document was read from.
    DocumentCore(long long id, pdf_document* doc, bool owner, ioPath path, std::shared_ptr<const SourceFile> source,
                 Environment environment);
    ~DocumentCore();
    DocumentCore(const DocumentCore&) = delete;
    DocumentCore& operator=(const DocumentCore&) = delete;

    long long Id() const { return id; }
    bool IsOpen() const { return !closed; }
    // Logs at ERROR when called from another thread than the GUI thread.
    bool OnGuiThread(const char* call) const;
    // With inBackground, MuPDF's document and the pages' lists are freed by a pool job: a long
    // document takes a while, and the caller need not wait.
    void Close(bool inBackground = false);

    // Reports.
    void AddInformer(IDocumentChangeInformer* informer);
    void RemoveInformer(IDocumentChangeInformer* informer);
    void AddObserver(IUndoRedoObserver* observer);
    void RemoveObserver(IUndoRedoObserver* observer);

    // Document queries.
    int PageCount() const;
    // Resolves the page in the tree when it is first asked for.
    std::optional<int> PageObject(int index);
    // The page's object, 0 while it is not resolved, -1 out of range.
    int KnownPage(int index) const;
    // The row's entry in the page list: its page, or the mark it holds while not looked up.
    int RowEntry(int index) const { return pageList.Entry(index); }
    // The object of the page a view of row `index` was taken for, when the row held `entry`:
    // a row not looked up then is followed by its mark through the edits since; without one,
    // the row in the document as it was opened. With resolve false, a page not resolved yet
    // stays so and answers 0.
    std::optional<int> OpenedPageObject(int index, int entry, bool resolve);
    std::optional<int> IndexOf(int pageObject) const;
    std::map<std::string, std::string> Metadata();
    Mu::Permissions Permissions();
    bool OwnerAccess() const { return owner; }
    // Reads every page of the tree not asked for yet; before work on the whole list of pages.
    // False when the tree did not hold what its counts said: it was rebuilt and the rows of
    // the page list moved (reported to the informers).
    bool ReadAllPages();
    ioPath FilePath() const { return path; }
    // The file at FilePath as read or last saved; GUI thread.
    const FileIdentity& FileAtPath() const { return fileAtPath; }
    // A rewrite in place of the file at FilePath cannot reach the document's bytes: they are a
    // private copy, or that file is no longer the one they are read from (a save replaced it).
    bool KeepsItsBytes() const { return !source || source->IsPrivateCopy() || !source->Identity().IsSameFile(fileAtPath); }

    // Pages.
    std::optional<IPageView::PageInfo> CachedPageInfo(int pageObject) const;
    std::optional<IPageView::PageInfo> ComputePageInfo(int pageObject);
    // Renders on the calling thread; null when the page is gone; version is the page's
    // version the image shows. With reservation set (workers only), the image's memory is
    // reserved from the budget of undelivered images first and the reservation is kept there.
    // `interrupted`, when given, tells a draw that an edit cancelled (answering null): it is to
    // be asked for again.
    QImage Render(int pageObject, QSize size, ViewType type, uint64_t* version = nullptr,
                  std::shared_ptr<void>* reservation = nullptr, bool* interrupted = nullptr);
    // Render for a pool job: on a page worker of the document's own while the document is its
    // file (`onWorker` then turns true), else as Render.
    QImage RenderInPool(int pageObject, QSize size, ViewType type, uint64_t* version,
                        std::shared_ptr<void>* reservation, bool* onWorker, bool* interrupted);
    // Page workers open now (tests).
    unsigned OpenPageWorkers() const;
    void RequestImage(int pageObject, QSize size, ViewType type);
    void RequestPageInfo(int pageObject);
    // Measures and draws the page as a background job of the pool; done runs on the GUI thread.
    void RequestFittedImage(int pageObject, double maxSide, std::function<QSize(QSizeF)> bound,
                            std::function<void(QImage)> done);
    void CancelImage(int pageObject, ViewType type);
    void CancelPageInfo(int pageObject);

    // Edits.
    void RotatePage(int index, int quarterTurns);
    bool DeletePages(const std::vector<int>& indexes);
    void InsertBlankPage(int index, double width, double height);
    void MovePages(const std::vector<unsigned>& indexes, int destination);
    void FinishMerge();
    // Runs an edit that needs both documents' locks; called by the registry. With mergeTitle,
    // a merge's import (Mu::ImportPages).
    static bool ImportPages(const std::shared_ptr<DocumentCore>& source, const std::shared_ptr<DocumentCore>& target,
                            const std::vector<int>& sourceIndexes, int position,
                            const std::string* mergeTitle = nullptr);

    // Page content (DocumentContent.cpp). Points are in PDF user space.
    // The page's text, extracted outside the document lock; never null. Without `keep`, a text
    // extracted here is not cached (nor does a cached one count as used): a search reads every page.
    std::shared_ptr<const PageText> Text(int pageObject, bool keep = true);
    std::vector<Mu::GlyphAlpha> TranslucentGlyphs(int pageObject);
    long long StartSearch(int firstPage, const std::wstring& query);
    void StopSearch(long long searchId);
    bool IsInsideLink(int pageObject, double x, double y);
    LinkInfo Link(int pageObject, double x, double y);
    std::optional<Mu::Highlight> FindHighlight(int pageObject, double x, double y);
    void RemoveHighlight(int pageObject, double x, double y);
    bool AddHighlight(int index, const std::vector<Box>& quads, const Color& color);
    // The topmost image drawn over the point.
    std::optional<Mu::PlacedImage> ImageAt(int pageObject, double x, double y);
    bool DecodeImage(int pageObject, int serial, int* width, int* height, std::vector<uint8_t>* bgra);
    void RemoveImage(int index, double x, double y);
    bool AddImage(int index, int width, int height, const std::vector<uint8_t>& bgra, bool hasAlpha,
                  const TransformMatrix& matrix);
    bool CanWriteText() const { return env.fonts != nullptr; }
    // The glyphs drawn at those origins and their fonts (Mu::ReadDrawnGlyphs).
    bool ReadDrawnGlyphs(int pageObject, const std::vector<Mu::GlyphKey>& near, std::vector<Mu::DrawnGlyph>* out,
                         std::map<int, Mu::RunFont>* fonts);
    bool AddText(int index, const std::vector<Mu::FontFace>& fonts, const std::vector<Mu::TextGlyph>& glyphs);
    // False, with nothing removed, when a glyph is not on the page.
    bool RemoveGlyphs(int index, const std::vector<Mu::GlyphKey>& glyphs);

    // Saving.
    enum class SaveKind { Save, SaveAs, SaveCopy, DecryptedCopy };
    bool Save(SaveKind kind, const ioPath& target);
    // Writes on a thread of its own and answers on the GUI thread, with the reason of a failure
    // in words; meanwhile edits, undo and redo are refused. False, without an answer, when no
    // write starts (another one is running, the document has no file).
    using SavedCallback = std::function<void(bool saved, const std::string& problem)>;
    bool SaveInBackground(SaveKind kind, const ioPath& target, SavedCallback saved);
    bool IsSaving() const { return saving; }
    bool SavePages(const std::vector<unsigned>& indexes, const ioPath& target);

    // Undo history.
    bool CanUndo() const;
    bool CanRedo() const;
    bool IsBlocked() const { return !blockStarts.empty(); }
    void Undo();
    void Redo();
    void BeginBlock();
    void EndBlock(bool keep);
    // Names the place in the history: equal marks, equal documents.
    uint64_t HistoryMark() const { return position > 0 ? history[position - 1].serial : baseSerial; }

    // Form fields; the editor calls back into the members below.
    FormEditor& Forms() { return *forms; }
    uint64_t PageVersion(int pageObject);
    size_t HistoryPosition() const { return position; }
    // Runs read under the document lock with the page's current index; false when the page
    // or the document is gone.
    bool WithPage(int pageObject, const std::function<bool(fz_context*, pdf_document*, int)>& read);
    // One change of a field's value as an undo step, with reports for the pages that show it.
    bool FormEdit(const std::vector<int>& pageObjects, const std::function<bool(fz_context*, pdf_document*)>& mutate);
    // Makes the steps since start one step; keep = false takes them back.
    void EndFormSession(size_t start, bool keep);
    void SetFormOverlay(FormOverlay overlay);

private:
    struct PageState {
        uint64_t version = 0;
        std::optional<IPageView::PageInfo> info;
        fz_display_list* lists[2] = {nullptr, nullptr};  // view, print
        uint64_t listVersion[2] = {0, 0};
        uint64_t lastUse = 0;
        uint64_t imageSerial[3] = {0, 0, 0};
        // The image being drawn for each type, until it is handed over or the drawing gives up.
        struct Drawing {
            bool open = false;
            uint64_t serial = 0;
            QSize size;
            uint64_t version = 0;
        } drawing[3];
        uint64_t infoSerial = 0;
        std::shared_ptr<const PageText> text;
        uint64_t textVersion = 0;
        std::shared_ptr<const std::vector<Mu::LinkArea>> links;
        uint64_t linksVersion = 0;
        int64_t largestImage = -1;  // pixels; -1 until read for the version below
        uint64_t largestImageVersion = 0;
        std::optional<uint64_t> drawnStraight;  // the version of a page image drawn without a list
    };

    struct Search;

    // What one undo step changed.
    struct Step {
        int journalSteps = 0;
        uint64_t serial = 0;    // unique within the document
        std::set<int> rotated;  // page objects
        std::set<int> content;
        bool form = false;
        // The page order before and after a step that moved pages; null for one that did not.
        PageList::Order before, after;
        unsigned repairs = 0;  // tree rebuilds before the step (PageList::Repairs)
    };

    struct Snapshot {
        PageList::Order pages;  // the rows (PageList::Rows)
        std::map<int, int> rotations;  // of the rotated pages
    };

    using Report = std::function<void(IDocumentChangeInformer*)>;

    // Run under the document lock.
    Mu::DocumentTree TreeLocked(fz_context* ctx) { return Mu::DocumentTree(ctx, doc, checkedNodes); }
    // What a read of the page tree did: a rebuilt tree is no longer the file's, and moved rows
    // are reported. True when rows moved.
    bool AfterTreeRead(const PageList::Resolved& done);
    // The page found by the counts, each node on the way checked to add up; the tree is read
    // whole (and repaired) when one does not.
    std::optional<int> ResolvePageLocked(fz_context* ctx, int index);
    // ReadAllPages before work on pages asked for by place; false (with a warning) when the
    // rows moved, as the places named other pages then.
    bool PagesStayed(const char* call);
    // The same for an edit that names only these rows: they alone are looked up, as MuPDF finds
    // them by the counts, and the tree is read whole only where those do not hold.
    bool RowsStayed(const char* call, const std::vector<int>& indexes);
    // Warns, for either, when the rows moved.
    bool Stayed(const char* call, bool stayed) const;
    // IndexOf for a page object from the document itself (a link's target), resolving its page.
    std::optional<int> IndexOfLocked(fz_context* ctx, int pageObject);
    // Reads nothing of the tree.
    Snapshot TakeSnapshot(const std::set<int>& rotated);
    std::vector<Report> Compare(const Snapshot& before, const Snapshot& after, const Step& step) const;
    void Changed(const Step& step);
    enum class Delivery { Posted, Now, None };
    // The rows an edit that moves pages made of the rows before it (PageList::Rows), known from
    // the edit itself so that the tree is not read again.
    using Reorder = std::function<std::vector<int>(const std::vector<int>&)>;
    // Runs one edit as a new undo step and sends its reports.
    bool Edit(Step step, const std::function<bool(fz_context*, pdf_document*)>& mutate,
              Delivery delivery = Delivery::Posted, const Reorder& reorder = {});
    // Takes steps back (undo) or forward (redo) through the journal with their reports.
    bool Travel(const Step& combined, bool undo);
    void AfterHistoryChange(bool couldUndo, bool couldRedo);
    void CollapseHistory(size_t start, bool keep);
    void EndFormEditing();

    void Post(std::function<void()> call);
    void PostReports(std::vector<Report> reports);
    void DeliverNow(const std::vector<Report>& reports);
    void PostToObservers(void (IUndoRedoObserver::*callback)());
    // Runs the posted calls in order: all of them, or those of one slice of time (then posts
    // itself again).
    void Drain(bool whole);
    void PostDrain();

    PageState& StateLocked(int pageObject);
    class CookieScope;
    class EditGate;
    // Cancels the page images being drawn under the document lock, so that an edit takes the
    // lock without waiting for them; they are drawn again after it.
    void CancelDraws();
    // Draws the page image asked for with that serial as a pool job, and again when an edit
    // cancelled it.
    void SubmitDraw(int pageObject, QSize size, ViewType type, uint64_t serial);
    // The drawing of that serial has ended: the image may be asked for again.
    static void EndDrawingLocked(PageState& s, ViewType type, uint64_t serial);
    // Whether the page's current version was drawn as a page image without a list.
    bool DrawnStraight(int pageObject);
    // The kept list when it shows the page's current version, else null.
    fz_display_list* CachedListLocked(fz_context* ctx, int pageObject, bool print, uint64_t* version);
    // The page's list, built and kept for reuse when none is kept. A list for a page image (`draw`)
    // is cancelled by an edit, and then null with *cancelled set.
    fz_display_list* DisplayListLocked(fz_context* ctx, int pageObject, int index, bool print, uint64_t* version,
                                       bool draw = false, bool* cancelled = nullptr);
    void TrimListsLocked(fz_context* ctx);
    // The page of `holders` used longest ago that still `holds` its cache entry, other than
    // `keep`; pages that no longer hold one leave the list on the way. The list stays as short
    // as the cache, so evicting costs nothing that grows with the document.
    PageState* OldestHolderLocked(std::vector<int>& holders, int keep, bool (*holds)(const PageState&));
    Mu::Geometry GeometryLocked(fz_context* ctx, int pageObject);
    // The view display list and the page transform; null when the page is gone.
    fz_display_list* ContentList(fz_context* ctx, int pageObject, uint64_t* version, Mu::PageTransform* toUser);
    std::shared_ptr<const std::vector<Mu::LinkArea>> Links(int pageObject);
    bool HasInformer(IDocumentChangeInformer* informer) const;
    // The page drawn on a page worker; nullopt when none may or could draw it.
    // `size`, or smaller for a page that holds a large image (ImageLimits).
    QSize DrawableSize(int pageObject, QSize size);
    std::optional<QImage> RenderOnWorker(int pageObject, QSize size, ViewType type, uint64_t* version,
                                         std::shared_ptr<void>* reservation);
    // Opens a page worker on the pool, unless one is being opened or none may open.
    void OpenWorkerInBackground();
    bool ContentEdit(int pageObject, const std::function<bool(fz_context*, pdf_document*)>& mutate);
    // The file to write for a save of that kind; empty, logged, when there is none.
    ioPath SaveTarget(SaveKind kind, const ioPath& target) const;
    // Any thread: writes the document to the file under its lock.
    bool WriteTo(SaveKind kind, const ioPath& destination, std::string* problem);
    // GUI thread: the document now knows the file it was saved to.
    void Saved(SaveKind kind, const ioPath& target, bool ok);
    // True, logged, while a save writes the document: the edit is refused rather than wait.
    bool RefusedWhileSaving(const char* call) const;

    const long long id;
    const Environment env;
    const bool owner;
    ioPath path;
    const std::shared_ptr<const SourceFile> source;
    FileIdentity fileAtPath;
    std::atomic<bool> closed{false};
    std::atomic<bool> workerOpening{false};  // a pool job opens a page worker
    std::atomic<bool> saving{false};
    std::thread saveThread;  // the last background save, joined by the next one and at close

    // Guards doc and every MuPDF call on it.
    mutable std::mutex docMutex;
    pdf_document* doc;
    // Under docMutex: tree nodes whose counts were found to add up, while pages are looked up
    // by the counts.
    Mu::CheckedNodes checkedNodes;
    // Long manuals keep their page objects in compressed streams, and reading them all costs
    // more than drawing a page: pages are found when first asked for.
    PageList pageList;

    // Guards the page bookkeeping below; taken after docMutex when both are needed.
    mutable std::mutex stateMutex;
    FormOverlay overlay;  // caret and selection of the focused text field
    std::unordered_map<int, PageState> states;
    uint64_t useTick = 0;
    int cachedLists = 0;
    int cachedTexts = 0;
    std::vector<int> listHolders, textHolders;  // pages with a cached display list, text

    std::mutex cookieMutex;
    std::set<Mu::Cookie*> cookies;
    std::set<Mu::Cookie*> drawCookies;  // of page images, among cookies
    std::atomic<int> editsWaiting{0};   // edits under way: page images started meanwhile stop at once

    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;

    // GUI thread only.
    std::atomic<uint64_t> registrationSerial{0};  // read where reports are made, on any thread
    std::vector<std::pair<IDocumentChangeInformer*, uint64_t>> informers;
    std::vector<std::pair<IUndoRedoObserver*, uint64_t>> observers;
    std::vector<Step> history;
    size_t position = 0;
    size_t floor = 0;
    uint64_t lastSerial = 0;
    uint64_t baseSerial = 0;  // the mark before the first step kept
    std::vector<size_t> blockStarts;
    long long searchSerial = 0;
    std::map<long long, std::shared_ptr<Search>> searches;
    std::unique_ptr<FormEditor> forms;
    std::unique_ptr<RenderLane> lane;  // page images; the width it draws them on adapts to the document
    // Null for a document without a file of its own (images, new documents) or a pool of one.
    std::unique_ptr<PageWorkers> workers;
    // Cleared before the first change of the document in memory; it then no longer is its file.
    std::atomic<bool> matchesFile{false};
};

// Registers a cookie for the length of one MuPDF call, so Close can abort the call, and an
// edit can cancel the drawing of a page image (`draw`).
class DocumentCore::CookieScope {
public:
    explicit CookieScope(DocumentCore& core_, bool draw = false) : core(core_), cookie(Mu::NewCookie()) {
        std::lock_guard<std::mutex> guard(core.cookieMutex);
        core.cookies.insert(cookie);
        if (draw) {
            core.drawCookies.insert(cookie);
            if (core.editsWaiting > 0)
                Mu::CancelCookie(cookie);
        }
    }
    ~CookieScope() {
        {
            std::lock_guard<std::mutex> guard(core.cookieMutex);
            core.cookies.erase(cookie);
            core.drawCookies.erase(cookie);
        }
        Mu::DeleteCookie(cookie);
    }
    CookieScope(const CookieScope&) = delete;
    CookieScope& operator=(const CookieScope&) = delete;
    Mu::Cookie* get() const { return cookie; }

private:
    DocumentCore& core;
    Mu::Cookie* const cookie;
};

// Marks an edit under way for its length, the draws of page images in flight cancelled first.
class DocumentCore::EditGate {
public:
    explicit EditGate(DocumentCore& core_) : core(core_) {
        ++core.editsWaiting;
        core.CancelDraws();
    }
    ~EditGate() { --core.editsWaiting; }
    EditGate(const EditGate&) = delete;
    EditGate& operator=(const EditGate&) = delete;

private:
    DocumentCore& core;
};

}  // namespace Zarvel::PDF::Core
