/*
 * Presents one open document to the views as a list of pages and passes edits, saves, prints,
 * links and form input on to the engine. What the engine changes comes back as signals of
 * DocumentTechData, and their handlers in the constructor insert, remove or redraw rows. Objects
 * put on pages wait there until ApplyChanges writes them, which saving, printing and moving pages
 * do first. Some edits set the unsaved mark at once; FollowHistory works it out again from the
 * undo history. The registry is held weakly and has to be locked for each use.
 */
#include "PagesModelImpl.h"

#include <Converters/PageImage.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PageChanges.h>
#include <Foliandra/Model/Preview.h>
#include <Foliandra/Settings/DocumentStateSettings.h>
#include <Foliandra/Statistics/IStatisticProvider.h>
#include <Foliandra/Statistics/OpeningInfo.h>
#include <Foliandra/Utils/Conversions.h>
#include <FontsProvider/IFontProvider.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageWriter>
#include <QMetaObject>
#include <QPointer>

#define BOOST_STACKTRACE_GNU_SOURCE_NOT_REQUIRED
#include <boost/stacktrace.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Zarvel::PDF {

const QColor PagesModel::Impl::selectionColor(66, 150, 246, 144);
const QColor PagesModel::Impl::searchColor(255, 202, 136, 165);

namespace {

// The least time between two stores of the last page while the user keeps turning pages; see
// setCurrentPageIndex.
constexpr int LastPageStoreIntervalMs = 1000;
constexpr int SearchCountIntervalMs = 100;

// The stack goes to the log because the exception carries only the function's name. As this never
// returns, the getters that end with it need no return value there.
[[noreturn]] void ThrowRegistryExpired(const char* function) {
    std::ostringstream stack;
    stack << boost::stacktrace::stacktrace();
    LOG(ERROR) << function << ": Document registry expired\n" << stack.str();
    throw std::runtime_error(std::string(function) + ": Document registry expired");
}

std::vector<int> ToIndexes(const QVariantList& list) {
    std::vector<int> indexes;
    indexes.reserve(list.size());
    for (const QVariant& value : list)
        indexes.push_back(value.toInt());
    return indexes;
}

}  // namespace

// These words complete the log line in Allows and are not shown to the user, so they are not
// translated.
const char* PagesModel::Impl::Name(Right right) {
    switch (right) {
    case Right::EditPages: return "editing pages";
    case Right::EditContent: return "editing content";
    case Right::ExtractPages: return "extracting pages";
    case Right::CopyContent: return "copying text and graphics";
    }
    return "";
}

// Asks the view anew at each call and writes a refusal to the log only. No signal goes out, so a
// caller that wants the user to know has to emit one itself. Callers ask before they change
// anything.
bool PagesModel::Impl::Allows(Right right, const char* operation) const {
    bool protectedRight = false;
    switch (right) {
    case Right::EditPages: protectedRight = documentView->IsEditPagesProtected(); break;
    case Right::EditContent: protectedRight = documentView->IsEditContentProtected(); break;
    case Right::ExtractPages: protectedRight = documentView->IsExtractingPagesProtected(); break;
    case Right::CopyContent: protectedRight = documentView->IsCopyTextAndGraphicsProtected(); break;
    }
    if (protectedRight)
        LOG(WARNING) << operation << " refused: the document does not allow " << Name(right);
    return !protectedRight;
}

// Turns a point in the view into the page's own coordinates. The page is used without a check, so
// callers test the index with IsPage first.
QPointF PagesModel::Impl::ToPage(int index, double x, double y) const {
    return techData->Page(index)->GetTransformer().MapToPage(QPointF(x, y));
}

// The settings are keyed by file path, so a document that has no file yet has nothing to store
// under.
void PagesModel::Impl::StoreLastPage() {
    const ioPath path = documentView->GetFilePath();
    if (!path.empty() && documentStateSettings)
        documentStateSettings->SetLastOpenedPage(path, currentPageIndex);
}

// Construction and destruction

