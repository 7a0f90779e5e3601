// Page objects of the pages model and the helpers that write them into the PDF.
#include "Harness.h"

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PageChanges.h>
#include <FontsProvider/IFontProvider.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/TextModel.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <SaveAnswer.h>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = Zarvel::Test::Fixtures;

// Every test gets its own directory and registry. The directory is declared first and so destroyed
// last, after the fixture has let go of the registry that works on the files in it.
class PageObjectsTest : public ::testing::Test {
protected:
    // Goes to the engine's view through the registry and past the model, so it shows what is in
    // the PDF itself and not objects still pending in the page holder. Points given to this page
    // are in PDF coordinates, while the model's methods take view coordinates.
    std::shared_ptr<IPageView> EnginePage(PagesModel& model, int row) {
        return registry->GetView(model.getDocumentId())->GetPage(row);
    }
    // The second argument of GetText is the last index, inclusive: 11 symbols are read as 0 to 10.
    // An empty page would give a last index of -1, hence the check.
    std::wstring PageText(PagesModel& model, int row) {
        auto text = EnginePage(model, row)->GetTextProvider();
        return text->GetSymbolCount() ? text->GetText(0, text->GetSymbolCount() - 1) : std::wstring();
    }
    // The counter gives each call its own file name, saved1.pdf and then saved2.pdf, so a second
    // reopening does not write over a file that is already open. A failed save is recorded but
    // does not stop the helper.
    std::unique_ptr<PagesModel> Reopen(PagesModel& model) {
        const QString path = dir.filePath(QString("saved%1.pdf").arg(++files));
        EXPECT_TRUE(WaitSaveAs(model, path));
        return OpenModel(registry, path.toStdString());
    }
    std::string Path(const char* name) { return dir.filePathUtf8(name); }

    Zarvel::Test::TempDir dir;
    std::shared_ptr<TapRegistry> registry = MakeRegistry();
    int files = 0;
};

// An image is shrunk to fit half the page and never enlarged. On a 600 by 800 page, 2000x1000
// becomes 300x150, while 100x100 keeps its size. On 595 by 842, half the width is taken as 297,
// and 4000x3000 gives a height of about 223.
TEST_F(PageObjectsTest, ImagesAreFittedTurnedWithThePageAndCentred) {
    struct Row {
        double pageWidth, pageHeight;
        int imageWidth, imageHeight;
        int width, height;
    };
    const Row rows[] = {{600, 800, 2000, 1000, 300, 150}, {600, 800, 100, 100, 100, 100}, {595, 842, 4000, 3000, 297, 223}};
    for (const Row& row : rows) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            for (bool shown : {true, false}) {
                SCOPED_TRACE(testing::Message() << row.imageWidth << "x" << row.imageHeight << " rotation " << rotation
                                                << (shown ? " shown" : " never shown"));
                const std::string path = Path("placement.pdf");
                ASSERT_TRUE(F::WriteNumberCodedPdf(path, {{row.pageWidth, row.pageHeight, 90 * rotation}}));
                const long long id = registry->Open(ioPath(path)).first;
                // The second branch bypasses MakeModel, so no page size has been asked for when
                // the image is added and the placement has to obtain the geometry by itself.
                auto model = shown ? MakeModel(registry, id, QString::fromStdString(path))
                                   : std::make_unique<PagesModel>(id, QString::fromStdString(path), nullptr, registry,
                                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
                QImage image(row.imageWidth, row.imageHeight, QImage::Format_RGB32);
                image.fill(Qt::darkGreen);
                const int index = model->AddImageObject(image, 0, 40, 50);
                ASSERT_GE(index, 0);
                const QMatrix placed = Holder(*model, 0)->GetPageObject(index)->MapByPageMatrix();
                // The object's matrix maps the unit square onto the page, so the mapped square is
                // the area the image covers.
                const QRectF drawn = placed.mapRect(QRectF(0, 0, 1, 1));
                // On a page turned by 90 or 270 degrees the image must look upright to the reader,
                // so in the page's own unrotated space its width and height change places: 300x150
                // is stored as 150 wide and 300 high.
                const bool across = rotation % 2 == 1;
                EXPECT_NEAR(drawn.width(), across ? row.height : row.width, 1e-6);
                EXPECT_NEAR(drawn.height(), across ? row.width : row.height, 1e-6);
                // The point passed to AddImageObject is in view coordinates and names the image's
                // centre, not a corner, so it is mapped back to the page before comparing.
                const QPointF centre = Holder(*model, 0)->GetTransformer().MapToPage({40, 50});
                EXPECT_NEAR(drawn.center().x(), centre.x(), 1);
                EXPECT_NEAR(drawn.center().y(), centre.y(), 1);
                EXPECT_TRUE(model->HasChanges());
            }
        }
    }
}

