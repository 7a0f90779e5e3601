// Page objects of the pages model: adding, parsing out of the PDF, describing, copying and pasting.
#include "PagesModelImpl.h"

#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PageChanges.h>
#include <Foliandra/Model/Preview.h>
#include <Pagiron/Core/TextModel.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>
#include <QtUtils/ImageConversion.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QTransform>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF {

namespace {

// Puts images, texts and highlights on pages as editable objects, and lifts existing ones out of
// the PDF for editing. A typical add or parse call checks the page index and the edit right, turns
// the view point into page coordinates, builds an object and hands it to AddToPage or
// AttachParsedObject. Parsing an image or a text also opens an undo block that outlives the call
// and ends when the object reports Saved or Removed. The int results are the object's index, with
// -1 for a refusal or failure.
constexpr int HighlightAnnotation = 9;

// The image's unit square drawn W × H, turned with the page and centred on the point.
QMatrix ImagePlacement(const QImage& image, const IPageView::PageInfo& info, const QPointF& centre) {
    const double pageWidth = info.right - info.left;
    const double pageHeight = info.top - info.bottom;
    // Limits the picture to half the page's width and a third of its height, whichever binds
    // first. On a 600 × 800 page a 1200 × 400 image gives min(0.25, 0.66) = 0.25 and is drawn 300
    // × 100. PlaceImage turns away null images beforehand, as their zero sides would be divisors
    // here.
    const double factor = std::min(0.5 * pageWidth / image.width(), 0.33 * pageHeight / image.height());
    int width = image.width();
    int height = image.height();
    // Small images are not enlarged: 100 × 100 on the same page gives a factor of 2.64 and keeps
    // its size.
    if (factor < 1) {
        width = static_cast<int>(image.width() * factor);
        height = static_cast<int>(image.height() * factor);
    }
    const int w = width / 2;
    const int h = height / 2;
    double angle = 0;
    // The turn is made about the origin, so each angle leaves the rectangle in another quadrant
    // and needs its own shift back to the centre. For 300 × 100 turned by 90 degrees, x runs from
    // -100 to 0 and y from 0 to 300; the offset (50, -150) brings them to -50..50 and -150..150.
    QPointF offset(-w, -h);
    switch (info.rotation) {
    case Rotation90: angle = 90; offset = QPointF(h, -w); break;
    case Rotation180: angle = 180; offset = QPointF(w, h); break;
    case Rotation270: angle = -90; offset = QPointF(-h, w); break;
    default: break;
    }
    QMatrix rotation;
    rotation.rotate(angle);
    const QPointF at = centre + offset;
    // Qt applies the left factor first: the unit square is scaled, then turned, then moved.
    // Another order would turn the offset or skew the picture.
    return QMatrix(width, 0, 0, height, 0, 0) * rotation * QMatrix(1, 0, 0, 1, at.x(), at.y());
}

}  // namespace

// Checks neither the index nor the access right, so callers must have done both. The object's
// index is read last, once the object has joined the page.
int PagesModel::AddToPage(int pageIndex, PageObject* object) {
    d->techData->Page(pageIndex)->AddPageObject(object);
    RefreshPage(pageIndex);
    SetHasChanges(true);
    return object->GetIndex();
}

// Checks only the right to edit; a bad page index or a null image is caught by PlaceImage.
int PagesModel::AddImageObject(const QImage& image, int pageIndex, double x, double y) {
    if (!d->Allows(Impl::Right::EditContent, "AddImageObject"))
        return -1;
    return PlaceImage(image, pageIndex, x, y);
}

// Shared by addImage, AddImageObject and the pasting of a plain image. It asks for no access
// right, so each caller has to do that before coming here.
int PagesModel::PlaceImage(const QImage& image, int pageIndex, double x, double y) {
    if (!d->IsPage(pageIndex) || image.isNull()) {
        emit unknownError();
        return -1;
    }
    const auto info = d->techData->GetOrGeneratePageInfo(pageIndex);
    const QMatrix matrix = ImagePlacement(image, info, d->ToPage(pageIndex, x, y));
    return AddToPage(pageIndex, new ImagePageObject(d->imageOperationTrackable, image, matrix));
}

