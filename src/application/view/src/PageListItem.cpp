/*
 * Paints a preview's image in a QML item and keeps the item's size in step with that preview.
 * setPreview holds the activation of one preview at a time and links its reports to OnImageChanged
 * and OnViewSizeChanged, which ask for a repaint. paint then fetches the image from the preview
 * afresh, so no pixels are kept here. Without a preview the image sizes read as 0 and nothing is
 * drawn.
 */
#include <Foliandra/View/PageListItem.h>

#include "PaintedItemSupport.h"

#include <Foliandra/QML/QmlRegistration.h>

#include <QPainter>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<PageListItem>("PageListItem"), "com.zarvel.qmlitems")

PageListItem::PageListItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::PageListItem::PageListItem");
}

PageListItem::~PageListItem() = default;

QVariant PageListItem::preview() const {
    return preview_ ? QVariant::fromValue(preview_) : QVariant();
}

void PageListItem::setPreview(const QVariant& value) {
    const QPointer<UI::Preview> newPreview = HolderOf<UI::Preview>(value);
    // With a preview already set, a null value leaves it in place and an equal one keeps its links
    // and activation; both still refresh the size below.
    if (newPreview && (!preview_ || *preview_ != *newPreview)) {
        // The links go first: the old destruction link would otherwise call Deactivate again on a
        // preview already given back.
        Disconnect(links_);
        if (preview_) {
            preview_->Deactivate();
        }
        preview_ = newPreview;
        preview_->Activate();
        links_ = ConnectHolder(this, preview_.data(), [this] { OnImageChanged(); }, [this] { OnViewSizeChanged(); });
    }
    if (!preview_) {
        return;
    }
    const QSize viewSize = preview_->GetViewSize();
    if (viewSize.width() > 0) {
        setWidth(viewSize.width());
    }
    if (viewSize.height() > 0) {
        setHeight(viewSize.height());
    }
    if (!preview_->GetImage().isNull()) {
        emit imageChanged();
    }
    update();
}

int PageListItem::imageWidth() const {
    return preview_ ? preview_->GetViewSize().width() : 0;
}

int PageListItem::imageHeight() const {
    return preview_ ? preview_->GetViewSize().height() : 0;
}

bool PageListItem::haveValidImage() const {
    return preview_ && !preview_->GetImage().isNull();
}

// Runs queued, possibly after the links were cut, so it reads the current preview_ and may find
// none.
void PageListItem::OnImageChanged() {
    if (!preview_) {
        return;
    }
    if (!preview_->GetImage().isNull()) {
        emit imageChanged();
    }
    update();
}

void PageListItem::OnViewSizeChanged() {
    if (!preview_) {
        return;
    }
    const QSize viewSize = preview_->GetViewSize();
    if (size() == QSizeF(viewSize)) {
        return;
    }
    setWidth(viewSize.width());
    setHeight(viewSize.height());
    update();
}

void PageListItem::paint(QPainter* painter) {
    if (!preview_) {
        return;
    }
    const QImage image = preview_->GetImage();
    const QRectF bounds = boundingRect();
    if (image.isNull()) {
        painter->fillRect(bounds, QColor(248, 248, 248, 255));
        return;
    }
    const QSize viewSize = preview_->GetViewSize();
    // The image is scaled to the view size: 300 by 400 pixels at a view size of 150 by 200 are
    // drawn at half size.
    painter->drawImage(QRect(static_cast<int>(bounds.left()), static_cast<int>(bounds.top()), viewSize.width(),
                             viewSize.height()),
                       image);
}

}  // namespace Zarvel::PDF::QML