PagesModel::PagesModel(uint64_t documentId, QString filePath,
                       std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
                       const std::shared_ptr<IDocumentRegistry>& registry,
                       std::shared_ptr<Settings::DocumentStateSettings> documentStateSettings,
                       std::shared_ptr<Statistics::IFileOpenedTrackable> fileOpenedTrackable,
                       std::shared_ptr<Statistics::ITextOperationTrackable> textOperationTrackable,
                       std::shared_ptr<Statistics::IImageOperationTrackable> imageOperationTrackable,
                       const std::shared_ptr<IFontProviderFactory>& fontProviderFactory, QObject* parent)
    : QAbstractListModel(parent), d(std::make_unique<Impl>()) {
    d->documentId = documentId;
    d->registry = registry;
    d->documentView = registry->GetView(static_cast<long long>(documentId));
    d->techData = std::make_unique<DocumentTechData>(d->documentView);
    // The model is the worker's QObject parent and deletes it. That happens in the base class
    // destructor, when `d` is already gone.
    d->printWorker = new PrintWorker(std::move(lookAndFeel), d->documentView, this);
    d->annotationFactory = std::make_unique<AnnotationPageObjectFactory>();
    d->filePath = std::move(filePath);
    d->file = std::make_unique<DocumentFile>(d->filePath, d->documentView);
    d->documentStateSettings = std::move(documentStateSettings);
    d->fileOpenedTrackable = std::move(fileOpenedTrackable);
    d->textOperationTrackable = std::move(textOperationTrackable);
    d->imageOperationTrackable = std::move(imageOperationTrackable);
    if (fontProviderFactory)
        d->fontProvider = fontProviderFactory->CreateFontProvider();
    d->lastPageTimer.setSingleShot(true);
    d->lastPageTimer.setInterval(LastPageStoreIntervalMs);
    // Runs when the interval after a store ends. If the page changed meanwhile, the latest one is
    // stored and the interval starts again; if not, the timer rests and the next change is stored
    // at once.
    connect(&d->lastPageTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(d->lastPagePending, false)) {
            d->StoreLastPage();
            d->lastPageTimer.start();
        }
    });

    d->searchCountTimer.setSingleShot(true);
    d->searchCountTimer.setInterval(SearchCountIntervalMs);
    connect(&d->searchCountTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(d->searchCountPending, false))
            ReportSearchCount(false);
    });

    connect(d->printWorker, &PrintWorker::PrintError, this, &PagesModel::printError);
    connect(d->printWorker, &PrintWorker::PrintJobLost, this, &PagesModel::printJobLost);

    // Registering the holder pointers also registers their conversion to QObject*, which QML uses.
    qRegisterMetaType<QPointer<UI::Preview>>();
    qRegisterMetaType<QPointer<UI::Page>>();
    qRegisterMetaType<std::vector<uint>>("std::vector<uint>");
    qRegisterMetaType<DocumentTechData::SearchData>();
    qRegisterMetaType<DocumentTechData::Index>("Index");
    qRegisterMetaType<ioPath>("ioPath");
    auto* techData = d->techData.get();
    // An index equal to the page count is valid and appends. The tech data has to change between
    // beginInsertRows and endInsertRows, and the pages behind the new one are renumbered before
    // the views read them again.
    connect(techData, &DocumentTechData::PageAdded, this, [this](uint index) {
        if (index > d->techData->PageCount())
            return;
        beginInsertRows({}, index, index);
        d->techData->AddPage(index);
        d->techData->UpdateIndexes(index);
        endInsertRows();
        FollowHistory();
        emit onPageAdded(index);
    }, Qt::QueuedConnection);
    connect(techData, &DocumentTechData::PageContentChanged, this, [this](uint index) {
        if (!d->IsPage(index))
            return;
        d->techData->MarkImageAsInvalid(index);
        RefreshPage(index);
        FollowHistory();
    }, Qt::QueuedConnection);
    connect(techData, &DocumentTechData::PageRotated, this, [this](uint index) {
        if (d->IsPage(index)) {
            // The edit measured the turned page. Measured here, it would wait for the document,
            // which a draw of the page may hold by now: without a measure the pool takes it.
            const std::shared_ptr<IPageView> page = d->documentView->GetPage(index);
            if (page->GetPageInfo())
                d->techData->OnPageInfoUpdated(index);
            else
                page->RequestPageInfo();
        }
        // Called even when the page is gone, since the undo history has moved all the same.
        FollowHistory();
    }, Qt::QueuedConnection);
    // Each index is taken as it stands after the removals before it, which relies on the list
    // running from the highest to the lowest. The last entry is then the lowest: for 7, 4, 2 the
    // numbers are redone from page 1 on.
    connect(techData, &DocumentTechData::PagesRemoved, this, [this](std::vector<uint> indexes) {
        for (uint index : indexes) {
            if (!d->IsPage(index))
                continue;
            beginRemoveRows({}, index, index);
            d->techData->RemovePage(index);
            endRemoveRows();
        }
        if (!indexes.empty())
            d->techData->UpdateIndexes(std::max(0, static_cast<int>(indexes.back()) - 1));
        FollowHistory();
    }, Qt::QueuedConnection);
    connect(techData, &DocumentTechData::SearchDataFound, this, &PagesModel::OnSearchDataFound,
            Qt::QueuedConnection);
    connect(techData, &DocumentTechData::PageChanged, this, [this](uint index) {
        emit dataChanged(this->index(index), this->index(index), {});
    }, Qt::QueuedConnection);
    connect(techData, &DocumentTechData::PageObjectRemoved, this, [this](uint index) {
        if (!d->IsPage(index))
            return;
        d->techData->MarkImageAsInvalid(index);
        emit dataChanged(this->index(index), this->index(index), {});
    }, Qt::QueuedConnection);
    connect(techData, &DocumentTechData::FormChanged, this, [this] { FollowHistory(); }, Qt::QueuedConnection);
    // Direct, unlike the connections above: the hits are put on the new holders before the code
    // that made them goes on.
    connect(techData, &DocumentTechData::HoldersMade, this, [this](uint index) { d->ShowSearchHits(index); },
            Qt::DirectConnection);

    // The document as opened counts as saved, and FollowHistory compares the history with this
    // mark.
    d->savedMark = GetUndoRedoController()->HistoryMark();
    GetUndoRedoController()->AddObserver(this);
    emit layoutChanged();
}

// The undo controller is reached through the registry, which may have gone; the getter then
// throws, and an exception must not leave a destructor.
PagesModel::~PagesModel() {
    try {
        GetUndoRedoController()->RemoveObserver(this);
    } catch (const std::exception& e) {
        LOG(ERROR) << "Failed to unregister IUndoRedoObserver: " << e.what();
    }
    // Stored directly, so a page still waiting for the timer is not lost. It comes before Close
    // because it asks the view for the file path.
    d->StoreLastPage();
    if (auto registry = d->registry.lock())
        registry->Close(static_cast<long long>(d->documentId));
}

// List model

int PagesModel::rowCount(const QModelIndex&) const { return static_cast<int>(d->techData->PageCount()); }

// The holders are handed out as QPointer, so a view that keeps one after its page was removed
// reads null instead of a dead object.
QVariant PagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<unsigned>(index.row());
    if (role == PreviewDataRole)
        return QVariant::fromValue(QPointer<UI::Preview>(d->techData->Preview(row)));
    if (role == PageDataRole)
        return QVariant::fromValue(QPointer<UI::Page>(d->techData->Page(row)));
    return {};
}

QHash<int, QByteArray> PagesModel::roleNames() const {
    auto names = QAbstractListModel::roleNames();
    names.insert(PreviewDataRole, "previewData");
    names.insert(PageDataRole, "pageData");
    return names;
}

// State and lookups

bool PagesModel::HasChanges() const { return d->hasChanges; }

// Works as a pair with RestoreChangesMark: the mark is noted before an operation that should not
// count as a change and put back once its reports are through.
void PagesModel::KeepChangesMark() {
    d->keptChanges = d->hasChanges;
}

void PagesModel::RestoreChangesMark() {
    AfterPendingReports([this] {
        if (d->keptChanges)
            SetHasChanges(*d->keptChanges);
        // Cleared after use, so a second restore without a new KeepChangesMark changes nothing.
        d->keptChanges.reset();
    });
}