// Expects the undo block to be open and the original to be out of the PDF already. From here on
// the block is closed by the object's own signals and not by the method that opened it.
void PagesModel::AttachParsedObject(int pageIndex, QPointer<PageObject> object) {
    if (!object)
        return;
    // Taken now because the parse methods call SetHasChanges(true) right after this method. Were
    // that done earlier, an untouched text could no longer restore the document's unmodified
    // state.
    const bool hadChanges = d->hasChanges;
    // The plain address outlives the guarded pointer, which turns null when the object is
    // destroyed. It serves only as a key into untouchedParsed and is not dereferenced.
    const PageObject* key = object.data();
    // Both signals lead here, and the first one to arrive disconnects the object, so a Saved
    // followed by a Removed cannot end the undo block twice.
    const auto endBlock = [this, object, key, hadChanges] {
        if (object)
            disconnect(object, nullptr, this, nullptr);
        d->parsedObjects.erase(std::remove(d->parsedObjects.begin(), d->parsedObjects.end(), object),
                               d->parsedObjects.end());
        // A text left as it was read takes its removal back: the document is as before, and
        // so is its mark of unsaved changes once the reports of the undo have come.
        const bool untouched = d->untouchedParsed.erase(key) > 0;
        GetUndoRedoController()->EndBlock(!untouched);
        if (untouched)
            AfterPendingReports([this, hadChanges] { SetHasChanges(hadChanges); });
    };
    // With the model as context object, Qt drops these connections when the model is destroyed, so
    // the captured pointer to it is not used afterwards.
    connect(object, &PageObject::Saved, this, endBlock);
    connect(object, &PageObject::Removed, this, endBlock);
    d->parsedObjects.push_back(object);
    d->techData->Page(pageIndex)->AddPageObject(object);
}

int PagesModel::addImage(int pageIndex, QUrl url, double dx, double dy) {
    if (!d->IsPage(pageIndex)) {
        emit unknownError();
        return -1;
    }
    if (!d->Allows(Impl::Right::EditContent, "addImage"))
        return -1;
    // A URL that is not a local file gives an empty path, which canRead() below then turns down as
    // an unsupported file.
    const QString path = url.toLocalFile();
    const QString description =
        QCoreApplication::translate("PagesModel", "This file may contain unsupported image format or is damaged.");
    QImageReader reader(path);
    if (!reader.canRead()) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::addImage: Cannot read image from file: " << path.toStdString()
                   << " Error string: " << reader.errorString().toStdString();
        emit unsupportedFormatError(path, description);
        return -1;
    }
    // The count is only logged. A single read() follows, so a file with several images contributes
    // one of them.
    const int imageCount = reader.imageCount();
    const QImage image = reader.read();
    // canRead() looks only at whether the data seems readable; a truncated or damaged file can
    // pass it and still fail to decode, hence the second check.
    if (image.isNull()) {
        LOG(ERROR) << "Zarvel::PDF::PagesModel::addImage: Cannot read image from file: " << path.toStdString();
        emit unsupportedFormatError(path, description);
        return -1;
    }
    VLOG(30) << "Image opened: " << path.toStdString() << ", original format: " << image.format()
             << ", original width: " << image.width() << ", original height: " << image.height()
             << ", number of images in file: " << imageCount;
    return PlaceImage(image, pageIndex, dx, dy);
}

