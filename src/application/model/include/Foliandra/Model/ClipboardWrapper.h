#pragma once

#include <QColor>
#include <QImage>
#include <QMatrix>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

namespace Zarvel::PDF {

class IFontProvider;
class PageObject;

namespace Statistics {
class ITextOperationTrackable;
class IImageOperationTrackable;
}  // namespace Statistics

// What the clipboard holds as the program sees it.
enum class ClipboardContentType : int { Empty = 0, Image = 1, Text = 2, ImageObject = 4, TextObject = 5 };

// The text-object record kept on the clipboard.
struct TextObjectRecord {
    QString family;
    QString style;
    double size = 0;
    QColor color;
    QString text;
};

// The program's one gateway to the system clipboard for page content: image objects as images,
// text objects as records of the program's own format, text as plain text. GUI thread only.
class ClipboardWrapper : public QObject {
    Q_OBJECT
public:
    static constexpr const char* TextObjectMimeType = "application/x-zarvel-doxe-text-page-object";

    static ClipboardWrapper& Instance();

    // Copies an image or text object; any other kind is ignored.
    void SetPageObject(PageObject* object);
    void SetText(const QString& text);
    int GetContentType() const { return static_cast<int>(ContentType()); }
    QImage GetImage() const;
    QString GetText() const;
    void SetFontProvider(std::shared_ptr<IFontProvider> provider);
    void SetTextOperationTrackable(const std::shared_ptr<Statistics::ITextOperationTrackable>& trackable);
    void SetImageOperationTrackable(const std::shared_ptr<Statistics::IImageOperationTrackable>& trackable);
    // A new object from the clipboard, owned by the caller; null when there is none or the
    // record is not a valid one. Throws std::logic_error for a text object without fonts.
    PageObject* GetPageObject();

    static QByteArray WriteRecord(const TextObjectRecord& record);
    // Empty for a truncated or implausible record.
    static std::optional<TextObjectRecord> ReadRecord(const QByteArray& data);

public slots:
    void onClipboardDataChanged();

private:
    ClipboardWrapper();
    // What the system clipboard holds, asked when first needed: asking takes a round trip to its
    // owner, which the start need not wait for.
    ClipboardContentType ContentType() const;
    static ClipboardContentType Classify();

    mutable std::optional<ClipboardContentType> contentType;
    bool ownChangePending = false;
    QMatrix objectTransform;
    QVariant copiedImage;
    std::shared_ptr<IFontProvider> fontProvider;
    std::weak_ptr<Statistics::ITextOperationTrackable> textOperationTrackable;
    std::weak_ptr<Statistics::IImageOperationTrackable> imageOperationTrackable;
};

}  // namespace Zarvel::PDF
