/*
 * Paints one image stretched over the item's whole rectangle, or plain white while there is none;
 * setting an image announces what changed and asks for a repaint.
 */
#include <Foliandra/View/ThumbnailItem.h>

#include "PaintedItemSupport.h"

#include <Foliandra/QML/QmlRegistration.h>

#include <QPainter>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<ThumbnailItem>("ThumbnailItem"), "com.zarvel.qmlitems")

ThumbnailItem::ThumbnailItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::ThumbnailItem::ThumbnailItem");
}

ThumbnailItem::~ThumbnailItem() = default;

void ThumbnailItem::setImage(const QImage& image) {
    // Taken before the image is replaced: a 100x140 image after another of 100x140 then emits
    // imageChanged alone.
    const QSize old = image_.size();
    image_ = image;
    emit imageChanged();
    if (image_.width() != old.width()) {
        emit imageWidthChanged();
    }
    if (image_.height() != old.height()) {
        emit imageHeightChanged();
    }
    update();
}

void ThumbnailItem::paint(QPainter* painter) {
    const QRectF rect = boundingRect();
    if (image_.isNull()) {
        painter->fillRect(rect, Qt::white);
    } else {
        painter->drawImage(rect, image_);
    }
}

}  // namespace Zarvel::PDF::QML