int PagesModel::addText(int pageIndex, QString fontFamily, QString fontStyle, double fontSize, QColor fontColor,
                        double dx, double dy) {
    if (!d->IsPage(pageIndex)) {
        emit unknownError();
        return -1;
    }
    if (!d->Allows(Impl::Right::EditContent, "addText"))
        return -1;
    // Stands after the checks, so a refused call writes nothing, and before the page info is read
    // for the new text.
    applyChangesToPdf();
    const Rotation rotation = d->techData->GetOrGeneratePageInfo(pageIndex).rotation;
    const QPointF point = d->ToPage(pageIndex, dx, dy);
    QMatrix transform;
    // QMatrix puts later operations in front of earlier ones: the text is turned about its own
    // origin and then moved to the point. With the point (100, 200) and a 90 degree turn, a spot
    // 10 units along the line lands at (100, 210).
    transform.translate(point.x(), point.y());
    if (rotation == Rotation90)
        transform.rotate(90);
    else if (rotation == Rotation180)
        transform.rotate(180);
    else if (rotation == Rotation270)
        transform.rotate(-90);
    VLOG(30) << "Adding text to page " << pageIndex << ": fontFamily " << fontFamily.toStdString() << ", fontStyle "
             << fontStyle.toStdString() << ", fontSize " << fontSize << ", fontColor " << fontColor.value();
    return AddToPage(pageIndex, new TextPageObject(d->fontProvider, transform, fontFamily, fontStyle, fontSize,
                                                   fontColor, QString(), d->textOperationTrackable));
}

// Passes an empty map, so the highlight is described by the rectangles and the matrix of the
// selection alone.
int PagesModel::addAnnotation(int annotationType) { return addAnnotation(annotationType, {}); }

// Turns the selected text of each page into a highlight object of its own. The page comes from the
// selection and not from the caller, and types other than the highlight are refused with -1 and no
// signal.
int PagesModel::addAnnotation(int annotationType, QVariantMap annotationData) {
    if (annotationType != HighlightAnnotation)
        return -1;
    if (!d->Allows(Impl::Right::EditContent, "addAnnotation"))
        return -1;
    // Holds the index of the object made last; it stays -1 when no page has a selection.
    int last = -1;
    for (unsigned i : d->techData->MadePageIndexes()) {  // nothing is selected on a page never shown
        UI::Page* page = d->techData->MadePageOrNull(i);
        const auto [rects, matrix] = SelectionAnnotationGeometry(page);
        if (rects.isEmpty())
            continue;
        // The map is reused from page to page. Both inserts replace the values of the page before,
        // while other entries given by the caller go into every highlight.
        annotationData.insert("rects", QVariant::fromValue(rects));
        annotationData.insert("transformMatrix", matrix);
        PageObject* object = d->annotationFactory->Create(AnnotationPageObjectFactory::Highlight, annotationData);
        if (!object)
            return last;
        page->AddPageObject(object);
        page->MarkImageAsInvalid();
        RefreshPage(static_cast<int>(i));
        last = object->GetIndex();
    }
    SetHasChanges(true);
    return last;
}

// Swaps an image in the PDF for an editable object in the same place. The bitmap is fetched and
// converted first, then the original is removed, then the object is attached.
int PagesModel::parseImageObject(int index, double x, double y) {
    if (!d->IsPage(index)) {
        emit unknownError();
        return -1;
    }
    if (!d->Allows(Impl::Right::EditContent, "parseImageObject"))
        return -1;
    const QPointF point = d->ToPage(index, x, y);
    const auto object = d->documentView->GetPage(index)->GetObjectAt(point);
    // Finding no image at the point returns -1 without an error signal, unlike a bad page index.
    if (!object || !object->HasImage() || !object->GetImageBitmap())
        return -1;
    applyChangesToPdf();
    const TransformMatrix m = object->GetImageTransform();
    // The PDF's own matrix is carried over value by value, so the object covers the spot of the
    // original; the scaling of ImagePlacement is not applied.
    const QMatrix transform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
    const IBitmap& bitmap = *object->GetImageBitmap();
    VLOG(30) << "Parsed image on page " << index << " at position {" << point.x() << ", " << point.y() << "}: "
             << "DibFormat(" << Util::BitmapFormatName(bitmap.GetFormat()) << ")" << ", {" << bitmap.GetWidth() << ", "
             << bitmap.GetHeight() << "}, " << "TransformMatrix( " << m.m11 << ", " << m.m12 << ", " << m.m21
             << ", " << m.m22 << ", " << m.dx << ", " << m.dy << ")";
    const QImage image = Util::CreateImageFromBitmap(bitmap);
    // Tested before the block is opened: a failed conversion leaves the image in the PDF and no
    // undo block open.
    if (image.isNull()) {
        LOG(ERROR) << "CreateImageFromBitmap failed during image parsing";
        emit unknownError();
        return -1;
    }
    // Opened before the removal so that the removal belongs to the block. It is still open on
    // return and ends in AttachParsedObject's handler.
    GetUndoRedoController()->BeginBlock();
    GetDocumentController()->RemoveImageObject(index, point);
    QPointer<PageObject> parsed = new ImagePageObject(d->imageOperationTrackable, image, transform);
    AttachParsedObject(index, parsed);
    RefreshPage(index);
    SetHasChanges(true);
    return parsed->GetIndex();
}

