/*
 * Gives callers page, document, editing and undo objects that hold no document state of their own,
 * only a weak reference to one DocumentCore. Each public call first turns that reference into a
 * live core through Live, then forwards to the core, its Forms(), or the Content functions; if
 * Live refuses, the call does nothing or returns a fixed fallback value. Pages are handed out by
 * the document view and may find their page object only when a call needs it. Image sizes are
 * limited before a drawing is asked for, and encryption permissions are worked out anew for each
 * query.
 */
#include "Objects.h"

#include "PageContent.h"
#include "PageText.h"

#include <Pagiron/Core/TextModel.h>

#include <glog/logging.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace Zarvel::PDF::Core {
namespace {

// Largest image the engine draws; bigger requests keep their aspect inside it.
constexpr double kMaxPixels = 67108864.0;  // 2^26
// Limits either side alone: a 100000 by 10 image has only a million pixels, far below kMaxPixels,
// yet is still too wide.
constexpr double kMaxSide = 32767.0;

// The pixel size to draw for a requested size; empty when the request is unusable.
QSize BoundedSize(const QSizeF& requested) {
    // This has to precede toSize, because NaN and infinity have no integer value to round to.
    if (!std::isfinite(requested.width()) || !std::isfinite(requested.height()))
        return {};
    // toSize rounds to the nearest integer, so a request of 0.4 by 100 becomes 0 by 100 and is
    // refused below as empty. The same check keeps zero out of the divisions that follow.
    const QSize size = requested.toSize();
    if (size.isEmpty())
        return {};
    const double w = size.width();
    const double h = size.height();
    // The smallest factor wins, so both limits hold at once, and the 1.0 keeps a small request
    // from being enlarged. The square root spreads the pixel limit over both sides: 20000 by 10000
    // gives sqrt(67108864 / 200000000), about 0.579, and a result of 11585 by 5792.
    const double scale = std::min({1.0, std::sqrt(kMaxPixels / (w * h)), kMaxSide / w, kMaxSide / h});
    if (scale >= 1.0)
        return size;
    // Rounding down keeps the product under the limits. The floor of 1 is for thin images: at
    // 100000 by 2 the factor is about 0.328, the height comes to 0.65, and without it the size
    // would be empty.
    return QSize(std::max(1, static_cast<int>(std::floor(w * scale))), std::max(1, static_cast<int>(std::floor(h * scale))));
}

// The document of an object when it is open and the call comes from the GUI thread.
std::shared_ptr<DocumentCore> Live(const std::weak_ptr<DocumentCore>& weak, const char* call) {
    // The returned shared pointer keeps the core alive until the calling method is done with it,
    // even if the last other owner lets go meanwhile.
    auto core = weak.lock();
    // The order matters: the core must exist before it is asked anything, and the thread check,
    // which receives the name of the call, is reached only for an open document.
    if (!core || !core->IsOpen() || !core->OnGuiThread(call))
        return nullptr;
    return core;
}

// One page as seen by callers. It is built either with a known object number or with a row index
// and that row's entry, from which Object() finds the number later. Methods that need the page
// pass Object(*d) to the core, so the first such call may be the one that resolves it.
class PageView final : public IPageView {
public:
    // object 0: the page of the row at index, resolved when first needed; `entry` is what the
    // row held when the view was taken (DocumentCore::RowEntry).
    PageView(std::weak_ptr<DocumentCore> core_, int object_, int index_ = -1, int entry_ = 0)
        : core(std::move(core_)), object(object_), index(index_), entry(entry_) {}