// Takes an image, typed text and a highlight through the whole path: pending in the page holder,
// written by the save, then read from the reopened file by the engine and by the model.
TEST_F(PageObjectsTest, ObjectsAppliedAndSavedAreFoundAfterReopening) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(F::WriteTextPdf(path, {{"alpha beta"}, {"gamma delta"}}));
    auto model = OpenModel(registry, path);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QPointF imageAt = ToView(*model, 0, {300, 300});
    ASSERT_GE(model->AddImageObject(image, 0, imageAt.x(), imageAt.y()), 0);

    const QPointF textAt = ToView(*model, 0, {200, 200});
    const int textIndex = model->addText(0, "Liberation Sans", "Regular", 12, Qt::red, textAt.x(), textAt.y());
    auto* text = qobject_cast<TextPageObject*>(Holder(*model, 0)->GetPageObject(textIndex).data());
    ASSERT_NE(text, nullptr);
    // Glyph positions are offsets within the text object, so the letters sit at 0 and 8. The
    // object's own place on the page comes from addText.
    double pen = 0;
    for (wchar_t c : std::wstring(L"Hi")) {
        Core::GlyphModel glyph;
        glyph.SetFontFamily("Liberation Sans");
        glyph.SetFontStyle("Regular");
        glyph.SetFontSize(12);
        glyph.SetColor({255, 0, 0, 255});
        glyph.SetCharacter(c);
        TransformMatrix position;
        position.dx = pen;
        glyph.SetTransform(position);
        pen += 8;
        // Inserting at the current glyph count appends, which keeps the letters in typing order.
        text->AddGlyph(text->GetEngineTextModel()->GetGlyphCount(), std::move(glyph));
    }

    // A highlight over the selected words of both pages, in the caller's colour.
    for (int page = 0; page < 2; ++page) {
        model->selectAllTextInPage(page);
    }
    // A kind this call does not support is turned down with -1 and leaves the selection in place,
    // since the highlight that follows still needs it.
    EXPECT_EQ(model->addAnnotation(6), -1);
    // One call covers the selection on both pages but returns a single index, so the objects are
    // looked up below by type on each page.
    const int highlight = model->addAnnotation(9, {{"color", "#00ff00"}});
    ASSERT_GE(highlight, 0);
    for (int page = 0; page < 2; ++page) {
        auto* object = qobject_cast<HighlightPageObject*>(
            Holder(*model, page)->GetPageObjectByType(PageObject::Highlight).data());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetColor().green(), 255);
    }
    model->deselectText();

    auto reopened = Reopen(*model);
    EXPECT_TRUE(EnginePage(*reopened, 0)->IsInsideObject({300, 300}, PageObject::Image));
    EXPECT_NE(PageText(*reopened, 0).find(L"Hi"), std::wstring::npos);
    // A point a little inside the first word of the fixture, in PDF coordinates. The engine page
    // takes it as it is, while the model needs it converted with ToView.
    const QPointF word(F::kTextLeft + 10, F::kTextTop + 8);
    EXPECT_EQ(EnginePage(*reopened, 1)->GetAnnotationType(word), std::optional<uint32_t>(9));
    EXPECT_EQ(reopened->checkIfInsideAnnotationAndGetType(1, ToView(*reopened, 1, word).x(), ToView(*reopened, 1, word).y()),
              9);
    // Row 7 does not exist in this document of two pages. The answer is 0, meaning no annotation,
    // and not an error.
    EXPECT_EQ(reopened->checkIfInsideAnnotationAndGetType(7, 0, 0), 0);
}

// A changed object of a kind the PDF has no record for (a highlight always has one while changed).
class UnwritableObject : public PageObject {
public:
    UnwritableObject() : PageObject(QMatrix(), State::New) {}
    // Constant, so the applier sees a pending change whatever state the object is in and has to
    // try to write it.
    bool IsModified() const override { return true; }
};