// Works like parseImageObject, but the removal itself can be refused, in which case the block has
// to be closed right here because no object exists to close it.
int PagesModel::parseTextObject(int index, double x, double y) {
    if (!d->IsPage(index)) {
        emit unknownError();
        return -1;
    }
    if (!d->Allows(Impl::Right::EditContent, "parseTextObject"))
        return -1;
    const QPointF point = d->ToPage(index, x, y);
    const auto pageView = d->documentView->GetPage(index);
    const TextIds ids = pageView->GetTextIdsAt(point);
    if (ids.empty())
        return -1;
    applyChangesToPdf();
    const auto model = pageView->GetTextModel(ids);
    // Leaves before BeginBlock, so a run without glyphs opens no undo block.
    if (!model || model->GetGlyphCount() == 0)
        return -1;
    // Read while the run is still in the page; RemoveTextObject gets both along with the model.
    const auto [bounds, sourceText] = pageView->GetTextBounds(ids);
    const auto fonts = std::make_shared<ProxyFontProvider>(std::vector<std::shared_ptr<IFontProvider>>{d->fontProvider});
    GetUndoRedoController()->BeginBlock();
    if (!GetDocumentController()->RemoveTextObject(index, *model, bounds, sourceText)) {
        // The run is not where it was read: nothing was removed, and nothing is edited.
        GetUndoRedoController()->EndBlock(true);
        emit unknownError();
        return -1;
    }
    auto* text = new TextPageObject(fonts, std::dynamic_pointer_cast<Core::TextModel>(model), d->textOperationTrackable);
    QPointer<PageObject> parsed = text;
    AttachParsedObject(index, parsed);
    // Tells listeners the family, style and size of the text that was lifted out.
    if (const auto font = text->GetTextModel())
        emit setFont(QString::fromStdString(font->GetFamilyName()), QString::fromStdString(font->GetStyleName()),
                     font->GetSize());
    RefreshPage(index);
    SetHasChanges(true);
    return parsed->GetIndex();
}

// Differs from the other two parse methods: it opens no undo block, removes the annotation through
// the page view, and adds the new object with AddToPage, so no handler waits for Saved or Removed.
int PagesModel::parseAnnotationObject(int index, double x, double y) {
    if (!d->IsPage(index)) {
        emit unknownError();
        return -1;
    }
    if (!d->Allows(Impl::Right::EditContent, "parseAnnotationObject"))
        return -1;
    const QPointF point = d->ToPage(index, x, y);
    const auto annotation = d->documentView->GetPage(index)->GetAnnotation(point);
    if (!annotation)
        return -1;
    applyChangesToPdf();
    d->documentView->GetPage(index)->RemoveAnnotation(point);
    const QVariantMap data = ToAnnotationData(*annotation);
    // A missing "type" entry would read as 0, since an invalid QVariant converts to zero.
    const auto kind = static_cast<AnnotationPageObjectFactory::Type>(data.value("type").toInt());
    PageObject* object = d->annotationFactory->Create(kind, data);
    if (!object)
        return -1;
    return AddToPage(index, object);
}