    std::optional<PageInfo> GetPageInfo() const override {
        auto d = Live(core, "GetPageInfo");
        // A page not resolved yet has no size measured either.
        const int known = d ? Object(*d, false) : 0;
        // Zero (unresolved) and negative numbers both give nullopt, so a caller can't tell from
        // this that the page is missing, only that no size is at hand.
        return known > 0 ? d->CachedPageInfo(known) : std::nullopt;
    }
    void CancelPageInfoRequest() override {
        if (auto d = Live(core, "CancelPageInfoRequest"))
            d->CancelPageInfo(Object(*d));
    }
    void CancelImageRequest(ViewType type) override {
        if (auto d = Live(core, "CancelImageRequest"); d && Valid(type))
            d->CancelImage(Object(*d), type);
    }
    QImage RenderImage(const QSizeF& size) override { return RenderImage(size, ViewType::Page); }
    // Draws during the call and returns the image; a null image stands for no live document, an
    // unknown view type or an unusable size. The result can be smaller than requested, since
    // BoundedSize may have reduced it.
    QImage RenderImage(const QSizeF& size, ViewType type) override {
        auto d = Live(core, "RenderImage");
        const QSize pixels = BoundedSize(size);
        if (!d || !Valid(type) || pixels.isEmpty())
            return {};
        return d->Render(Object(*d), pixels, type);
    }
    void RequestImage(const QSizeF& size, ViewType type) override {
        auto d = Live(core, "RequestImage");
        if (!d || !Valid(type))
            return;
        const QSize pixels = BoundedSize(size);
        if (pixels.isEmpty()) {
            LOG(WARNING) << "RequestImage with an empty or unusable size is ignored";
            return;
        }
        d->RequestImage(Object(*d), pixels, type);
    }
    // A refused request returns without calling done, so a caller must not wait for the callback
    // unconditionally. BoundedSize is passed as a function because the final size is not known
    // here, only its longest permitted side.
    void RequestFittedImage(double maxSide, std::function<void(QImage)> done) override {
        auto d = Live(core, "RequestFittedImage");
        // Written as a negated comparison so that NaN is refused too: NaN >= 1 is false, whereas a
        // test for maxSide < 1 would let it through.
        if (!d || !done || !(maxSide >= 1))
            return;
        d->RequestFittedImage(Object(*d), maxSide, BoundedSize, std::move(done));
    }
    PageInfo GeneratePageInfo() override {
        auto d = Live(core, "GeneratePageInfo");
        // A failed computation and a missing document both yield a default PageInfo; the caller
        // gets no separate sign of failure.
        return d ? d->ComputePageInfo(Object(*d)).value_or(PageInfo{}) : PageInfo{};
    }
    void RequestPageInfo() override {
        if (auto d = Live(core, "RequestPageInfo"))
            d->RequestPageInfo(Object(*d));
    }

    bool IsInsideLink(const QPointF& point) override {
        auto d = Live(core, "IsInsideLink");
        return d && d->IsInsideLink(Object(*d), point.x(), point.y());
    }
    LinkInfo GetLink(const QPointF& point) override {
        auto d = Live(core, "GetLink");
        return d ? d->Link(Object(*d), point.x(), point.y()) : LinkInfo{};
    }
    std::unique_ptr<IPageObjectInfo> GetObjectAt(const QPointF& point) override {
        auto d = Live(core, "GetObjectAt");
        return d ? Content::ObjectAt(*d, Object(*d), point) : nullptr;
    }
    Box GetObjectBounds(const QPointF& point, int type) override {
        auto d = Live(core, "GetObjectBounds");
        return d ? Content::ObjectBounds(*d, Object(*d), point, type) : Box{};
    }
    bool IsInsideObject(const QPointF& point, int type) override {
        const Box box = GetObjectBounds(point, type);
        // One extent above zero is enough, so a flat horizontal line with left 10, right 50 and
        // equal top and bottom still counts as an object. The default Box from a call without a
        // live document goes through the same test.
        return box.right > box.left || box.top > box.bottom;
    }
    TextIds GetTextIdsAt(const QPointF& point) override {
        auto d = Live(core, "GetTextIdsAt");
        return d ? Content::TextIdsAt(*d, Object(*d), point) : TextIds{};
    }
    // Without a live document the caller gets an empty TextModel, not a null pointer.
    std::shared_ptr<ITextModel> GetTextModel(const TextIds& ids) override {
        auto d = Live(core, "GetTextModel");
        return d ? Content::TextModelOf(*d, Object(*d), ids) : std::make_shared<TextModel>();
    }
    std::pair<Box, std::wstring> GetTextBounds(const TextIds& ids) override {
        auto d = Live(core, "GetTextBounds");
        return d ? Content::TextBoundsOf(*d, Object(*d), ids) : std::pair<Box, std::wstring>{};
    }
    std::optional<AnnotationProperties> GetAnnotation(const QPointF& point) override {
        auto d = Live(core, "GetAnnotation");
        return d ? Content::AnnotationAt(*d, Object(*d), point) : std::nullopt;
    }
    void RemoveAnnotation(const QPointF& point) override {
        if (auto d = Live(core, "RemoveAnnotation"))
            d->RemoveHighlight(Object(*d), point.x(), point.y());
    }
    std::optional<uint32_t> GetAnnotationType(const QPointF& point) override {
        const auto properties = GetAnnotation(point);
        // any_cast demands the exact stored type: a "type" entry put in as int instead of uint32_t
        // would throw std::bad_any_cast here. Whatever fills the properties has to keep to that.
        return properties ? std::optional<uint32_t>(std::any_cast<uint32_t>(properties->at("type"))) : std::nullopt;
    }
    // Hands out a PageText over empty page data when there is no live document, so the caller can
    // use the result without a null check.
    std::shared_ptr<ITextObject> GetTextProvider() override {
        auto d = Live(core, "GetTextProvider");
        if (!d)
            return std::make_shared<PageText>(std::make_shared<Mu::PageTextData>());
        // The cast drops const only because the interface returns a non-const pointer. It makes no
        // copy: the result shares ownership of the very object that Text returned, and a change
        // made through it would be seen by its other holders.
        return std::const_pointer_cast<PageText>(d->Text(Object(*d)));
    }
    int GetFormFieldType(const QPointF& point) override {
        auto d = Live(core, "GetFormFieldType");
        return d ? d->Forms().FieldType(Object(*d), point) : -1;
    }
    std::wstring GetFormFieldSelectedText() override {
        auto d = Live(core, "GetFormFieldSelectedText");
        return d ? d->Forms().SelectedText(Object(*d)) : std::wstring{};
    }

private:
    // Compares against the first and last enumerators, so the check depends on their order in
    // ViewType: a type added after Print would be refused until the upper bound is moved.
    static bool Valid(ViewType type) {
        if (type >= ViewType::Page && type <= ViewType::Print)
            return true;
        LOG(WARNING) << "Unknown view type " << static_cast<int>(type);
        return false;
    }

