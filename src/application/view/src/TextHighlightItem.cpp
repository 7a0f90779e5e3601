/*
 * Paints the highlight rectangles of one kind, such as a text selection or search results, over a
 * page. The item takes a page, looks up the page's highlight object for its type and repaints when
 * that object or the parent's size changes. It takes its own size from the parent and deletes
 * itself when the page is destroyed. Without a page, type or highlight object nothing is painted.
 */
#include <Foliandra/View/TextHighlightItem.h>

#include "PaintedItemSupport.h"

#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/View/ItemObjectNames.h>

#include <QPainter>
#include <QSGNode>
#include <QTransform>

#include <cmath>
#include <limits>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<TextHighlightItem>("TextHighlightItem"), "com.zarvel.qmlitems")

TextHighlightItem::TextHighlightItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::TextHighlightItem::TextHighlightItem");
    ConnectToParent();
}

TextHighlightItem::TextHighlightItem(UI::Page* page, int type, QQuickItem* parent) : QQuickPaintedItem(parent) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::TextHighlightItem::TextHighlightItem");
    type_ = type;
    if (type == PageObject::TextSelection) {
        setObjectName(QString::fromLatin1(ObjectNames::kTextSelection));
    } else if (type == PageObject::SearchResults) {
        setObjectName(QString::fromLatin1(ObjectNames::kSearchResults));
    }
    SetPage(page);
    ConnectToParent();
}

TextHighlightItem::~TextHighlightItem() = default;

// Only the parent present at construction is followed; without one no connection is made.
void TextHighlightItem::ConnectToParent() {
    if (QQuickItem* parent = parentItem()) {
        connect(parent, &QQuickItem::widthChanged, this, &TextHighlightItem::refresh);
        connect(parent, &QQuickItem::heightChanged, this, &TextHighlightItem::refresh);
    }
}

QVariant TextHighlightItem::page() const {
    return QVariant::fromValue(page_);
}

void TextHighlightItem::setPage(const QVariant& value) {
    SetPage(HolderOf<UI::Page>(value).data());
}

void TextHighlightItem::SetPage(UI::Page* page) {
    // A null page or one with index -1 is ignored, and the item keeps the page it had.
    if (!page || page->GetPageIndex() == -1) {
        return;
    }
    if (page_) {
        // Without this the end of a page shown earlier would delete the item, and setting the same
        // page twice would leave two connections.
        disconnect(page_.data(), &QObject::destroyed, this, &QObject::deleteLater);
    }
    page_ = page;
    UpdateHighlightObject();
    FitToParent();
    update();
    connect(page, &QObject::destroyed, this, &QObject::deleteLater);
}

void TextHighlightItem::UpdateHighlightObject() {
    if (!type_) {
        return;
    }
    auto* highlight =
        qobject_cast<HighlightTextPageObject*>(page_->GetPageObjectByType(static_cast<PageObject::Type>(*type_)).data());
    if (!highlight) {
        return;
    }
    // One connection, to the object held now: pages re-announced on every zoom must not pile
    // connections up.
    disconnect(highlightLink_);
    highlight_ = highlight;
    highlightLink_ = connect(highlight, &HighlightTextPageObject::highlightChanged, this, &TextHighlightItem::refresh);
}

void TextHighlightItem::FitToParent() {
    QQuickItem* parent = parentItem();
    if (!parent) {
        return;
    }
    // Sizes are set only when they differ, which avoids needless geometry changes on the calls
    // from refresh and paint.
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    if (std::abs(width() - parent->width()) > epsilon) {
        setWidth(parent->width());
    }
    if (std::abs(height() - parent->height()) > epsilon) {
        setHeight(parent->height());
    }
}

void TextHighlightItem::refresh() {
    FitToParent();
    update();
}

bool TextHighlightItem::HasRectangles() const {
    if (!page_ || page_->GetPageIndex() == -1 || !highlight_ || !type_) {
        return false;
    }
    for (int i = 0; i < highlight_->GetHighlightCount(); ++i) {
        const auto record = highlight_->GetHighlight(i);
        if (record && !record->rects.empty()) {
            return true;
        }
    }
    return false;
}

// With no rectangles the node is dropped instead of keeping a painted surface for an empty
// highlight. The old node must be deleted here, since returning null gives up the last hold on it.
QSGNode* TextHighlightItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) {
    if (!HasRectangles()) {
        // What the painted item itself does for an empty size.
        delete oldNode;
        return nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void TextHighlightItem::paint(QPainter* painter) {
    if (!page_ || page_->GetPageIndex() == -1 || !highlight_ || !type_) {
        return;
    }
    FitToParent();
    const QTransform matrix(page_->GetTransformer().GetMatrix());
    // Source mode replaces pixels instead of blending, so overlapping translucent rectangles don't
    // add up to a darker one.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < highlight_->GetHighlightCount(); ++i) {
        const auto record = highlight_->GetHighlight(i);
        if (!record) {
            continue;
        }
        for (const QRectF& rect : record->rects) {
            painter->save();
            // The rectangles are in page coordinates. The matrix is combined with the painter's
            // own, so each round must restore it, or the next rectangle would be mapped twice.
            painter->setTransform(matrix, true);
            painter->fillRect(rect, record->color);
            painter->restore();
        }
    }
}

}  // namespace Zarvel::PDF::QML