// Trace: the queue holds an engine report and the first post. The report runs and its signal
// queues a handler behind that post; the first post then queues `call` behind the handler. With a
// single post `call` would run before the handler.
void PagesModel::AfterPendingReports(std::function<void()> call) {
    // Reports come through the engine's posted call and then the queued connections: the call
    // is posted behind both.
    QMetaObject::invokeMethod(this, [this, call = std::move(call)] {
        QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// There is nothing to save only if three things hold: the history stands at the saved mark, no
// undo block is open and no page object still waits to be written. This may also clear a mark that
// SetHasChanges(true) set earlier.
void PagesModel::FollowHistory() {
    const auto undo = GetUndoRedoController();
    SetHasChanges(undo->HistoryMark() != d->savedMark || undo->IsBlocked() || d->HasUnwrittenObjects());
}

// Looks only at pages whose holders are already made, so asking does not make the others. ForEach
// cannot be stopped early, which is why `found` keeps its value once it is true.
bool PagesModel::Impl::HasUnwrittenObjects() const {
    bool found = false;
    UI::Page::ObjectHandler check([&](QPointer<PageObject> object) { found = found || (object && object->IsModified()); });
    for (unsigned i : techData->MadePageIndexes())
        if (UI::Page* page = techData->MadePageOrNull(i))
            page->ForEach(check);
    return found;
}

// The signal goes out only on a real change, so FollowHistory can be called as often as needed.
void PagesModel::SetHasChanges(bool value) {
    if (d->hasChanges == value)
        return;
    d->hasChanges = value;
    emit hasChangesChanged(value);
}

bool PagesModel::IsUndoAllowed() const {
    const auto controller = GetUndoRedoController();
    return controller->CanUndo() && !controller->IsBlocked();
}

bool PagesModel::IsRedoAllowed() const {
    const auto controller = GetUndoRedoController();
    return controller->CanRedo() && !controller->IsBlocked();
}

// Throws when the registry has gone, so callers get no null for that case but need a handler where
// an exception must not pass, as in the destructor.
std::shared_ptr<IDocumentController> PagesModel::GetDocumentController() const {
    if (auto registry = d->registry.lock())
        return registry->GetController(static_cast<long long>(d->documentId));
    ThrowRegistryExpired("Zarvel::PDF::PagesModel::GetDocumentController");
}

std::shared_ptr<IUndoRedoController> PagesModel::GetUndoRedoController() const {
    if (auto registry = d->registry.lock())
        return registry->GetUndoRedoController(static_cast<long long>(d->documentId));
    ThrowRegistryExpired("Zarvel::PDF::PagesModel::GetUndoRedoController");
}

// The objects on the page are told first and then the row. The empty role list in dataChanged
// means that every role may have changed.
void PagesModel::RefreshPage(int index) {
    auto* page = d->techData->Page(index);
    if (!page)
        return;
    UI::Page::ObjectHandler changed([](QPointer<PageObject> object) {
        if (object)
            emit object->objectChanged();
    });
    page->ForEach(changed);
    emit dataChanged(this->index(index), this->index(index), {});
}

QString PagesModel::GetFilePath() const { return d->filePath; }
DocumentFile& PagesModel::File() const { return *d->file; }
QObject* PagesModel::DocumentFileObject() const { return d->file.get(); }
int PagesModel::GetCurrentPageIndex() const { return d->currentPageIndex; }

int PagesModel::GetPageCount() const {
    // While the tech data has no pages the engine's own count is used.
    const auto count = d->techData->PageCount();
    return count != 0 ? static_cast<int>(count) : d->documentView->GetPageCount();
}

// The size as the page info has it, without the multiplier that ScreenPageSize applies. An index
// outside the document gives 0 x 0.
QSizeF PagesModel::GetPageSize(int index) const {
    if (index < 0 || index >= d->documentView->GetPageCount())
        return {0, 0};
    const auto info = d->techData->GetOrGeneratePageInfo(index);
    return {info.width, info.height};
}

std::map<std::string, std::string> PagesModel::GetMetadata() const { return d->documentView->GetMetadata(); }

// The index is not checked here; the caller has to pass an existing page.
QImage PagesModel::RenderPageImage(int index, const QSize& size) const {
    return d->documentView->GetPage(index)->RenderImage(QSizeF(size));
}

// Undo and redo

void PagesModel::OnUndoAvailabilityChanged() {
    // Done before the signal, so that whoever answers it already finds the unsaved mark up to
    // date.
    FollowHistory();
    emit IsUndoAllowedChanged();
}
void PagesModel::OnRedoAvailabilityChanged() {
    FollowHistory();
    emit IsRedoAllowedChanged();
}

// The history itself has not changed, but IsUndoAllowed and IsRedoAllowed also look at the block,
// so both answers may differ now.
void PagesModel::OnBlockBegun() {
    emit IsUndoAllowedChanged();
    emit IsRedoAllowedChanged();
}

void PagesModel::OnBlockEnded() {
    FollowHistory();
    emit IsUndoAllowedChanged();
    emit IsRedoAllowedChanged();
}

void PagesModel::undo() {
    const auto controller = GetUndoRedoController();
    if (controller->CanUndo())
        controller->Undo();
}

void PagesModel::redo() {
    const auto controller = GetUndoRedoController();
    if (controller->CanRedo())
        controller->Redo();
}

// Page list

void PagesModel::AddBlankPage(int index) {
    // An index equal to the page count is allowed and puts the page at the end.
    if (index < 0 || static_cast<size_t>(index) > d->techData->PageCount())
        return;
    if (!d->Allows(Impl::Right::EditPages, "AddBlankPage"))
        return;
    resetSearchResults();
    // No row is inserted here; that is left to the PageAdded handler set up in the constructor.
    GetDocumentController()->InsertBlankPage(index, QSizeF(595, 842));
}

void PagesModel::DeletePagesRequested(const QVariantList& list) {
    LOG(INFO) << "Zarvel::PDF::PagesModel::DeletePagesRequested: delete pages requested";
    if (!d->Allows(Impl::Right::EditPages, "DeletePagesRequested"))
        return;
    resetSearchResults();
    auto indexes = ToIndexes(list);
    // From the highest to the lowest, so that removing a page does not shift those still to be
    // removed; std::unique also needs equal indexes side by side. In a document of 10 pages the
    // list 2, 5, 2, 40 becomes 5, 2.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(), [this](int i) { return !d->IsPage(i); }),
                  indexes.end());
    if (indexes.empty())
        return;
    const auto controller = GetDocumentController();
    // The rows are removed below in this method. Without the block the PagesRemoved handler would
    // remove rows for the same pages a second time. The signal has to be let through again before
    // any return.
    d->techData->BlockPageDeletionSignal(true);
    const bool deleted = controller->DeletePages(indexes);
    d->techData->BlockPageDeletionSignal(false);
    // The rows have not been touched yet, so the list still matches the document.
    if (!deleted) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::DeletePagesRequested: the engine deleted no page";
        emit unknownError();
        return;
    }
    for (int index : indexes) {
        beginRemoveRows({}, index, index);
        d->techData->RemovePage(index);
        endRemoveRows();
    }
    // The last index is the lowest one: for 5, 2 the numbers are redone from page 1 on.
    d->techData->UpdateIndexes(std::max(0, indexes.back() - 1));
    SetHasChanges(true);
}

// Copies all pages of another document, which must be open in the registry, and returns how many
// were inserted. A refusal or a failure gives 0. With a merge title the pages go to the end,
// whatever index was asked for.
int PagesModel::ImportDocumentPages(uint64_t sourceDocumentId, unsigned index, const std::string* mergeTitle) {
    if (!d->Allows(Impl::Right::EditPages, "ImportDocumentPages"))
        return 0;
    resetSearchResults();
    const auto registry = d->registry.lock();
    if (!registry) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::ImportDocumentPages: the document registry has gone; nothing imported";
        emit unknownError();
        return 0;
    }
    const auto source = static_cast<long long>(sourceDocumentId);
    const int count = registry->GetView(source)->GetPageCount();
    // An index past the end means the end: 12 in a document of 10 pages becomes 10.
    index = std::min<unsigned>(index, static_cast<unsigned>(d->techData->PageCount()));
    if (mergeTitle)
        index = static_cast<unsigned>(d->techData->PageCount());
    const auto target = static_cast<long long>(d->documentId);
    try {
        if (!(mergeTitle ? registry->AppendToMerge(source, target, *mergeTitle)
                         : registry->ImportAllPages(source, target, index))) {
            // A copy the engine could not make leaves the document as it was.
            LOG(ERROR) << "Zarvel::PDF::PagesModel::ImportDocumentPages: the engine could not copy the pages";
            emit unknownError();
            return 0;
        }
    } catch (const std::exception& e) {
        // The engine changes nothing when it throws, so no rows are inserted.
        LOG(ERROR) << "Zarvel::PDF::PagesModel::ImportDocumentPages: " << e.what();
        emit unknownError();
        SetHasChanges(true);
        return 0;
    }
    // Rows are inserted only once the engine has the pages: 3 pages at index 10 become rows 10 to
    // 12. With no pages the last row would lie before the first, which beginInsertRows does not
    // accept.
    if (count > 0) {
        beginInsertRows({}, index, index + count - 1);
        for (int k = 0; k < count; ++k)
            d->techData->AddPage(index + k);
        d->techData->UpdateIndexes(index);
        endInsertRows();
    }
    SetHasChanges(true);
    return std::max(count, 0);
}

