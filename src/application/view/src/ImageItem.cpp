/*
 * Paints an image stretched over the item's area, or plain white while the image is null, and
 * offers the image's pixel size as the implicit size.
 */
#include <Foliandra/View/ImageItem.h>

#include "PaintedItemSupport.h"

#include <QPainter>

namespace Zarvel::PDF::QML {

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::ImageItem::ImageItem");
}

ImageItem::~ImageItem() = default;

void ImageItem::setImage(const QImage& image) {
    image_ = image;
    setImplicitHeight(image_.height());
    setImplicitWidth(image_.width());
    emit imageChanged();
    update();
}

void ImageItem::paint(QPainter* painter) {
    QRectF rect = boundingRect();
    const double ratio = FocusDevicePixelRatio();
    // The drawn size is divided by the pixel ratio: 200 units at ratio 2 become 100.
    rect.setSize(rect.size() / ratio);
    if (image_.isNull()) {
        painter->fillRect(rect, Qt::white);
    } else {
        painter->drawImage(rect, image_);
    }
}

}  // namespace Zarvel::PDF::QML