// An empty map means that there is nothing to frame: a bad index, a type other than image or text,
// or no such object at the point.
QVariantMap PagesModel::getObjectFrameInfo(int pageIndex, double x, double y, int objectType) {
    if (!d->IsPage(pageIndex) || (objectType != PageObject::Image && objectType != PageObject::Text))
        return {};
    const QPointF point = d->ToPage(pageIndex, x, y);
    const QTransform forward(d->techData->Page(pageIndex)->GetTransformer().GetMatrix());
    const auto pageView = d->documentView->GetPage(pageIndex);
    QVariantMap info;
    if (objectType == PageObject::Image) {
        const Box box = pageView->GetObjectBounds(point, PageObject::Image);
        if (box.right - box.left <= 0 || box.top - box.bottom <= 0)
            return {};
        // Page coordinates grow upwards, so this rectangle has a negative height: top 50 and
        // bottom 20 give -30. The transformer's matrix then maps it out of page units.
        const QRectF rect = forward.mapRect(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)));
        info.insert("boundingRect", rect);
        info.insert("visibleSize", rect.size());
        info.insert("rotation", 0.0);
        return info;
    }
    const auto object = pageView->GetObjectAt(point);
    if (!object || !object->HasText())
        return {};
    const TextFrame frame = object->GetTextFrame();
    // Converts radians to degrees and turns the sign: an angle of π/2 is reported as -90.
    info.insert("rotation", frame.angle * -180 / M_PI);
    info.insert("boundingRect", forward.mapRect(QRectF(frame.first, frame.second)).toRect());
    // The rectangle starts at the origin because only its size is used. It measures the frame by
    // its own width and height, whereas boundingRect spans the two corner points; both are rounded
    // to whole numbers here.
    info.insert("visibleSize", forward.mapRect(QRectF(0, 0, frame.width, frame.height)).size().toSize());
    return info;
}

bool PagesModel::isInsideObject(int index, double x, double y, int objectType) {
    if (!d->IsPage(index))
        return false;
    return d->documentView->GetPage(index)->IsInsideObject(d->ToPage(index, x, y), objectType);
}

// Returns 0 both for a bad page index and for a point without an annotation.
int PagesModel::checkIfInsideAnnotationAndGetType(int pageIndex, double x, double y) {
    if (!d->IsPage(pageIndex))
        return 0;
    const auto type = d->documentView->GetPage(pageIndex)->GetAnnotationType(d->ToPage(pageIndex, x, y));
    return type ? static_cast<int>(*type) : 0;
}

void PagesModel::copyObjectToClipboard(int pageIndex, int pageObjectIndex) {
    if (!d->IsPage(pageIndex) || !d->Allows(Impl::Right::CopyContent, "copyObjectToClipboard"))
        return;
    if (const auto object = d->techData->Page(pageIndex)->GetPageObject(pageObjectIndex))
        ClipboardWrapper::Instance().SetPageObject(object);
}

int PagesModel::pasteObjectFromClipboard(int pageIndex, double x, double y, bool isHotkeySource) {
    if (!d->IsPage(pageIndex)) {
        emit unknownError();
        return -1;
    }
    if (!d->Allows(Impl::Right::EditContent, "pasteObjectFromClipboard"))
        return -1;
    auto& clipboard = ClipboardWrapper::Instance();
    // Set before the content is fetched, so the clipboard has this document's fonts when it is
    // asked for a text object.
    clipboard.SetFontProvider(d->fontProvider);
    const auto kind = static_cast<ClipboardContentType>(clipboard.GetContentType());
    switch (kind) {
    case ClipboardContentType::Image:
        // A plain image is scaled and centred like one from a file, while an image object below
        // keeps its own transform and ignores the point.
        return PlaceImage(clipboard.GetImage(), pageIndex, x, y);
    case ClipboardContentType::ImageObject:
    case ClipboardContentType::TextObject: {
        PageObject* object = clipboard.GetPageObject();
        if (!object)
            return -1;
        if (kind == ClipboardContentType::TextObject) {
            applyChangesToPdf();
            if (!isHotkeySource) {
                const QPointF point = d->ToPage(pageIndex, x, y);
                // The matrix is a bare shift to the point, without turn or scale. Pasting by
                // hotkey skips this and leaves the text's transform as it came.
                object->SetTransform(QMatrix(1, 0, 0, 1, point.x(), point.y()));
            }
        }
        return AddToPage(pageIndex, object);
    }
    default:
        LOG(ERROR) << "pasteObjectFromClipboard failed due to wrong object type (" << static_cast<int>(kind) << ")";
        return -1;
    }
}

}  // namespace Zarvel::PDF