void PagesModel::ReversePagesRequested(const QVariantList& list) {
    LOG(INFO) << "Zarvel::PDF::PagesModel::ReversePagesRequested: reverse pages requested";
    if (!d->Allows(Impl::Right::EditPages, "ReversePagesRequested"))
        return;
    resetSearchResults();
    const auto controller = GetDocumentController();
    for (int index : ToIndexes(list)) {
        if (!d->IsPage(index))
            continue;
        // Unlike RotatePagesRequested, which leaves this to the handler of the report, the page is
        // measured and redrawn here right after the turn.
        controller->RotatePage(index, Rotation180);
        d->techData->GetOrGeneratePageInfo(index);
        d->techData->MarkImageAsInvalid(index);
        RefreshPage(index);
    }
    SetHasChanges(true);
}

void PagesModel::RotatePagesRequested(const QVariantList& list, bool clockwise) {
    LOG(INFO) << "Zarvel::PDF::PagesModel::RotatePagesRequested: rotate pages requested";
    if (!d->Allows(Impl::Right::EditPages, "RotatePagesRequested"))
        return;
    resetSearchResults();
    const auto controller = GetDocumentController();
    // Only sends the turns, 270 degrees standing for a quarter turn to the left. Measuring,
    // redrawing and the unsaved mark follow in the PageRotated handler.
    for (int index : ToIndexes(list))
        if (d->IsPage(index))
            controller->RotatePage(index, clockwise ? Rotation90 : Rotation270);
}

// The destination is a gap between pages, counted before the move: 0 is in front of the first page
// and the page count is behind the last. The result tells whether the pages were moved.
bool PagesModel::MovePagesRequested(const QVariantList& list, int destination) {
    const int pageCount = static_cast<int>(d->techData->PageCount());
    if (destination < 0 || destination > pageCount || list.isEmpty())
        return false;
    if (!d->Allows(Impl::Right::EditPages, "MovePagesRequested"))
        return false;
    resetSearchResults();
    // Pending objects and the selection belong to the pages where they are now.
    applyChangesToPdf();
    deselectText();
    try {
        std::vector<unsigned> indexes;
        for (int index : ToIndexes(list))
            indexes.push_back(static_cast<unsigned>(index));
        std::sort(indexes.begin(), indexes.end());
        const int n = static_cast<int>(indexes.size());
        const int first = static_cast<int>(indexes.front());
        const int last = static_cast<int>(indexes.back());
        GetDocumentController()->MovePages(indexes, destination);
        // The rows from `start` to `end` are those whose page may have changed. Moving pages 1 and
        // 2 to destination 5 of 8 gives start 1 and end min(7, max(2, 7)) = 7; moving pages 5 and
        // 6 to destination 2 gives rows 2 to 6.
        const int start = std::min(destination, first);
        const int count = GetPageCount();
        const int end = std::min(count - 1, std::max(last, destination + n));
        // The move is told as changed data, not as moved rows: rows keep their places, so each one
        // in the range has to be numbered, measured and drawn again for the page it now shows.
        d->techData->UpdateIndexes(start, end);
        for (int row = start; row <= end; ++row) {
            d->techData->GetOrGeneratePageInfo(row);
            d->techData->MarkImageAsInvalid(row);
        }
        emit dataChanged(index(start), index(end), {});
        // After a move towards the end the moved pages have left a gap in front of them: pages 1
        // and 2 moved to 5 now start at row 5 - 2 = 3. After a move towards the front they start
        // at the destination itself.
        RefreshPage(destination <= first ? destination : destination - n);
        SetHasChanges(true);
        return true;
    } catch (const std::exception& e) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::MovePagesRequested: " << e.what();
        emit unknownError();
        return false;
    }
}