    // Returns the object number, looking it up through the row when it is still 0. With resolve
    // false the core is told not to resolve the page just for this question, which is how
    // GetPageInfo stays a plain cache query.
    int Object(DocumentCore& d, bool resolve = true) const {
        int known = object.load(std::memory_order_relaxed);
        // An index of -1 means there is no row to look up, so such a view keeps the number it was
        // built with.
        if (known == 0 && index >= 0) {
            // No answer is stored as 0, which leaves the view unresolved and makes the next call
            // try again. A nonzero answer sticks, and the row is not consulted any more.
            known = d.OpenedPageObject(index, entry, resolve).value_or(0);
            // Relaxed order is enough because the number stands alone: no other data is published
            // through it.
            object.store(known, std::memory_order_relaxed);
        }
        return known;
    }

    std::weak_ptr<DocumentCore> core;
    // Mutable because const methods such as GetPageInfo may also store the number they find.
    mutable std::atomic<int> object;  // resolved once, by whichever thread asks first
    const int index;
    const int entry;
};

// The reading side of a document: page count, metadata, permissions, search, and the source of
// PageView objects.
class DocumentView final : public IDocumentView {
public:
    explicit DocumentView(std::weak_ptr<DocumentCore> core_) : core(std::move(core_)) {}

    void AddChangeInformer(IDocumentChangeInformer* informer) override {
        if (auto d = Live(core, "AddChangeInformer"))
            d->AddInformer(informer);
    }
    void RemoveChangeInformer(IDocumentChangeInformer* informer) override {
        if (auto d = Live(core, "RemoveChangeInformer"))
            d->RemoveInformer(informer);
    }
    int GetPageCount() const override {
        auto d = Live(core, "GetPageCount");
        return d ? d->PageCount() : 0;
    }
    std::map<std::string, std::string> GetMetadata() const override {
        auto d = Live(core, "GetMetadata");
        return d ? d->Metadata() : std::map<std::string, std::string>{};
    }
    ioPath GetFilePath() const override {
        auto d = Live(core, "GetFilePath");
        return d ? d->FilePath() : ioPath{};
    }
    FileIdentity GetFileIdentity() const override {
        auto d = Live(core, "GetFileIdentity");
        return d ? d->FileAtPath() : FileIdentity{};
    }
    bool KeepsItsBytes() const override {
        auto d = Live(core, "KeepsItsBytes");
        // Unlike the other yes-or-no queries of this class, this one answers true when there is no
        // live document.
        return !d || d->KeepsItsBytes();
    }