// An applier is bound to one page and collects results over all the objects passed to it, so the
// order matters here: the skipped object comes first, while both flags are still clear.
TEST_F(PageObjectsTest, TheApplierReportsWhatItCouldNotWrite) {
    ASSERT_TRUE(F::WriteNumberedPdf(Path("n.pdf"), 1));
    auto model = OpenModel(registry, Path("n.pdf"));
    Zarvel::Test::LogCapture log;
    PageChangesApplier applier(model->GetDocumentController(), 0);
    HighlightPageObject unchanged({QRectF(10, 10, 20, 20)}, Qt::yellow, QMatrix());
    // Marks the highlight as already on the page. The applier must then pass over it without
    // counting it and without logging.
    unchanged.ApplyToPage();
    applier(&unchanged);
    EXPECT_FALSE(applier.AnyApplied());
    EXPECT_TRUE(log.entries().empty());
    UnwritableObject unwritable;
    applier(&unwritable);
    // This flag is set although nothing reached the PDF, so it tells that a changed object was
    // handled. Success can be judged only together with AnyFailed.
    EXPECT_TRUE(applier.AnyApplied());
    EXPECT_TRUE(applier.AnyFailed());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Failed to add page object to pdf page"));
}

// Saving writes what could be applied and reports the object that could not as a failed save.
TEST_F(PageObjectsTest, AFailedObjectMakesTheSaveFailButWhatAppliedIsWritten) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(F::WriteTextPdf(path, {{"alpha"}}));
    auto model = OpenModel(registry, path);
    const QPointF word = ToView(*model, 0, {F::kTextLeft + 10, F::kTextTop + 8});
    QSignalSpy saveFailed(model.get(), &PagesModel::fileSaveError);
    QSignalSpy otherError(model.get(), &PagesModel::unknownError);
    QSignalSpy saved(model.get(), &PagesModel::DocumentSaved);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QPointF imageAt = ToView(*model, 0, {300, 300});

    // The parsed text, recoloured, stays unwritten through both saves.
    const int parsed = model->parseTextObject(0, word.x(), word.y());
    ASSERT_GE(parsed, 0);
    // Parsing alone leaves the text unmodified. The new colour makes it a real change, so each
    // save has to write it with AddText, the call that is refused.
    qobject_cast<TextPageObject*>(Holder(*model, 0)->GetPageObject(parsed).data())->SetFontColor(Qt::red);
    const QString other = dir.filePath("other.pdf");
    const struct {
        const char* what;
        std::function<bool()> save;
        QString writtenPath;
    } saves[] = {
        {"save", [&] { return WaitSave(*model); }, QString::fromStdString(path)},
        {"save as", [&] { return WaitSaveAs(*model, other); }, other},
    };
    for (const auto& c : saves) {
        saveFailed.clear();
        otherError.clear();
        saved.clear();
        // A new image is added in each round because the one before has already been written. It
        // gives the save something that succeeds next to the text that fails.
        ASSERT_GE(model->AddImageObject(image, 0, imageAt.x(), imageAt.y()), 0) << c.what;
        // Injected: the engine writes every run it is given.
        registry->RefuseNext("AddText");
        // A refusal is used up by one call, so it is armed again in every round just before the
        // save.
        EXPECT_FALSE(c.save()) << c.what;
        // Both signals arrive for one save: the error tells of the lost object, and DocumentSaved
        // tells that a file was written all the same.
        EXPECT_EQ(saveFailed.count(), 1) << c.what;
        EXPECT_EQ(otherError.count(), 0) << c.what;
        EXPECT_EQ(saved.count(), 1) << c.what;
        // After a partly failed save as, the model has still moved to the new path, because the
        // file there exists and holds the rest.
        EXPECT_EQ(model->GetFilePath(), c.writtenPath) << c.what;
        Settle();
        // The text is still waiting, so the document must not look clean once the queued reports
        // of the save have been handled.
        EXPECT_TRUE(model->HasChanges()) << c.what;
        auto written = OpenModel(registry, c.writtenPath.toStdString());
        EXPECT_TRUE(EnginePage(*written, 0)->IsInsideObject({300, 300}, PageObject::Image)) << c.what;
    }

    // A copy for conversion is not made without every object.
    registry->RefuseNext("AddText");
    otherError.clear();
    // A copy is all or nothing, unlike a save: one refused object leaves no file behind, and the
    // failure is reported through unknownError and not as a save error.
    EXPECT_FALSE(WaitCopy(*model, dir.filePath("temporary.pdf")));
    EXPECT_EQ(otherError.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("temporary.pdf")));
}