void PagesModel::SavePagesRequested(const QVariantList& list, const QUrl& url) {
    LOG(INFO) << "Zarvel::PDF::PagesModel::SavePagesRequested: save pages to document requested";
    if (!d->Allows(Impl::Right::ExtractPages, "SavePagesRequested"))
        return;
    std::vector<unsigned> indexes;
    for (const QVariant& value : list)
        indexes.push_back(value.toUInt());
    if (!GetDocumentController()->SavePages(indexes, Util::ToIoPath(url.toLocalFile())))
        emit unknownError();
}

void PagesModel::SavePagesToImagesRequested(const QVariantList& list, const QUrl& url, bool override) {
    LOG(INFO) << "Zarvel::PDF::PagesModel::SavePagesToImagesRequested: save page to image requested";
    if (!d->Allows(Impl::Right::ExtractPages, "SavePagesToImagesRequested"))
        return;
    // "a.b.png" gives "a.b_page_1.png": the suffix is what follows the last dot.
    const QFileInfo chosen(url.toLocalFile());
    const QString fileName = url.fileName(QUrl::FullyDecoded);
    const int dot = fileName.lastIndexOf('.');
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot);
    const QString prefix = chosen.absolutePath() + '/' + base + "_page_";
    for (int index : ToIndexes(list)) {
        // File names count pages from 1: index 0 is saved as "_page_1".
        const QString name = prefix + QString::number(index + 1) + suffix;
        // The whole run stops at the first file that exists. The pages before it are already
        // written, and the signal names the index where it stopped.
        if (!override && QFileInfo::exists(name)) {
            emit fileExistsError(name, url, index);
            return;
        }
        try {
            // Thrown only to reach the handler below, which reports it; the loop then goes on with
            // the next page.
            if (!d->IsPage(index))
                throw std::out_of_range("no page " + std::to_string(index));
            // The convert window's rule: one resolution, tagged, whichever way a page is saved.
            const QImage image = Converter::DrawPageImage(*d->documentView->GetPage(index),
                                                          d->techData->GetOrGeneratePageInfo(index));
            // With an empty format QImageWriter picks the format from the suffix of the name.
            QImageWriter writer(name, QByteArray());
            if (!writer.write(image)) {
                const std::string text = "Failed to save page as \"" + name.toStdString() +
                                         "\": " + writer.errorString().toStdString();
                LOG(ERROR) << text;
                throw std::runtime_error("Zarvel::PDF::PagesModel::SavePagesToImagesRequested: " + text);
            }
        } catch (const std::exception&) {
            emit unknownError();
        }
    }
}

// Display factors

void PagesModel::ReleasePageImages() { d->techData->ReleasePageImages(); }

// Takes a percentage and keeps a factor: 150 becomes 1.5. Zero and negative values are refused,
// and the scale stays as it was.
void PagesModel::SetContentScale(int percent) {
    if (percent <= 0) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::SetContentScale: Wrong content scale request: " << percent;
        return;
    }
    LOG(INFO) << "Zarvel::PDF::PagesModel::SetContentScale: Content scale changing from " << d->contentScale * 100
              << " to " << percent;
    d->contentScale = percent / 100.0;
    d->techData->SetPageScale(d->contentScale);
    // With no rows there is no first or last index to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {});
}

void PagesModel::SetDotsPerInchMultiplier(double value) {
    d->dotsPerInchMultiplier = value;
    d->techData->SetDotsPerInchMultiplier(value);
}

void PagesModel::SetScreenScaleFactor(double value) {
    d->screenScaleFactor = value;
    d->techData->SetScreenScaleFactor(value);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {});
}

// Rounded, not cut off: 29 percent is kept as 0.29, and 0.29 * 100 is slightly below 29 in
// floating point, so a plain cast would give 28.
int PagesModel::getContentScale() { return static_cast<int>(std::lround(d->contentScale * 100)); }

int PagesModel::getPageWidth(int index) { return static_cast<int>(ScreenPageSize(index).width()); }
int PagesModel::getPageHeight(int index) { return static_cast<int>(ScreenPageSize(index).height()); }

// The page size times the display multiplier but without the content scale. An index outside the
// document gives 1 x 1, so callers do not get an empty size.
QSizeF PagesModel::ScreenPageSize(int index) {
    if (index < 0 || index >= d->documentView->GetPageCount())
        return {1, 1};
    // Computing the geometry here must not reach the views.
    const bool blocked = blockSignals(true);
    const auto info = d->techData->GetOrGeneratePageInfo(index);
    // Puts back the earlier state instead of simply unblocking, as a caller may have blocked the
    // signals already.
    blockSignals(blocked);
    return QSizeF(info.width, info.height) * d->dotsPerInchMultiplier;
}

// Writing changes and saving

bool PagesModel::ApplyChanges(bool reportFailure) {
    // The result tells whether something failed, so true is the bad case. Save passes false for
    // `reportFailure` because it reports the failure itself once the file has been written.
    const auto controller = GetDocumentController();
    bool anyFailed = false;
    // Objects hang on the page holders, so a page whose holder was never made has nothing to
    // write.
    for (unsigned i : d->techData->MadePageIndexes()) {
        UI::Page* page = d->techData->MadePageOrNull(i);
        // A new applier for each page, so that its flags tell whether this very page has to be
        // drawn again.
        PageChangesApplier applier(controller, static_cast<int>(i));
        page->ForEach(applier);
        if (applier.AnyApplied()) {
            d->techData->MarkImageAsInvalid(i);
            RefreshPage(static_cast<int>(i));
        }
        anyFailed = anyFailed || applier.AnyFailed();
    }
    // A parsed object left with nothing to write (an emptied text) stays out of the page: removing
    // it ends its undo block.
    const auto parsed = d->parsedObjects;
    // The loop runs over a copy, so it is not disturbed if removing an object changes the model's
    // own collection.
    for (const auto& object : parsed)
        if (object && !object->IsModified() && object->GetState() != PageObject::State::Applied &&
            object->GetState() != PageObject::State::Removed) {
            // A text that still has its content but was not modified is noted before its removal,
            // which sets it apart from one the user has emptied.
            if (const auto* text = qobject_cast<const TextPageObject*>(object.data()); text && !text->GetText().isEmpty())
                d->untouchedParsed.insert(object.data());
            object->Remove();
        }
    if (anyFailed) {
        LOG(ERROR) << "some page objects weren't saved to PDF";
        if (reportFailure)
            emit unknownError();
    }
    // Comes last and also runs after failures, so that what is typed in a form field is still
    // committed.
    CommitPendingEdits();
    return anyFailed;
}

