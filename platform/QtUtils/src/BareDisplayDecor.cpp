/*
 * Draws a thin frame on a box and a dimming cover on its owner when no window manager does so.
 * Widget windows get an Overlay child, while QML windows get a Rectangle item and only for the
 * frame. DecorateForBareDisplay() creates both and ties their removal to the box being hidden or
 * destroyed. Object names mark what is already decorated, so nothing is added twice.
 */
#include "BareDisplayDecor.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace Zarvel::Util {

namespace {

const char* const kFrameName = "bareDisplayFrame";
const char* const kCoverName = "bareDisplayCover";
const QColor kFrameColour("#8c8c8c");
const QColor kCoverColour(0, 0, 0, 72);

// Gives null for a window that no top-level widget owns, such as a QML window; Frame() then tries
// the QML way.
QWidget* WidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

// A widget over the whole of its parent, painted with a frame or a cover and taking no input;
// it follows its parent's size.
class Overlay : public QWidget {
public:
    Overlay(QWidget* parent, const char* name, bool cover) : QWidget(parent), cover_(cover) {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The filter reports only later changes, so the present size is taken over separately on
        // the next line.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Children the parent makes later would be drawn over the overlay.
        if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            raise();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (cover_) {
            painter.fillRect(rect(), kCoverColour);
            return;
        }
        painter.setPen(kFrameColour);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height: for a
        // 100 by 50 widget, 99 by 49 keeps the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    const bool cover_;
};

// The frame of a QML box: an item over its content.
QObject* FrameItem(QQuickWindow* box) {
    QQmlEngine* engine = qmlEngine(box);
    // Null also means "already framed", so the caller never removes a frame it did not make.
    if (!engine || box->contentItem()->findChild<QQuickItem*>(kFrameName, Qt::FindDirectChildrenOnly))
        return nullptr;
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import QtQuick 2.12\n"
                                        "Rectangle { anchors.fill: parent; z: 1e6; color: \"transparent\"; "
                                        "border.width: 1; border.color: \"") +
                          kFrameColour.name().toLatin1() + QByteArrayLiteral("\" }"),
                      QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item)
        return nullptr;
    item->setObjectName(kFrameName);
    // The QObject parent owns the item and lets findChild() above find it; the visual parent set
    // next is what puts it on screen.
    item->setParent(box->contentItem());
    item->setParentItem(box->contentItem());
    return item;
}

QObject* Frame(QWindow* box) {
    if (QWidget* widget = WidgetOf(box)) {
        if (widget->findChild<QWidget*>(kFrameName, Qt::FindDirectChildrenOnly))
            return nullptr;
        return new Overlay(widget, kFrameName, false);
    }
    if (auto* quick = qobject_cast<QQuickWindow*>(box))
        return FrameItem(quick);
    return nullptr;
}

QObject* Cover(QWindow* owner) {
    QWidget* widget = WidgetOf(owner);
    // With a second box over the same window the cover is not doubled, and it stays under the
    // control of the box that brought it.
    if (!widget || widget->findChild<QWidget*>(kCoverName, Qt::FindDirectChildrenOnly))
        return nullptr;
    return new Overlay(widget, kCoverName, true);
}

}  // namespace

bool ShowsWithoutWindowManager(const QWindow* owner) {
    // Asked of the owner, which must already be visible: a decorated window with no margins on any
    // side has nobody framing it.
    return QGuiApplication::platformName() == QLatin1String("xcb") && owner && owner->isVisible() &&
           !(owner->flags() & Qt::FramelessWindowHint) && owner->frameMargins().isNull();
}

void DecorateForBareDisplay(QWindow* box, QWindow* owner) {
    // Frameless boxes draw their own edge.
    const QPointer<QObject> frame = box->flags() & Qt::FramelessWindowHint ? nullptr : Frame(box);
    // Only a box that holds the window back dims it.
    const QPointer<QObject> cover = box->modality() != Qt::NonModal ? Cover(owner) : nullptr;
    if (!frame && !cover)
        return;
    // Frame and cover are children of different windows and may have gone with them. The QPointers
    // are null by then, and deleting null does nothing.
    const auto takeAway = [frame, cover] {
        delete frame.data();
        delete cover.data();
    };
    // Shared so that the lambda can hold the handle of its own connection, which is known only
    // after connect() returns.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(box, &QWindow::visibleChanged, box, [takeAway, connection](bool visible) {
        if (visible)
            return;
        QObject::disconnect(*connection);
        takeAway();
    });
    // For a box deleted without a hide being reported. If both signals come, the second finds the
    // pointers already null.
    QObject::connect(box, &QObject::destroyed, owner, takeAway);
}

}  // namespace Zarvel::Util