// An image or highlight the engine does not take stays pending in the page, and the save that
// needed it reports failure; the next save writes it.
TEST_F(PageObjectsTest, AnObjectTheEngineRefusesStaysPendingAndFailsTheSave) {
    // Each row pairs the engine call to refuse with the type of object that needs it.
    const struct {
        const char* call;
        PageObject::Type type;
    } cases[] = {{"AddImage", PageObject::Image}, {"AddAnnotation", PageObject::Highlight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string path = Path((std::string(c.call) + ".pdf").c_str());
        ASSERT_TRUE(F::WriteTextPdf(path, {{"alpha beta"}}));
        auto model = OpenModel(registry, path);
        if (c.type == PageObject::Image) {
            QImage image(40, 40, QImage::Format_RGB32);
            image.fill(Qt::green);
            const QPointF at = ToView(*model, 0, {300, 300});
            ASSERT_GE(model->AddImageObject(image, 0, at.x(), at.y()), 0);
        } else {
            model->selectAllTextInPage(0);
            ASSERT_GE(model->addAnnotation(9, {{"color", "#00ff00"}}), 0);
            model->deselectText();
        }
        // Held through a QPointer because the save could delete the object. The second null check
        // after the save then fails cleanly instead of reading freed memory.
        QPointer<PageObject> object = Holder(*model, 0)->GetPageObjectByType(c.type);
        ASSERT_NE(object, nullptr);
        QSignalSpy saveFailed(model.get(), &PagesModel::fileSaveError);
        registry->RefuseNext(c.call);
        EXPECT_FALSE(WaitSave(*model));
        EXPECT_EQ(saveFailed.count(), 1);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsModified()) << "still pending";
        // An object marked Applied after a refusal would be skipped by the next save and lost
        // without notice.
        EXPECT_NE(object->GetState(), PageObject::State::Applied);
        Settle();
        EXPECT_TRUE(model->HasChanges());

        EXPECT_TRUE(WaitSave(*model)) << "written by the next save";
        // The count stays at the one failure from the first save, so the retry raised no new
        // error.
        EXPECT_EQ(saveFailed.count(), 1);
    }
}

// Parsing lifts the image out of the PDF into an editable object and opens an undo block, which
// stays open until the changes are applied. Removal and rewriting are thus one step to the user.
TEST_F(PageObjectsTest, ParsingAnImageTakesItOutUntilItIsApplied) {
    const std::string path = Path("image.pdf");
    ASSERT_TRUE(F::WriteSharedImagePdf(path));
    auto model = OpenModel(registry, path);
    const QPointF onImage = ToView(*model, 0, {100, 100});
    const auto undo = registry->GetUndoRedoController(model->getDocumentId());
    undo->BeginBlock();  // an outer block shows that the parse's own block is ended exactly once
    const int index = model->parseImageObject(0, onImage.x(), onImage.y());
    ASSERT_GE(index, 0);
    auto* image = qobject_cast<ImagePageObject*>(Holder(*model, 0)->GetPageObject(index).data());
    ASSERT_NE(image, nullptr);
    // The pixel size of the image and its size on the page are separate: 10x10 pixels are drawn
    // 100 wide and 80 high with the lower left corner at (50, 60).
    EXPECT_EQ(image->GetImage().size(), QSize(10, 10));
    EXPECT_EQ(image->MapByPageMatrix(), QMatrix(100, 0, 0, 80, 50, 60));
    const QImage rendered = model->RenderPageImage(0, QSize(612, 792));
    // The page is rendered at one pixel per point and image rows count from the top, so PDF height
    // 100 is row 692. The red of the image must be gone from there while it is being edited.
    EXPECT_NE(rendered.pixelColor(100, 792 - 100), QColor(Qt::red));
    // Undo is held back while a block is open, as it would otherwise act on a half-finished edit.
    EXPECT_FALSE(model->property("isUndoAllowed").toBool());

    model->applyChangesToPdf();
    // Removes the editing object from the page holder. The image written by the apply stays in the
    // PDF, where the frame query below finds it.
    image->Remove();
    Settle();
    EXPECT_TRUE(undo->IsBlocked()) << "the outer block is still open";
    undo->EndBlock(true);
    Settle();
    EXPECT_TRUE(model->property("isUndoAllowed").toBool());

    // The last argument selects the kind of object looked for. Kind 1 finds the image at this
    // point, while 2 and 6 find nothing there and give an empty map.
    QVariantMap frame = model->getObjectFrameInfo(0, onImage.x(), onImage.y(), 1);
    ASSERT_FALSE(frame.isEmpty());
    const QRectF bounds = frame.value("boundingRect").toRectF();
    const QTransform forward(Holder(*model, 0)->GetTransformer().GetMatrix());
    // PDF heights grow upwards, so the top edge is 60 + 80 = 140 and the bottom edge is 60. The
    // page transform turns these corners into a view rectangle.
    EXPECT_EQ(bounds, forward.mapRect(QRectF(QPointF(50, 140), QPointF(150, 60))));
    EXPECT_EQ(frame.value("visibleSize").toSizeF(), bounds.size());
    EXPECT_TRUE(model->getObjectFrameInfo(0, onImage.x(), onImage.y(), 2).isEmpty());
    EXPECT_TRUE(model->getObjectFrameInfo(0, onImage.x(), onImage.y(), 6).isEmpty());
    EXPECT_TRUE(model->isInsideObject(0, onImage.x(), onImage.y(), 1));
    // A row beyond the document is answered with false.
    EXPECT_FALSE(model->isInsideObject(9, onImage.x(), onImage.y(), 1));
}