void PagesModel::applyChangesToPdf() { ApplyChanges(); }

void PagesModel::CommitPendingEdits() {
    // The page with the focus is noted before the commit and again after it; the redraw comes when
    // `refresh` goes out of scope.
    EditedPagesRefresh refresh(*this);
    GetDocumentController()->CommitFormField();
}

bool PagesModel::SaveDocument(SaveDone done) { return Save(nullptr, std::move(done)); }

bool PagesModel::SaveDocumentAs(const QString& path, SaveDone done) {
    // An empty target is how WriteInBackground asks the engine to write over the document's own
    // file, so an empty path must not get that far.
    if (path.isEmpty())
        throw std::invalid_argument("File path must be not empty on save.");
    return Save(&path, std::move(done));
}

// A null path means writing over the document's own file. The return value only tells whether
// writing has started; how it ended comes later through `done` and the signals.
bool PagesModel::Save(const QString* path, SaveDone done) {
    // Only one save runs at a time. When the call is refused here or just below, `done` is not
    // called and the return value is all the caller gets.
    if (d->saving) {
        LOG(WARNING) << "Zarvel::PDF::PagesModel::Save: the document is being saved already";
        return false;
    }
    // Part of what the document shows would come from another program's rewrite of the file:
    // written over it, the mix would pass for the user's version. Save As writes what there is.
    if (!path && d->file->VersionLost()) {
        LOG(WARNING) << "Zarvel::PDF::PagesModel::Save: the file was rewritten by another program and the document "
                        "has no copy of its own; not saved over it";
        emit fileSaveError(tr("another program has rewritten the file"));
        return false;
    }
    // What could be written is saved; an object that could not be is reported as a failed save,
    // so the document keeps its changes and the user hears of it.
    const bool anyFailed = ApplyChanges(false);
    // A copy, because the answer comes after this call has returned and the caller's string may be
    // gone by then.
    const QString target = path ? *path : QString();
    const WriteKind kind = path ? WriteKind::SaveAs : WriteKind::Save;
    const bool started = WriteInBackground(
        kind, target,
        [this, kind, target, anyFailed](bool saved, const QString& problem) {
            if (!saved) {
                emit fileSaveError(problem);
                return false;
            }
            // The document takes its new path only after the file has been written; a failed Save
            // As leaves it at the old one.
            if (kind == WriteKind::SaveAs)
                d->filePath = target;
            d->file->Synced(d->filePath);
            emit DocumentSaved(Util::ToIoPath(d->filePath));
            // The file is written and announced, but the saved mark is not moved, so the document
            // goes on counting as changed.
            if (anyFailed) {
                LOG(ERROR) << "Zarvel::PDF::PagesModel::Save: saved without the page objects that could not be written";
                emit fileSaveError(tr("some of the objects added to its pages could not be written"));
                return false;
            }
            const uint64_t mark = GetUndoRedoController()->HistoryMark();
            // The mark is cleared two turns of the event loop later, while the true returned below
            // reaches the callbacks at once. A callback that asks HasChanges may therefore still
            // see the old answer.
            AfterPendingReports([this, mark] {
                d->savedMark = mark;
                FollowHistory();
            });
            return true;
        },
        std::move(done));
    if (!started)
        emit fileSaveError(tr("the document cannot be written now"));
    return started;
}

// Shared by Save, Save As and the temporary copy. `report` is the model's own follow-up and
// decides the result the callbacks hear; it runs only if the model still exists. `done` belongs to
// the caller of this save, and the list in `afterSave` to those who asked to be told meanwhile.
bool PagesModel::WriteInBackground(WriteKind kind, const QString& path, Report report, SaveDone done) {
    QPointer<PagesModel> alive(this);
    // The answer comes from the event loop: the model reports it, then the caller and those
    // waiting hear it. Of a model gone meanwhile they hear only whether the file was written.
    auto answer = [alive, report = std::move(report), done = std::move(done)](bool saved, const std::string& why) {
        LOG(INFO) << "Zarvel::PDF::PagesModel: saving ended: " << (saved ? "written" : "not written: " + why);
        std::vector<SaveDone> waiting;
        bool result = saved;
        if (alive) {
            // The list is taken out and the flag cleared before anyone is called, so a callback
            // can start another save or wait for it. Such a new entry goes to the next save and is
            // not called in this round.
            waiting.swap(alive->d->afterSave);
            alive->d->saving = false;
            emit alive->savingChanged(false);
            result = report(saved, QString::fromStdString(why));
        }
        // From here on only local values are used, so a callback may even delete the model.
        if (done)
            done(result);
        for (const auto& wait : waiting)
            wait(result);
    };
    const auto controller = GetDocumentController();
    // For a plain save the path stays empty, which stands for the document's own file. A copy goes
    // through a call of its own below.
    const ioPath target = kind == WriteKind::Save ? ioPath() : Util::ToIoPath(path);
    const bool started = kind == WriteKind::Copy ? controller->SaveCopyInBackground(target, std::move(answer))
                                                 : controller->SaveInBackground(target, std::move(answer));
    if (!started)
        return false;
    LOG(INFO) << "Zarvel::PDF::PagesModel: saving started";
    // Can be set after the start because the answer comes from the event loop and cannot clear the
    // flag before this line.
    d->saving = true;
    emit savingChanged(true);
    return true;
}

bool PagesModel::IsSaving() const { return d->saving; }

// False means that no save is running and the callback was not kept: the caller has to go on by
// itself instead of waiting.
bool PagesModel::AfterSave(SaveDone done) {
    if (!d->saving || !done)
        return false;
    d->afterSave.push_back(std::move(done));
    return true;
}

// Writes the document to another file without making that its own: the path and the saved mark
// stay, so unsaved changes remain unsaved.
bool PagesModel::SaveTemporaryCopy(const QString& path, SaveDone done) {
    if (d->saving) {
        LOG(WARNING) << "Zarvel::PDF::PagesModel::SaveTemporaryCopy: the document is being saved";
        return false;
    }
    // True means that some object could not be written. Save goes on in that case, but here no
    // copy is made.
    if (ApplyChanges())
        return false;
    const bool started = WriteInBackground(
        WriteKind::Copy, path,
        [this](bool saved, const QString&) {
            if (!saved)
                emit fileSaveError(tr("the copy could not be written"));
            return saved;
        },
        std::move(done));
    if (!started)
        emit fileSaveError(tr("the copy could not be written"));
    return started;
}

