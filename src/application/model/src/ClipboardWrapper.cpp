/*
 * Puts page objects and text on the system clipboard and builds new page objects from what lies
 * there. The kind of content is worked out on first request and cached until a change not made
 * here; copies made here set the cached kind themselves, with ownChangePending telling the change
 * handler to leave it alone. A copied image and the object's transform stay in memory here, while
 * a text object travels as a binary record under its own MIME type. That record is checked before
 * use, since another process may have written it.
 */
#include <Foliandra/Model/ClipboardWrapper.h>

#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <FontsProvider/IFontProvider.h>

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QMimeData>

#include <glog/logging.h>

#include <cmath>
#include <stdexcept>

namespace Zarvel::PDF {

namespace {
constexpr int MaxNameLength = 256;
constexpr int MaxTextLength = 100000;
constexpr double MinFontSize = 1;
constexpr double MaxFontSize = 1000;

// Dereferences the application's clipboard, so a QGuiApplication has to exist before the first
// call of Instance, whose constructor already connects to it.
QClipboard& SystemClipboard() { return *QGuiApplication::clipboard(); }
}  // namespace

ClipboardWrapper& ClipboardWrapper::Instance() {
    static ClipboardWrapper instance;
    return instance;
}

ClipboardWrapper::ClipboardWrapper() {
    connect(&SystemClipboard(), &QClipboard::dataChanged, this, &ClipboardWrapper::onClipboardDataChanged);
}

ClipboardContentType ClipboardWrapper::ContentType() const {
    if (!contentType)
        contentType = Classify();
    return *contentType;
}

// ImageObject never comes from here: only SetPageObject sets it, so once a foreign change has
// reset the cache, a picture counts as a plain Image. The order matters too: data that offers both
// an image and text is an Image, and a text object record counts only when neither is present.
ClipboardContentType ClipboardWrapper::Classify() {
    const QMimeData* data = SystemClipboard().mimeData();
    if (!data)
        return ClipboardContentType::Empty;
    if (data->hasImage())
        return ClipboardContentType::Image;
    if (data->hasText())
        return ClipboardContentType::Text;
    if (data->hasFormat(TextObjectMimeType))
        return ClipboardContentType::TextObject;
    return ClipboardContentType::Empty;
}

void ClipboardWrapper::onClipboardDataChanged() {
    // The exchange clears the flag on use, so one own write excuses one notification; the next one
    // drops the cached image and kind.
    if (std::exchange(ownChangePending, false))
        return;
    copiedImage.clear();
    contentType.reset();
}

void ClipboardWrapper::SetPageObject(PageObject* object) {
    if (!object)
        return;
    if (auto* image = qobject_cast<ImagePageObject*>(object)) {
        ownChangePending = true;
        objectTransform = object->MapByPageMatrix();
        contentType = ClipboardContentType::ImageObject;
        copiedImage = image->GetImage();
        SystemClipboard().setImage(image->GetImage());
    } else if (auto* text = qobject_cast<TextPageObject*>(object)) {
        TextObjectRecord record;
        if (const auto font = text->GetTextModel()) {
            record.family = QString::fromStdString(font->GetFamilyName());
            record.style = QString::fromStdString(font->GetStyleName());
            record.size = font->GetSize();
        }
        record.color = text->GetFontColor();
        record.text = text->GetText();
        ownChangePending = true;
        objectTransform = object->MapByPageMatrix();
        auto* mime = new QMimeData;
        // Only the object's own format is offered: plain text beside it would make Classify answer
        // Text before it looks for the record. The clipboard takes ownership of `mime`.
        mime->setData(TextObjectMimeType, WriteRecord(record));
        SystemClipboard().setMimeData(mime);
        contentType = ClipboardContentType::TextObject;
    }
}

void ClipboardWrapper::SetText(const QString& text) {
    ownChangePending = true;
    contentType = ClipboardContentType::Text;
    SystemClipboard().setText(text);
}

QImage ClipboardWrapper::GetImage() const { return SystemClipboard().image(); }
QString ClipboardWrapper::GetText() const { return SystemClipboard().text(); }

void ClipboardWrapper::SetFontProvider(std::shared_ptr<IFontProvider> provider) { fontProvider = std::move(provider); }

void ClipboardWrapper::SetTextOperationTrackable(const std::shared_ptr<Statistics::ITextOperationTrackable>& trackable) {
    textOperationTrackable = trackable;
}

void ClipboardWrapper::SetImageOperationTrackable(
    const std::shared_ptr<Statistics::IImageOperationTrackable>& trackable) {
    imageOperationTrackable = trackable;
}

// Returns a newly allocated object that nothing here keeps, or null for plain text, a plain image,
// an empty clipboard or an invalid record.
PageObject* ClipboardWrapper::GetPageObject() {
    switch (ContentType()) {
    case ClipboardContentType::ImageObject:
        return new ImagePageObject(imageOperationTrackable.lock(), copiedImage.value<QImage>(), objectTransform);
    case ClipboardContentType::TextObject: {
        const QMimeData* data = SystemClipboard().mimeData();
        const auto record = ReadRecord(data ? data->data(TextObjectMimeType) : QByteArray());
        if (!record) {
            LOG(WARNING) << "The text object on the clipboard is not a valid record";
            return nullptr;
        }
        if (!fontProvider)
            throw std::logic_error("Zarvel::PDF::ClipboardWrapper::GetPageObject: Empty font provider");
        return new TextPageObject(fontProvider, objectTransform, record->family, record->style, record->size,
                                  record->color, record->text, textOperationTrackable.lock());
    }
    default:
        return nullptr;
    }
}

QByteArray ClipboardWrapper::WriteRecord(const TextObjectRecord& record) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The same stream version is set in ReadRecord, so the bytes mean the same in processes that
    // run different Qt versions; the field order has to match there as well.
    stream.setVersion(QDataStream::Qt_5_12);
    stream << record.family << record.style << record.size << record.color << record.text;
    return bytes;
}

std::optional<TextObjectRecord> ClipboardWrapper::ReadRecord(const QByteArray& data) {
    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_5_12);
    TextObjectRecord record;
    stream >> record.family >> record.style >> record.size >> record.color >> record.text;
    // NaN needs the finite test, as both range comparisons are false for it. Sizes 1 and 1000
    // pass, 0.5 and 1000.5 do not.
    if (stream.status() != QDataStream::Ok || record.family.size() > MaxNameLength ||
        record.style.size() > MaxNameLength || record.text.size() > MaxTextLength || !std::isfinite(record.size) ||
        record.size < MinFontSize || record.size > MaxFontSize || !record.color.isValid())
        return std::nullopt;
    return record;
}

}  // namespace Zarvel::PDF