// The tapped registry, whose views answer GetObjectAt with an unconvertible image.
struct ViewSwap : IDocumentRegistry {
    explicit ViewSwap(std::shared_ptr<TapRegistry> tap_) : tap(std::move(tap_)) {}
    std::pair<long long, bool> Open(const ioPath& path, const std::string& password) override { return tap->Open(path, password); }
    std::pair<long long, bool> Open(const ioPath& path) override { return tap->Open(path); }
    long long Create() override { return tap->Create(); }
    void Close(long long id) override { tap->Close(id); }
    // The one call that differs from the tap. Controllers and undo come unwrapped from the same
    // tap, so edits reach the real document and are still recorded.
    std::shared_ptr<IDocumentView> GetView(long long id) override { return WithUnconvertibleImages(tap->GetView(id)); }
    std::shared_ptr<IDocumentController> GetController(long long id) override { return tap->GetController(id); }
    std::shared_ptr<IUndoRedoController> GetUndoRedoController(long long id) override {
        return tap->GetUndoRedoController(id);
    }
    bool ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes, uint32_t position) override {
        return tap->ImportPages(source, target, indexes, position);
    }
    bool ImportAllPages(long long source, long long target, uint32_t position) override {
        return tap->ImportAllPages(source, target, position);
    }
    bool AppendToMerge(long long source, long long target, const std::string& title) override {
        return tap->AppendToMerge(source, target, title);
    }
    // Shared with the test fixture, so calls made through this wrapper can be counted on the
    // fixture's registry.
    std::shared_ptr<TapRegistry> tap;
};

// The conversion has to come before the removal. If the image were taken out first, a refused
// conversion would leave the page without it and with nothing to put back.
TEST_F(PageObjectsTest, AnImageTheConversionRefusesStaysInThePage) {
    // Injected: the engine only hands out bitmaps the conversion reads.
    const std::string path = Path("image.pdf");
    ASSERT_TRUE(F::WriteSharedImagePdf(path));
    // Opened on the tap directly, and the id stays valid for the wrapper because it passes ids
    // through unchanged. OpenModel cannot be used, as it accepts only a TapRegistry.
    const long long id = registry->Open(ioPath(path)).first;
    auto swapped = std::make_shared<ViewSwap>(registry);
    auto model = MakeModel(swapped, id, QString::fromStdString(path));
    // Drops the calls made while opening, so the count below covers the parse alone.
    registry->ClearCalls();
    Zarvel::Test::LogCapture log;
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    const QPointF onImage = ToView(*model, 0, {100, 100});
    EXPECT_EQ(model->parseImageObject(0, onImage.x(), onImage.y()), -1);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "CreateImageFromBitmap failed during image parsing"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(registry->Count("RemoveImageObject"), 0);
    // A block left open by the failed parse would keep undo blocked for the rest of the session.
    EXPECT_FALSE(registry->GetUndoRedoController(model->getDocumentId())->IsBlocked());
    EXPECT_FALSE(model->HasChanges());
}

