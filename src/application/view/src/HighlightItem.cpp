/*
 * Shows a highlight annotation over a page and offers a context menu to remove it. The highlight
 * object holds the data: edits go to it first, and the item's position, size and visibility are
 * then derived again from its rectangles and state and from the page's view transform. Painting
 * uses the same transform as the geometry, so the two agree. The item owns neither the highlight
 * nor the page, and it schedules its own deletion when the highlight is destroyed.
 */
#include <Foliandra/View/HighlightItem.h>

#include "PaintedItemSupport.h"

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/View/ItemObjectNames.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<HighlightItem>("HighlightItem"), "com.zarvel.qmlitems")

namespace {
const QColor outlineColor("#1396fe");
}  // namespace

// A QObject child of the item, so Qt's parent ownership deletes it and the item's destructor has
// nothing to free. The constructor that takes just a parent creates none, which is why the public
// methods test impl_ first.
class HighlightItem::Impl : public QObject {
public:
    Impl(HighlightItem* item, QPointer<HighlightPageObject> highlight, QPointer<UI::Page> page)
        : QObject(item), item(item), highlight(std::move(highlight)), page(std::move(page)) {}

    bool IsLive() const { return item && highlight && page; }

    // The highlight's own placement, then the page's view mapping.
    QTransform Transform() const {
        // Dereferences both guarded pointers without a test, so callers must have checked
        // IsLive().
        return QTransform(highlight->MapByPageMatrix() * page->GetTransformer().GetMatrix());
    }

    void UpdateGeometry() {
        if (!IsLive()) {
            return;
        }
        QRectF united;
        for (const QRectF& rect : highlight->GetRects()) {
            united = united.united(rect);
        }
        // The margin of one unit on each side leaves room for the outline, whose pen is centred on
        // the rectangle's edge. With an identity transform, a rectangle at (10, 10) of 30 x 8
        // gives an item at (9, 9) of 32 x 10.
        const QRectF geometry = Transform().mapRect(united) + QMarginsF(1, 1, 1, 1);
        if (geometry != QRectF(item->position(), item->size())) {
            item->setPosition(geometry.topLeft());
            item->setSize(geometry.size());
        }
        const auto state = highlight->GetState();
        // An applied or removed highlight is hidden, not deleted, so a later change to another
        // state can show the item again.
        item->setVisible(state != PageObject::State::Applied && state != PageObject::State::Removed);
        item->update();
    }

    QPointer<HighlightItem> item;
    QPointer<HighlightPageObject> highlight;
    QPointer<UI::Page> page;
    QObject* menu = nullptr;
};

HighlightItem::HighlightItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::HighlightItem::HighlightItem");
}

HighlightItem::HighlightItem(QPointer<HighlightPageObject> highlight, QPointer<UI::Page> page, QQuickItem* parent)
    : HighlightItem(parent) {
    impl_ = new Impl(this, highlight, page);
    setObjectName(QString::fromLatin1(ObjectNames::kHighlightAnnotation));
    setAcceptedMouseButtons(Qt::AllButtons);
    if (highlight) {
        connect(highlight.data(), &PageObject::objectChanged, impl_, [this] { impl_->UpdateGeometry(); });
        // deleteLater waits for the event loop, so the item is not deleted in the middle of the
        // highlight's own destruction.
        connect(highlight.data(), &QObject::destroyed, this, &QObject::deleteLater);
    }
    impl_->UpdateGeometry();
}

HighlightItem::~HighlightItem() = default;

int HighlightItem::id() const {
    return impl_ && impl_->highlight ? impl_->highlight->GetIndex() : -1;
}

void HighlightItem::setColor(const QColor& color) {
    if (!impl_ || !impl_->highlight) {
        return;
    }
    impl_->highlight->SetColor(color);
    // Called directly, so the repaint does not depend on SetColor raising objectChanged.
    impl_->UpdateGeometry();
}

QColor HighlightItem::getColor() const {
    return impl_ && impl_->highlight ? impl_->highlight->GetColor() : QColor();
}

void HighlightItem::remove() {
    if (!impl_ || !impl_->highlight) {
        return;
    }
    impl_->highlight->Remove();
    impl_->UpdateGeometry();
}

void HighlightItem::select() {
    if (!impl_ || !impl_->highlight) {
        return;
    }
    impl_->highlight->MarkChanged();
    impl_->UpdateGeometry();
}

void HighlightItem::showContextMenu() {
    if (!impl_) {
        return;
    }
    // Made at the first right click: a page with highlights makes no menus for its first frame.
    if (!impl_->menu) {
        impl_->menu = CreateContextMenu(*this, "qrc:/components/HighlightItemContextMenu.qml");
        if (impl_->menu) {
            // The menu is known only as a QObject and its signal is declared in QML, hence the
            // string-based connection; remove() has to stay a slot under this name. If creation
            // failed, menu stays null and the next right click tries again.
            connect(impl_->menu, SIGNAL(removeRequested()), this, SLOT(remove()));
        }
    }
    if (impl_->menu) {
        QMetaObject::invokeMethod(impl_->menu, "popup");
    }
}

void HighlightItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        showContextMenu();
        event->accept();
        return;
    }
    QQuickPaintedItem::mousePressEvent(event);
}

void HighlightItem::paint(QPainter* painter) {
    if (!impl_ || !impl_->IsLive()) {
        return;
    }
    QPen pen(QBrush(outlineColor), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(QBrush(impl_->highlight->GetColor()));
    const QTransform transform = impl_->Transform();
    for (const QRectF& rect : impl_->highlight->GetRects()) {
        // The transform gives coordinates in the parent's space while the painter works in the
        // item's own, so the position is subtracted: a rectangle mapped to (10, 10) in an item at
        // (9, 9) is drawn at (1, 1).
        const QRectF mapped = transform.mapRect(rect).translated(-position());
        painter->drawRects(&mapped, 1);
    }
}

}  // namespace Zarvel::PDF::QML