void PagesModel::Print(std::function<void(const PrintDialogParams&)> printed) {
    // Written first, so that objects still waiting on the pages appear in print.
    applyChangesToPdf();
    const ioPath path = d->documentView->GetFilePath();
    if (d->documentView->IsPrintProtected()) {
        LOG(INFO) << "Document with name " << path.utf8string() << " is print protected";
        return;
    }
    d->printWorker->SetLowResolutionMode(d->documentView->IsPrintLowResolution());
    d->printWorker->Print(d->currentPageIndex, [printed = std::move(printed)](const auto& params) {
        // Empty parameters mean there is nothing to pass on, so the caller's callback is not
        // called then.
        if (params)
            printed(*params);
    });
}

void PagesModel::appendFiles(QVariantMap infoOpening, int index) {
    LOG(INFO) << "Append files";
    resetSearchResults();
    // The lists are taken out of the map, so what is left describes the opening in general. The
    // loop below adds the address and id of each file and hands the map to the statistics.
    const QList<QUrl> urls = Util::VariantToUrlList(infoOpening.take("urls"));
    const QStringList passwords = Util::VariantToStringList(infoOpening.take("passwords"));
    const QStringList titles = Util::VariantToStringList(infoOpening.take("titles"));
    // Only logged: files without a password of their own are opened with an empty one. With 3
    // addresses and 1 password that goes for the second and third file.
    if (urls.size() != passwords.size() && !passwords.isEmpty())
        LOG(ERROR) << "Zarvel::PDF::PagesModel::appendFiles: Different number of URLs and passwords.";
    const auto registry = d->registry.lock();
    if (!registry) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::appendFiles: the document registry has gone; nothing appended";
        for (const QUrl& url : urls)
            emit appendError(url.toLocalFile());
        return;
    }
    // Asked once for all files. If pages may not be added, the loop still runs and reports an
    // error for each file.
    const bool editable = d->Allows(Impl::Right::EditPages, "appendFiles");
    const int startIndex = index;
    int next = index;
    for (int k = 0; k < urls.size(); ++k) {
        const QString localFile = urls[k].toLocalFile();
        const ioPath path = Util::ToIoPath(localFile);
        if (!editable || !QFileInfo::exists(localFile)) {
            emit appendError(localFile);
            continue;
        }
        const auto opened = passwords.isEmpty()
                                ? registry->Open(path)
                                : registry->Open(path, k < passwords.size() ? passwords[k].toStdString() : std::string());
        const long long id = opened.first;
        const std::string title = titles.value(k).toStdString();
        const std::optional<int> inserted =
            id < 0 ? std::nullopt : AppendDocument(id, next, k < titles.size() ? &title : nullptr);
        if (!inserted) {
            // A negative id means the file was not opened, so there is nothing to close. An opened
            // file is closed here on refusal or at the end of the round, once its pages are
            // copied.
            if (id >= 0)
                registry->Close(id);
            emit appendError(localFile);
            continue;
        }
        // Keeps the files in their order: starting at index 4, a file of 3 pages moves the next
        // one to 7. If that one has 2 pages, the signal after the loop reports start 4 and count
        // 5.
        next += *inserted;
        infoOpening.insert("url", urls[k]);
        infoOpening.insert("documentId", static_cast<qlonglong>(id));
        if (d->fileOpenedTrackable)
            d->fileOpenedTrackable->TrackFileOpened(Statistics::ToStatisticsOpeningInfo(infoOpening));
        registry->Close(id);
    }
    emit pagesInserted(static_cast<int>(d->documentId), startIndex, next - startIndex);
}

// An empty result means the source was refused before any import. The source document stays open
// in either case; closing it is up to the caller.
std::optional<int> PagesModel::AppendDocument(long long sourceDocumentId, int index, const std::string* mergeTitle) {
    const auto registry = d->registry.lock();
    if (!registry || !d->Allows(Impl::Right::EditPages, "appendFiles"))
        return std::nullopt;
    const auto view = registry->GetView(sourceDocumentId);
    // A file the engine repaired down to no pages is as unreadable as one it cannot open.
    if (view->GetPageCount() <= 0 || view->IsExtractingPagesProtected()) {
        LOG(WARNING) << "Zarvel::PDF::PagesModel::appendFiles: "
                     << "the appended document has no pages or does not allow extracting them";
        return std::nullopt;
    }
    VLOG(30) << "Zarvel::PDF::PagesModel::appendFiles: import after: " << index;
    resetSearchResults();
    return ImportDocumentPages(static_cast<uint64_t>(sourceDocumentId), static_cast<unsigned>(index), mergeTitle);
}

// Document state

void PagesModel::saveDocState() { d->StoreLastPage(); }

void PagesModel::restoreDocState() {
    const ioPath path = d->documentView->GetFilePath();
    if (path.empty() || !d->documentStateSettings)
        return;
    const int page = d->documentStateSettings->GetLastOpenedPage(path);
    // The casts cover both ends in one comparison: a stored -1 becomes the largest unsigned value
    // and fails like a page past the end.
    if (static_cast<unsigned>(page) < static_cast<unsigned>(d->documentView->GetPageCount()))
        emit showDestination(page, 0, 0);
}

// The first change is stored at once and starts the timer; later ones only set a flag until it
// ends. Turning to pages 3, 4 and 5 within one interval stores 3 immediately and 5 when the timer
// fires, while 4 is never written.
void PagesModel::setCurrentPageIndex(int pageIndex) {
    d->currentPageIndex = pageIndex;
    if (d->lastPageTimer.isActive()) {
        d->lastPagePending = true;
        return;
    }
    d->StoreLastPage();
    d->lastPageTimer.start();
}

// A document without a file path counts as temporary.
bool PagesModel::containsTempDoc() { return d->documentView->GetFilePath().empty(); }
int PagesModel::getDocumentId() { return static_cast<int>(d->documentId); }

// Permissions

bool PagesModel::isEditContentProtected() { return d->documentView->IsEditContentProtected(); }
bool PagesModel::isEditPagesProtected() { return d->documentView->IsEditPagesProtected(); }
bool PagesModel::isCopyTextAndGraphicsProtected() { return d->documentView->IsCopyTextAndGraphicsProtected(); }
bool PagesModel::isExtractingPagesProtected() { return d->documentView->IsExtractingPagesProtected(); }
bool PagesModel::isPrintProtected() { return d->documentView->IsPrintProtected(); }
bool PagesModel::isPrintLowResolution() { return d->documentView->IsPrintLowResolution(); }