// Deleting every glyph turns the edit into a deletion: the run parsed out of the page is not
// written back, and a single undo restores it.
TEST_F(PageObjectsTest, AParsedTextGivesItsFontAndAnEmptiedOneLeavesThePage) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(F::WriteTextPdf(path, {{"Hello world", "Second line"}}));
    auto model = OpenModel(registry, path);
    QSignalSpy font(model.get(), &PagesModel::setFont);
    const QPointF word = ToView(*model, 0, {F::kTextLeft + 10, F::kTextTop + 8});
    const QVariantMap frame = model->getObjectFrameInfo(0, word.x(), word.y(), 3);
    // Text frames carry integer rectangles and sizes. The stored type is checked because toRectF
    // would convert silently and hide a change of type.
    EXPECT_EQ(frame.value("boundingRect").type(), QVariant::Rect);
    EXPECT_EQ(frame.value("visibleSize").type(), QVariant::Size);
    const int index = model->parseTextObject(0, word.x(), word.y());
    ASSERT_GE(index, 0);
    ASSERT_EQ(font.count(), 1);
    // The third argument of the signal is the font size, read from the PDF and not a default.
    EXPECT_EQ(font[0][2].toDouble(), F::kTextSize);
    EXPECT_FALSE(model->property("isUndoAllowed").toBool());

    QPointer<PageObject> parsed = Holder(*model, 0)->GetPageObject(index);
    auto* text = qobject_cast<TextPageObject*>(parsed.data());
    ASSERT_NE(text, nullptr);
    // Starting at 0 with the full glyph count empties the run but leaves the object itself for the
    // apply to deal with.
    text->RemoveGlyphs(0, text->GetEngineTextModel()->GetGlyphCount());
    model->applyChangesToPdf();
    Settle();
    // Either outcome is right: the object may already be deleted, which clears the QPointer, or it
    // may still exist in the Removed state.
    EXPECT_TRUE(parsed.isNull() || parsed->GetState() == PageObject::State::Removed);
    EXPECT_TRUE(model->property("isUndoAllowed").toBool());
    EXPECT_EQ(PageText(*model, 0).find(L"Hello"), std::wstring::npos);
    // One undo is enough because the removal made by the parse and the apply belong to the same
    // block.
    model->undo();
    Settle();
    EXPECT_NE(PageText(*model, 0).find(L"Hello"), std::wstring::npos);
}

// A click on a line and a click away, nothing typed: the document is as it was, unmarked, with
// nothing to undo and nothing written.
TEST_F(PageObjectsTest, AParsedTextLeftAsItWasReadChangesNothing) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(F::WriteTextPdf(path, {{"Hello world", "Second line"}}));
    auto model = OpenModel(registry, path);
    const QPointF word = ToView(*model, 0, {F::kTextLeft + 10, F::kTextTop + 8});
    const int index = model->parseTextObject(0, word.x(), word.y());
    ASSERT_GE(index, 0);
    QPointer<PageObject> parsed = Holder(*model, 0)->GetPageObject(index);
    // Laying its glyphs out again, as the editor does when it shows them, is no change.
    auto* text = qobject_cast<TextPageObject*>(parsed.data());
    ASSERT_NE(text, nullptr);
    // Moves the second glyph to 30. Positions are layout and not content, so the object must not
    // count as modified.
    text->SetGlyphPosition(1, 30, 0);
    EXPECT_FALSE(text->IsModified());
    model->applyChangesToPdf();
    Settle();
    // The run is back on the page without having been written as new text, so it keeps the form it
    // had in the file.
    EXPECT_EQ(registry->Count("AddText"), 0);
    EXPECT_FALSE(model->HasChanges());
    EXPECT_FALSE(model->property("isUndoAllowed").toBool());
    // The block opened by the parse has to be closed even when there is nothing to keep, or later
    // edits would fall into it.
    EXPECT_FALSE(registry->GetUndoRedoController(model->getDocumentId())->IsBlocked());
    EXPECT_EQ(PageText(*model, 0), L"Hello world\nSecond line");
}

