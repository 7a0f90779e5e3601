#pragma once

#include <Pagiron/IPageObjectInfo.h>
#include <Pagiron/ITextModel.h>
#include <Pagiron/ITextObject.h>
#include <Pagiron/Types.h>

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Zarvel::PDF {

// One page of a document. The view follows its page through inserts, deletes and moves; once
// the page or its document is gone every call answers empty and nothing is reported.
class IPageView {
public:
    // Box in points (top > bottom); width and height are the displayed size, the box's sides
    // exchanged for rotations 1 and 3.
    struct PageInfo {
        Rotation rotation = Rotation0;
        double left = 0, top = 0, right = 0, bottom = 0;
        double width = 0, height = 0;
    };

    virtual ~IPageView() = default;

    // Never blocks; empty until computed.
    virtual std::optional<PageInfo> GetPageInfo() const = 0;
    virtual void CancelPageInfoRequest() = 0;
    virtual void CancelImageRequest(ViewType type) = 0;
    // The whole page in its current orientation at the pixel size (device-pixel ratio
    // included), ARGB32 premultiplied on white; null for an empty size.
    virtual QImage RenderImage(const QSizeF& size) = 0;
    virtual QImage RenderImage(const QSizeF& size, ViewType type) = 0;
    // Answered later by OnPageImageRendered; a newer request of the same type supersedes it.
    virtual void RequestImage(const QSizeF& size, ViewType type) = 0;
    // The whole page drawn on the engine's pool, its larger side at most maxSide pixels (its
    // size in points when smaller), handed to done on the GUI thread; a page or document gone
    // meanwhile calls nothing. Reports no image to the informers.
    virtual void RequestFittedImage(double maxSide, std::function<void(QImage)> done) = 0;
    virtual PageInfo GeneratePageInfo() = 0;
    // Answered later by OnPageInfoUpdated.
    virtual void RequestPageInfo() = 0;

    // Links.
    virtual bool IsInsideLink(const QPointF& point) = 0;
    virtual LinkInfo GetLink(const QPointF& point) = 0;
    // Page objects; type 1 is an image, 3 a text run.
    virtual std::unique_ptr<IPageObjectInfo> GetObjectAt(const QPointF& point) = 0;
    virtual Box GetObjectBounds(const QPointF& point, int type) = 0;
    virtual bool IsInsideObject(const QPointF& point, int type) = 0;
    // Text runs.
    virtual TextIds GetTextIdsAt(const QPointF& point) = 0;
    virtual std::shared_ptr<ITextModel> GetTextModel(const TextIds& ids) = 0;
    virtual std::pair<Box, std::wstring> GetTextBounds(const TextIds& ids) = 0;
    // Annotations.
    virtual std::optional<AnnotationProperties> GetAnnotation(const QPointF& point) = 0;
    virtual void RemoveAnnotation(const QPointF& point) = 0;
    virtual std::optional<uint32_t> GetAnnotationType(const QPointF& point) = 0;
    // The page's text; never null.
    virtual std::shared_ptr<ITextObject> GetTextProvider() = 0;
    // Form fields: -1 none, 0 unknown, 1 push button, 2 check box, 3 radio button, 4 combo
    // box, 5 list box, 6 text field, 7 XFA field.
    virtual int GetFormFieldType(const QPointF& point) = 0;
    virtual std::wstring GetFormFieldSelectedText() = 0;
};

}  // namespace Zarvel::PDF