// Links

bool PagesModel::isInsideLinkArea(int index, double x, double y) {
    if (!d->IsPage(index))
        return false;
    return d->documentView->GetPage(index)->IsInsideLink(d->ToPage(index, x, y));
}

void PagesModel::handleLink(int index, double x, double y) {
    if (!d->IsPage(index))
        return;
    try {
        const LinkInfo link = d->documentView->GetPage(index)->GetLink(d->ToPage(index, x, y));
        // A destination inside the document goes before an address, so a link that has both stays
        // in the document.
        if (link.destinationPage >= 0) {
            VLOG(30) << "Follow link (destination)";
            if (!d->IsPage(link.destinationPage)) {
                LOG(WARNING) << "Link destination page " << link.destinationPage << " is not in the document";
                return;
            }
            // The destination point is in the destination page's coordinates.
            const QPointF point = d->techData->Page(link.destinationPage)->GetTransformer().MapToView(
                QPointF(link.x, link.y));
            emit showDestination(link.destinationPage, point.x(), point.y());
        } else if (!link.url.empty()) {
            VLOG(30) << "Follow link (url)";
            const QUrl url(QString::fromLatin1(link.url.c_str()), QUrl::TolerantMode);
            const QString scheme = url.scheme().toLower();
            // openUrl hands an address to whatever program the system has registered for its
            // scheme, so only web and mail schemes pass. A relative address such as "page.html"
            // has no scheme and is refused too.
            if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) {
                LOG(WARNING) << "Link not opened: only http, https and mailto links are followed";
                emit linkNotOpened(QCoreApplication::translate(
                    "PagesModel", "This link was not opened: only links to web pages and e-mail addresses are followed."));
                return;
            }
            QDesktopServices::openUrl(url);
        } else {
            LOG(WARNING) << "empty link";
            emit linkNotOpened(QCoreApplication::translate(
                "PagesModel", "This link was not opened: its action (such as starting a program) is not followed."));
        }
    } catch (const std::exception& e) {
        LOG(ERROR) << "handleLink failed: " << e.what();
        emit unknownError();
    }
}

// Form fields

namespace {
// Folds the separate flags into one bit mask; with none of them set the result is 0.
KeyModifiers ToModifiers(bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod, bool metaMod, bool keypadMod) {
    return (shiftMod ? Shift : 0) | (ctrlMod ? Ctrl : 0) | (altMod ? Alt : 0) | (metaMod ? Meta : 0) |
           (keypadMod ? Keypad : 0) | (isAutoRepeat ? AutoRepeat : 0);
}
}  // namespace

// Meant to live around one form call: it notes the page with the focus when made and again when
// destroyed, then redraws both. A click that moves the focus from page 2 to page 4 changes how
// both look.
EditedPagesRefresh::EditedPagesRefresh(PagesModel& model_)
    : model(model_), controller(model_.GetDocumentController()) {
    CollectFocusedPage();
}

EditedPagesRefresh::~EditedPagesRefresh() {
    CollectFocusedPage();
    for (int page : pages) {
        // The call in between may have changed the page list, so each number is checked against
        // the rows there are now.
        if (page < 0 || page >= model.rowCount())
            continue;
        model.d->techData->MarkImageAsInvalid(page);
        model.RefreshPage(page);
    }
}

void EditedPagesRefresh::CollectFocusedPage() {
    if (const auto page = controller->GetFocusedFormFieldPage())
        pages.insert(*page);
}

// Gives -1 for an index that is no page; otherwise the number comes from the engine.
int PagesModel::typeInsideFormField(int index, double x, double y) {
    if (!d->IsPage(index)) {
        emit unknownError();
        return -1;
    }
    return d->documentView->GetPage(index)->GetFormFieldType(d->ToPage(index, x, y));
}

bool PagesModel::focusFormField(int index, double x, double y, int mouseModifiers) {
    if (!d->IsPage(index)) {
        emit unknownError();
        return false;
    }
    const QPointF point = d->ToPage(index, x, y);
    // Only Shift and Control are passed on for a click; other modifiers are dropped.
    const KeyModifiers modifiers = ((mouseModifiers & Qt::ShiftModifier) ? Shift : 0) |
                                   ((mouseModifiers & Qt::ControlModifier) ? Ctrl : 0);
    // Declared before the engine call in the return statement, so its destructor runs after the
    // call and finds the new focus. The form methods below rely on the same order.
    EditedPagesRefresh refresh(*this);
    return GetDocumentController()->FocusFormField(index, point, modifiers);
}

QVariantMap PagesModel::formFieldChoices() {
    // Stays -1 if the engine reports no chosen option.
    int chosen = -1;
    QStringList options;
    for (const std::wstring& option : GetDocumentController()->GetFormFieldOptions(&chosen))
        options << QString::fromStdWString(option);
    return {{"options", options}, {"chosen", chosen}};
}

bool PagesModel::chooseFormFieldOption(int index) {
    EditedPagesRefresh refresh(*this);
    return GetDocumentController()->ChooseFormFieldOption(index);
}

bool PagesModel::formFieldOnKeyDown(int key, bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod,
                                    bool metaMod, bool keypadMod) {
    EditedPagesRefresh refresh(*this);
    return GetDocumentController()->FormFieldKey(
        key, ToModifiers(isAutoRepeat, shiftMod, ctrlMod, altMod, metaMod, keypadMod), true);
}

bool PagesModel::formFieldOnKeyUp(int key, bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod,
                                  bool metaMod, bool keypadMod) {
    EditedPagesRefresh refresh(*this);
    return GetDocumentController()->FormFieldKey(
        key, ToModifiers(isAutoRepeat, shiftMod, ctrlMod, altMod, metaMod, keypadMod), false);
}

bool PagesModel::formFieldOnChar(QString key, bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod,
                                 bool metaMod, bool keypadMod) {
    // Keys such as Shift bring no text, and at(0) below needs at least one character.
    if (key.isEmpty())
        return false;
    EditedPagesRefresh refresh(*this);
    return GetDocumentController()->FormFieldChar(
        key.at(0).unicode(), ToModifiers(isAutoRepeat, shiftMod, ctrlMod, altMod, metaMod, keypadMod));
}

}  // namespace Zarvel::PDF