// A run that is no longer where it was read is not edited: nothing is removed, and the user
// hears of it.
TEST_F(PageObjectsTest, AParsedTextThatCannotBeRemovedIsNotEdited) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(F::WriteTextPdf(path, {{"Hello world", "Second line"}}));
    auto model = OpenModel(registry, path);
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    const QPointF word = ToView(*model, 0, {F::kTextLeft + 10, F::kTextTop + 8});
    // Parsing removes the run from the PDF as part of taking it over, so refusing this call makes
    // the parse fail halfway.
    registry->RefuseNext("RemoveTextObject");
    EXPECT_EQ(model->parseTextObject(0, word.x(), word.y()), -1);
    EXPECT_EQ(failed.count(), 1);
    // No editable copy may stay in the holder: applied later, it would put a second run over the
    // one still in the PDF.
    EXPECT_TRUE(Holder(*model, 0)->GetPageObjectByType(PageObject::Text).isNull());
    EXPECT_FALSE(registry->GetUndoRedoController(model->getDocumentId())->IsBlocked());
    Settle();
    EXPECT_FALSE(model->HasChanges());
    EXPECT_EQ(PageText(*model, 0), L"Hello world\nSecond line");
}

// Two kinds of failure have their own signals: a file that cannot be read as an image gives
// unsupportedFormatError, and a row that does not exist gives unknownError. Both return -1.
TEST_F(PageObjectsTest, AddingImagesFromFiles) {
    ASSERT_TRUE(F::WriteNumberedPdf(Path("n.pdf"), 2));
    auto model = OpenModel(registry, Path("n.pdf"));
    QSignalSpy unsupported(model.get(), &PagesModel::unsupportedFormatError);
    const QString notImage = dir.writeFile("notes.txt", "just text");
    EXPECT_EQ(model->addImage(0, QUrl::fromLocalFile(notImage), 10, 10), -1);
    // Fatal on purpose, since the next line reads the first recorded signal and would be out of
    // range without one.
    ASSERT_EQ(unsupported.count(), 1);
    EXPECT_EQ(unsupported[0][1].toString(), "This file may contain unsupported image format or is damaged.");
    ASSERT_TRUE(F::WriteTiff(Path("scan.tif"), 30, 20, 2));
    EXPECT_GE(model->addImage(1, QUrl::fromLocalFile(dir.filePath("scan.tif")), 10, 10), 0);
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    // Rows count from 0, so in a document of two pages row 2 is the first one past the end.
    EXPECT_EQ(model->addImage(2, QUrl::fromLocalFile(dir.filePath("scan.tif")), 10, 10), -1);
    EXPECT_EQ(model->addText(2, "Sans", "Regular", 12, Qt::black, 0, 0), -1);
    EXPECT_EQ(failed.count(), 2);
}

// A result of -1 does not mean that nothing happened. Kind 3 is turned down and leaves the
// document unmarked, while kind 9 adds no object without a selection but still marks it as
// changed.
TEST_F(PageObjectsTest, AHighlightWithoutSelectionStillMarksTheDocument) {
    ASSERT_TRUE(F::WriteNumberedPdf(Path("n.pdf"), 2));
    auto model = OpenModel(registry, Path("n.pdf"));
    EXPECT_EQ(model->addAnnotation(3), -1);
    EXPECT_FALSE(model->HasChanges());
    EXPECT_EQ(model->addAnnotation(9), -1);
    EXPECT_TRUE(model->HasChanges());
}

// The last argument of the paste chooses the placement. With false the object goes to the given
// point, and with true the point is ignored and the object keeps the place it had on its source
// page.
TEST_F(PageObjectsTest, PastingTextObjects) {
    ASSERT_TRUE(F::WriteNumberedPdf(Path("n.pdf"), 2));
    auto model = OpenModel(registry, Path("n.pdf"));
    const QPointF at = ToView(*model, 0, {100, 100});
    const int source = model->addText(0, "Liberation Sans", "Regular", 14, Qt::blue, at.x(), at.y());
    model->copyObjectToClipboard(0, source);
    ASSERT_EQ(ClipboardWrapper::Instance().GetContentType(), static_cast<int>(ClipboardContentType::TextObject));

    const QPointF target = ToView(*model, 1, {50, 60});
    const int byMenu = model->pasteObjectFromClipboard(1, target.x(), target.y(), false);
    ASSERT_GE(byMenu, 0);
    const QMatrix menuPlacement = Holder(*model, 1)->GetPageObject(byMenu)->MapByPageMatrix();
    // The target was given in view coordinates, but the object's matrix is in page coordinates, so
    // the offsets come back as the PDF point (50, 60).
    EXPECT_NEAR(menuPlacement.dx(), 50, 1e-6);
    EXPECT_NEAR(menuPlacement.dy(), 60, 1e-6);
    const int byKey = model->pasteObjectFromClipboard(1, target.x(), target.y(), true);
    // Compared with the source on the first page: the same matrix on another page means the same
    // position.
    EXPECT_EQ(Holder(*model, 1)->GetPageObject(byKey)->MapByPageMatrix(),
              Holder(*model, 0)->GetPageObject(source)->MapByPageMatrix());

    // Replaces the copied object on the clipboard, so the next paste finds content that is not a
    // page object and must add nothing.
    QGuiApplication::clipboard()->setText("plain");
    Zarvel::Test::LogCapture log;
    EXPECT_EQ(model->pasteObjectFromClipboard(1, target.x(), target.y(), false), -1);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "pasteObjectFromClipboard failed due to wrong object type (2)"));
    // Attached after the plain text paste, so the one signal counted belongs to the missing row 4.
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    EXPECT_EQ(model->pasteObjectFromClipboard(4, 0, 0, false), -1);
    EXPECT_EQ(failed.count(), 1);
}

