/*
 * Builds the set-up the page model tests stand on: a registry over the real engine, models opened
 * through it, and a decorated document view that feeds one failure in. A test makes a registry,
 * opens a file to get an id, and hands both to a model, whose sizes are asked for and whose queued
 * work is drained before the test sees it. The decorator works in layers, the view wrapping each
 * page it returns and the page answering object queries with a made-up image. The remaining
 * helpers turn a row into its page holder, its coordinates or the number drawn on it. Draining
 * needs a running Qt application object.
 */
#include "Harness.h"

#include <Foliandra/Model/Page.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageObjectInfo.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>
#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>

#include <stdexcept>

namespace Zarvel::PDF::Testing {

namespace {

// Consistent in everything but its format, so a refusal can only come from the format: 2 pixels of
// 4 bytes make a stride of 8, and 2 rows of 8 fill the 16 bytes.
class UnknownBitmap : public IBitmap {
public:
    int GetFormat() const override { return 99; }
    int GetWidth() const override { return 2; }
    int GetHeight() const override { return 2; }
    int GetStride() const override { return 8; }
    const uint8_t* GetData() const override { return pixels; }
    uint8_t pixels[16] = {};
};

// Claims an image and no text, so callers take the image path and get as far as converting the
// bitmap. The bitmap is a member, so the pointer handed out is valid only while this object lives.
class UnconvertibleImage : public IPageObjectInfo {
public:
    bool HasImage() const override { return true; }
    TransformMatrix GetImageTransform() const override { return {10, 0, 0, 10, 0, 0}; }
    const IBitmap* GetImageBitmap() const override { return &bitmap; }
    bool HasText() const override { return false; }
    TextFrame GetTextFrame() const override { return {}; }
    UnknownBitmap bitmap;
};

// Hit tests and bounds still come from the real page, so a point on a real image is found as usual
// and the difference shows up only when the object's content is fetched. The wrapped page must not
// be null, since the calls go straight through it.
class InjectingPage : public IPageView {
public:
    explicit InjectingPage(std::shared_ptr<IPageView> real_) : real(std::move(real_)) {}
    std::optional<PageInfo> GetPageInfo() const override { return real->GetPageInfo(); }
    void CancelPageInfoRequest() override { real->CancelPageInfoRequest(); }
    void CancelImageRequest(ViewType type) override { real->CancelImageRequest(type); }
    QImage RenderImage(const QSizeF& size) override { return real->RenderImage(size); }
    void RequestFittedImage(double maxSide, std::function<void(QImage)> done) override {
        real->RequestFittedImage(maxSide, std::move(done));
    }
    QImage RenderImage(const QSizeF& size, ViewType type) override { return real->RenderImage(size, type); }
    void RequestImage(const QSizeF& size, ViewType type) override { real->RequestImage(size, type); }
    PageInfo GeneratePageInfo() override { return real->GeneratePageInfo(); }
    void RequestPageInfo() override { real->RequestPageInfo(); }
    bool IsInsideLink(const QPointF& point) override { return real->IsInsideLink(point); }
    LinkInfo GetLink(const QPointF& point) override { return real->GetLink(point); }
    // The point is ignored, so even an empty spot yields an image. Each call makes a new object
    // that the caller owns.
    std::unique_ptr<IPageObjectInfo> GetObjectAt(const QPointF&) override { return std::make_unique<UnconvertibleImage>(); }
    Box GetObjectBounds(const QPointF& point, int type) override { return real->GetObjectBounds(point, type); }
    bool IsInsideObject(const QPointF& point, int type) override { return real->IsInsideObject(point, type); }
    TextIds GetTextIdsAt(const QPointF& point) override { return real->GetTextIdsAt(point); }
    std::shared_ptr<ITextModel> GetTextModel(const TextIds& ids) override { return real->GetTextModel(ids); }
    std::pair<Box, std::wstring> GetTextBounds(const TextIds& ids) override { return real->GetTextBounds(ids); }
    std::optional<AnnotationProperties> GetAnnotation(const QPointF& point) override { return real->GetAnnotation(point); }
    void RemoveAnnotation(const QPointF& point) override { real->RemoveAnnotation(point); }
    std::optional<uint32_t> GetAnnotationType(const QPointF& point) override { return real->GetAnnotationType(point); }
    std::shared_ptr<ITextObject> GetTextProvider() override { return real->GetTextProvider(); }
    int GetFormFieldType(const QPointF& point) override { return real->GetFormFieldType(point); }
    std::wstring GetFormFieldSelectedText() override { return real->GetFormFieldSelectedText(); }

private:
    std::shared_ptr<IPageView> real;
};

// Change informers are registered with the real view, so they hear of changes to the real document
// and not of this wrapper.
class InjectingView : public IDocumentView {
public:
    explicit InjectingView(std::shared_ptr<IDocumentView> real_) : real(std::move(real_)) {}
    void AddChangeInformer(IDocumentChangeInformer* informer) override { real->AddChangeInformer(informer); }
    void RemoveChangeInformer(IDocumentChangeInformer* informer) override { real->RemoveChangeInformer(informer); }
    int GetPageCount() const override { return real->GetPageCount(); }
    std::map<std::string, std::string> GetMetadata() const override { return real->GetMetadata(); }
    ioPath GetFilePath() const override { return real->GetFilePath(); }
    FileIdentity GetFileIdentity() const override { return real->GetFileIdentity(); }
    bool KeepsItsBytes() const override { return real->KeepsItsBytes(); }
    bool IsEditContentProtected() const override { return real->IsEditContentProtected(); }
    bool IsEditPagesProtected() const override { return real->IsEditPagesProtected(); }
    bool IsCopyTextAndGraphicsProtected() const override { return real->IsCopyTextAndGraphicsProtected(); }
    bool IsExtractingPagesProtected() const override { return real->IsExtractingPagesProtected(); }
    bool IsPrintProtected() const override { return real->IsPrintProtected(); }
    bool IsPrintLowResolution() const override { return real->IsPrintLowResolution(); }
    long long StartSearch(int firstPage, const std::wstring& text) override { return real->StartSearch(firstPage, text); }
    void StopSearch(long long searchId) override { real->StopSearch(searchId); }
    // Each call makes a new wrapper, so two calls for one index give different pointers although
    // the real page behind them may be the same.
    std::shared_ptr<IPageView> GetPage(int index) override { return std::make_shared<InjectingPage>(real->GetPage(index)); }

private:
    std::shared_ptr<IDocumentView> real;
};

}  // namespace

std::shared_ptr<IDocumentView> WithUnconvertibleImages(std::shared_ptr<IDocumentView> real) {
    return std::make_shared<InjectingView>(std::move(real));
}

// The tap is the outer layer, so a call made through it can be recorded or refused before the real
// registry sees it. Each call builds a separate registry, which keeps recorded calls and armed
// refusals from leaking between tests.
std::shared_ptr<TapRegistry> MakeRegistry() {
    return std::make_shared<TapRegistry>(
        std::make_shared<Core::DocumentRegistry>(std::make_shared<Fonts::LazySystemFontProviderFactory>()));
}

void Settle() {
    // Handling one event can post another, so a single pass is not enough. The eight rounds bound
    // the wait: work that needs a longer chain of events, or a slower thread, may still be
    // outstanding on return.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The id must come from a successful open on this same registry, as it is cast to unsigned and a
// negative one would turn into a huge number.
std::unique_ptr<PagesModel> MakeModel(const std::shared_ptr<IDocumentRegistry>& registry, long long id,
                                      const QString& path, const ModelOptions& options) {
    auto model = std::make_unique<PagesModel>(static_cast<uint64_t>(id), path, nullptr, registry, options.documentState,
                                              options.fileOpened, nullptr, nullptr,
                                              std::make_shared<Fonts::LazySystemFontProviderFactory>());
    // Set before any size is asked for, so view coordinates do not depend on the screen the tests
    // run on.
    model->SetDotsPerInchMultiplier(1.0);
    for (int i = 0; i < model->rowCount(); ++i)
        model->GetPageSize(i);
    // Reports queued while the model was being built are delivered here, before a test attaches
    // its spies and starts counting.
    Settle();
    return model;
}

std::unique_ptr<PagesModel> OpenModel(const std::shared_ptr<TapRegistry>& registry, const std::string& path,
                                      const ModelOptions& options) {
    const auto [id, needsPassword] = registry->Open(ioPath(path));
    // A negative id means the open failed. Throwing ends the test at once instead of letting it go
    // on with a model of no document.
    if (id < 0)
        throw std::runtime_error("cannot open " + path);
    return MakeModel(registry, id, QString::fromStdString(path), options);
}

// The QPointer is unwrapped to a raw pointer, which no longer turns null when the page is
// destroyed, so use it at once and do not keep it across changes to the model.
UI::Page* Holder(PagesModel& model, int row) {
    return model.data(model.index(row), PagesModel::PageDataRole).value<QPointer<UI::Page>>().data();
}

QPointF ToView(PagesModel& model, int row, QPointF pdf) { return Holder(model, row)->GetTransformer().MapToView(pdf); }

// Reads the numbers back from rendered pixels, so the result shows which pages are really drawn in
// which row and not what the model believes about their order.
std::vector<int> PageNumbers(PagesModel& model) {
    std::vector<int> numbers;
    for (int i = 0; i < model.rowCount(); ++i)
        numbers.push_back(Test::Fixtures::ReadPageNumber(model.RenderPageImage(i, QSize(60, 80))));
    return numbers;
}

}  // namespace Zarvel::PDF::Testing