    bool IsEditContentProtected() const override { return Restricted([](const Rights& r) { return !r.modify; }); }
    bool IsEditPagesProtected() const override { return Restricted([](const Rights& r) { return !r.assemble; }); }
    bool IsCopyTextAndGraphicsProtected() const override { return Restricted([](const Rights& r) { return !r.copy; }); }
    bool IsExtractingPagesProtected() const override {
        // Extracting needs both rights, so losing either copy or assemble is enough to report it
        // as protected.
        return Restricted([](const Rights& r) { return !r.copy || !r.assemble; });
    }
    bool IsPrintProtected() const override { return Restricted([](const Rights& r) { return !r.print; }); }
    // True only when printing is allowed but high quality is not. Where printing is forbidden
    // altogether this is false, so IsPrintProtected has to be asked as well.
    bool IsPrintLowResolution() const override { return Restricted([](const Rights& r) { return r.print && !r.highPrint; }); }

    long long StartSearch(int firstPage, const std::wstring& text) override {
        auto d = Live(core, "StartSearch");
        // -1 means that no search was started because there is no live document.
        return d ? d->StartSearch(firstPage, text) : -1;
    }
    void StopSearch(long long searchId) override {
        if (auto d = Live(core, "StopSearch"))
            d->StopSearch(searchId);
    }

    std::shared_ptr<IPageView> GetPage(int index) override {
        auto d = Live(core, "GetPage");
        // Three cases follow from this number: negative is no such page (or no live document), 0
        // is a row whose object is not looked up yet, and a positive value is the object itself.
        const int object = d ? d->KnownPage(index) : -1;
        // Once per view: a caller walking past the end would write a line per page.
        if (d && object < 0 && !outOfRangeLogged.exchange(true))
            LOG(WARNING) << "GetPage: page " << index << " out of range (later ones of this view are not logged)";
        // The result is never null. This view has an empty core reference, so Live refuses each of
        // its calls and they give their fallback values.
        if (object < 0)
            return std::make_shared<PageView>(std::weak_ptr<DocumentCore>{}, 0);
        // A row not looked up yet is followed by its mark: edits before it is asked for move it.
        return std::make_shared<PageView>(core, object, index, object == 0 ? d->RowEntry(index) : 0);
    }

private:
    // True means the right is granted. The fields are filled by position in Restricted, so
    // reordering them here without changing the list there would silently swap permissions.
    struct Rights {
        bool print, modify, copy, assemble, highPrint;
    };

    // Asked afresh each time; nothing is restricted without encryption or for the owner.
    template <typename Test>
    bool Restricted(Test test) const {
        // False also comes back when there is no live document, so it means that no restriction
        // was found, not that an operation will succeed.
        auto d = Live(core, "permission query");
        if (!d || d->OwnerAccess())
            return false;
        const Mu::Permissions p = d->Permissions();
        if (!p.encrypted)
            return false;
        // Permission bits are counted from 1, as in the PDF standard, hence the n - 1: bit 3 is
        // the mask 4.
        auto bit = [&](int n) { return (p.bits & (1u << (n - 1))) != 0; };
        Rights r{bit(3), bit(4), bit(5), bit(11), bit(12)};
        // Without this step the two missing bits would be read as they happen to be set. With bits
        // equal to 4, revision 2 gives print and highPrint both true, so printing is not low
        // resolution; revision 3 gives highPrint false, and it is.
        if (p.revision < 3) {  // revision 2 has no bits 11 and 12
            r.assemble = r.modify;
            r.highPrint = r.print;
        }
        return test(r);
    }

    std::weak_ptr<DocumentCore> core;
    // Atomic exchange both tests and sets the flag, so the warning is written once even if calls
    // overlap. It stands last in the condition in GetPage, so valid pages do not use it up.
    std::atomic<bool> outOfRangeLogged{false};
};

// The changing side of a document: saving, page edits, page content and form fields. Page
// arguments here are passed on as the caller gave them, unlike in PageView, which works with
// object numbers.
class DocumentController final : public IDocumentController {
public:
    explicit DocumentController(std::weak_ptr<DocumentCore> core_) : core(std::move(core_)) {}