// Stands for a font provider that knows one font.
class OneFont : public IFontProvider {
public:
    // The font may be null. The provider then still lists its family but denies having the font,
    // which lets a test tell listing from lookup.
    OneFont(std::string family_, std::shared_ptr<IFont> font_) : family(std::move(family_)), font(std::move(font_)) {}
    std::list<std::string> GetFamilies() const override { return {family}; }
    std::list<std::string> GetStyles(const std::string&) const override { return {"Regular"}; }
    // The style is not looked at, so any style of the family matches as long as there is a font.
    bool HasFont(const std::string& f, const std::string&) const override { return f == family && font; }
    std::shared_ptr<IFont> GetFont(const std::string& f, const std::string& s) const override {
        return HasFont(f, s) ? font : nullptr;
    }
    std::string family;
    std::shared_ptr<IFont> font;
};

// Lists are joined over all providers, while a lookup goes on to the next provider until one has
// the font. A null entry is skipped, and a proxy with no providers answers false and null.
TEST(ProxyFontProvider, AsksEachProviderInOrder) {
    auto system = Fonts::LazySystemFontProviderFactory().CreateFontProvider();
    const auto known = system->GetFont("Liberation Sans", "Regular");
    ASSERT_TRUE(known);
    // Names a family but has no font, so the lookup of B has to get past it.
    auto a = std::make_shared<OneFont>("A", nullptr);
    auto b = std::make_shared<OneFont>("B", known);
    ProxyFontProvider proxy({nullptr, a, b});
    EXPECT_EQ(proxy.GetFamilies(), (std::list<std::string>{"A", "B"}));
    // Both providers answer Regular for any family, and the two answers are kept without merging
    // duplicates.
    EXPECT_EQ(proxy.GetStyles("x").size(), 2u);
    EXPECT_TRUE(proxy.HasFont("B", "Regular"));
    EXPECT_EQ(proxy.GetFont("B", "Regular"), known);
    ProxyFontProvider none({});
    EXPECT_FALSE(none.HasFont("B", "Regular"));
    EXPECT_EQ(none.GetFont("B", "Regular"), nullptr);
}

// Known keys are turned into Qt types and unknown ones are dropped, so five properties give four
// entries.
TEST(ToAnnotationData, ConvertsKnownKeysAndRefusesWrongTypes) {
    const AnnotationProperties properties{{"rects", std::vector<Box>{{10, 50, 30, 20}}},
                                          {"color", Color{1, 2, 3, 4}},
                                          {"transformMatrix", TransformMatrix{2, 0, 0, 2, 5, 6}},
                                          {"type", uint32_t(9)},
                                          {"other", 1}};
    const QVariantMap data = ToAnnotationData(properties);
    EXPECT_EQ(data.size(), 4);
    // The box holds left 10, top 50, right 30 and bottom 20 with heights growing upwards. The
    // rectangle starts at the smaller height: x 10, y 20, width 30 - 10 = 20, height 50 - 20 = 30.
    EXPECT_EQ(data.value("rects").value<QList<QRectF>>(), QList<QRectF>{QRectF(10, 20, 20, 30)});
    EXPECT_EQ(data.value("color").value<QColor>(), QColor(1, 2, 3, 4));
    EXPECT_EQ(data.value("transformMatrix").value<QMatrix>(), QMatrix(2, 0, 0, 2, 5, 6));
    EXPECT_EQ(data.value("type").toUInt(), 9u);
    // A known key holding the wrong type, here an int for a colour, throws and is not skipped like
    // an unknown key.
    EXPECT_THROW(ToAnnotationData({{"color", 5}}), std::bad_cast);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