    bool Save() override { return SaveAs(DocumentCore::SaveKind::Save, {}, "Save"); }
    bool SaveAs(const ioPath& path) override { return SaveAs(DocumentCore::SaveKind::SaveAs, path, "SaveAs"); }
    bool SaveCopy(const ioPath& path) override { return SaveAs(DocumentCore::SaveKind::SaveCopy, path, "SaveCopy"); }
    bool SaveDecryptedCopy(const ioPath& path) override {
        return SaveAs(DocumentCore::SaveKind::DecryptedCopy, path, "SaveDecryptedCopy");
    }
    // An empty path selects a plain Save, any other a SaveAs. False means the save was not taken
    // on; with no live document or no callback, nothing is started and saved is not called.
    bool SaveInBackground(const ioPath& path, SavedCallback saved) override {
        auto d = Live(core, "SaveInBackground");
        const auto kind = path.empty() ? DocumentCore::SaveKind::Save : DocumentCore::SaveKind::SaveAs;
        // The && order guarantees that saved is tested before it is moved from.
        return d && saved && d->SaveInBackground(kind, path, std::move(saved));
    }
    bool SaveCopyInBackground(const ioPath& path, SavedCallback saved) override {
        auto d = Live(core, "SaveCopyInBackground");
        return d && saved && d->SaveInBackground(DocumentCore::SaveKind::SaveCopy, path, std::move(saved));
    }

    void RotatePage(int index, Rotation rotation) override {
        if (auto d = Live(core, "RotatePage"))
            d->RotatePage(index, static_cast<int>(rotation));
    }
    bool DeletePages(const std::vector<int>& indexes) override {
        auto d = Live(core, "DeletePages");
        return d && d->DeletePages(indexes);
    }
    void InsertBlankPage(int index, const QSizeF& points) override {
        if (auto d = Live(core, "InsertBlankPage"))
            d->InsertBlankPage(index, points.width(), points.height());
    }
    void MovePages(const std::vector<unsigned>& indexes, int destination) override {
        if (auto d = Live(core, "MovePages"))
            d->MovePages(indexes, destination);
    }
    bool SavePages(const std::vector<unsigned>& indexes, const ioPath& path) override {
        auto d = Live(core, "SavePages");
        return d && d->SavePages(indexes, path);
    }
    void FinishMerge() override {
        if (auto d = Live(core, "FinishMerge"))
            d->FinishMerge();
    }

    bool AddImage(int page, std::unique_ptr<IBitmap> bitmap, const TransformMatrix& matrix) override {
        auto d = Live(core, "AddImage");
        // Only a raw pointer is passed, and ownership stays with this call's parameter. The bitmap
        // is destroyed once the call is over, so Content::AddImage must not keep the pointer.
        return d && Content::AddImage(*d, page, bitmap.get(), matrix);
    }
    void RemoveImageObject(int page, const QPointF& point) override {
        if (auto d = Live(core, "RemoveImageObject"))
            d->RemoveImage(page, point.x(), point.y());
    }
    int AddText(int page, const ITextModel& model) override {
        auto d = Live(core, "AddText");
        return d ? Content::AddText(*d, page, model) : 0;
    }
    // The box and the string are unused; the text to remove is identified by the page and the
    // model alone.
    bool RemoveTextObject(int page, const ITextModel& model, const Box&, const std::wstring&) override {
        auto d = Live(core, "RemoveTextObject");
        return d && Content::RemoveText(*d, page, model);
    }
    bool AddAnnotation(int page, uint32_t type, const AnnotationProperties& properties) override {
        auto d = Live(core, "AddAnnotation");
        return d && Content::AddAnnotation(*d, page, type, properties);
    }

    bool FocusFormField(int page, const QPointF& point, KeyModifiers modifiers) override {
        auto d = Live(core, "FocusFormField");
        if (!d)
            return false;
        // The page index has to be turned into an object number first, since Forms() works with
        // those.
        const auto object = d->PageObject(page);
        if (!object) {
            // Focusing on a page that can't be found also ends the editing of the field that had
            // the focus, instead of leaving it active.
            d->Forms().End();
            return false;
        }
        return d->Forms().Focus(*object, point, modifiers);
    }
    bool FormFieldKey(int key, KeyModifiers modifiers, bool pressed) override {
        auto d = Live(core, "FormFieldKey");
        return d && d->Forms().Key(key, modifiers, pressed);
    }
    bool FormFieldChar(char16_t character, KeyModifiers modifiers) override {
        auto d = Live(core, "FormFieldChar");
        return d && d->Forms().Char(character, modifiers);
    }
    void FormFieldPaste(const std::wstring& text) override {
        if (auto d = Live(core, "FormFieldPaste"))
            d->Forms().Paste(text);
    }
    void FormFieldCut() override {
        if (auto d = Live(core, "FormFieldCut"))
            d->Forms().Cut();
    }
    std::optional<int> GetFocusedFormFieldPage() const override {
        auto d = Live(core, "GetFocusedFormFieldPage");
        return d ? d->Forms().FocusedPage() : std::nullopt;
    }
    void CommitFormField() override {
        if (auto d = Live(core, "CommitFormField"))
            d->Forms().End();
    }
    // chosen must not be null: it is written before anything else, so that it holds -1, no choice,
    // even when there is no live document and Options is never called.
    std::vector<std::wstring> GetFormFieldOptions(int* chosen) const override {
        *chosen = -1;
        auto d = Live(core, "GetFormFieldOptions");
        return d ? d->Forms().Options(chosen) : std::vector<std::wstring>{};
    }
    bool ChooseFormFieldOption(int index) override {
        auto d = Live(core, "ChooseFormFieldOption");
        return d && d->Forms().Choose(index);
    }

private:
    // Common path of the four immediate saves, told apart from the public SaveAs by its number of
    // arguments. The call name is handed to Live so that its thread check knows the method the
    // caller really used.
    bool SaveAs(DocumentCore::SaveKind kind, const ioPath& path, const char* call) {
        auto d = Live(core, call);
        return d && d->Save(kind, path);
    }

    std::weak_ptr<DocumentCore> core;
};

// Forwards undo, redo and blocks to the core, which holds the history, so several controllers made
// for one core act on the same history.
class UndoRedoController final : public IUndoRedoController {
public:
    explicit UndoRedoController(std::weak_ptr<DocumentCore> core_) : core(std::move(core_)) {}

    void AddObserver(IUndoRedoObserver* observer) override {
        if (auto d = Live(core, "AddObserver"))
            d->AddObserver(observer);
    }
    void RemoveObserver(IUndoRedoObserver* observer) override {
        if (auto d = Live(core, "RemoveObserver"))
            d->RemoveObserver(observer);
    }
    bool CanUndo() const override {
        auto d = Live(core, "CanUndo");
        return d && d->CanUndo();
    }
    bool CanRedo() const override {
        auto d = Live(core, "CanRedo");
        return d && d->CanRedo();
    }
    void Undo() override {
        if (auto d = Live(core, "Undo"))
            d->Undo();
    }
    void Redo() override {
        if (auto d = Live(core, "Redo"))
            d->Redo();
    }
    void BeginBlock() override {
        if (auto d = Live(core, "BeginBlock"))
            d->BeginBlock();
    }
    // Begin and end are not counted or paired here; each is passed on as it comes, and the caller
    // must match them. Keep goes to the core unchanged.
    void EndBlock(bool keep) override {
        if (auto d = Live(core, "EndBlock"))
            d->EndBlock(keep);
    }
    bool IsBlocked() const override {
        auto d = Live(core, "IsBlocked");
        return d && d->IsBlocked();
    }
    uint64_t HistoryMark() const override {
        auto d = Live(core, "HistoryMark");
        // 0 is the answer without a live document, so a mark of 0 by itself does not show that a
        // document is there.
        return d ? d->HistoryMark() : 0;
    }

private:
    std::weak_ptr<DocumentCore> core;
};

}  // namespace

// The three factories take a weak reference on purpose of lifetime: holding a view or controller
// does not keep the document alive, and one that outlives it falls back to the answers given when
// Live refuses.
std::shared_ptr<IDocumentView> MakeDocumentView(std::weak_ptr<DocumentCore> core) {
    return std::make_shared<DocumentView>(std::move(core));
}
std::shared_ptr<IDocumentController> MakeDocumentController(std::weak_ptr<DocumentCore> core) {
    return std::make_shared<DocumentController>(std::move(core));
}
std::shared_ptr<IUndoRedoController> MakeUndoRedoController(std::weak_ptr<DocumentCore> core) {
    return std::make_shared<UndoRedoController>(std::move(core));
}

}  // namespace Zarvel::PDF::Core
