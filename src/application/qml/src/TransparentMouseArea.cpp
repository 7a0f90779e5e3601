#include <Foliandra/QML/TransparentMouseArea.h>

#include <Foliandra/QML/DecimationTimer.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QWheelEvent>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<TransparentMouseArea>("TransparentMouseArea"), "com.zarvel.qmlitems")

// Follows the pointer through the events its window receives, looked at before the window
// delivers them and never taken: an area at rest costs nothing. A timer runs only while the
// left button is held, for press-and-hold; it is made at the first press (a tab has a few dozen
// areas, most of them under tooltips that are never pressed).
class TransparentMouseArea::Impl : public QObject {
public:
    explicit Impl(TransparentMouseArea* owner) : owner(owner) {
        QObject::connect(owner, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) { Watch(window); });
        QObject::connect(owner, &QQuickItem::enabledChanged, this, [this] { UpdateHover(); });
        // A modal window coming or going takes or gives back the hover without a pointer event.
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { UpdateHover(); });
        Watch(owner->window());
    }

    void Watch(QQuickWindow* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnPointer(const QPointF& inWindow, const QPoint& global);
    void OnButtons(Qt::MouseButtons now);
    void Tick();
    void UpdateHover();
    void SetContainsMouse(bool contains);
    bool OtherModalWindowActive(const QWindow* own) const;

    TransparentMouseArea* owner;
    DecimationTimer* timer = nullptr;
    DecimationTimer::TaskId tick = 0;
    QPointer<QQuickWindow> window;
    Qt::MouseButtons buttons;
    Qt::MouseButtons changedButtons;
    QPoint position;
    QPoint pressGlobalPos;
    // Where the pointer was last seen, in the window and on the screen; pointerInWindow is
    // false once it has left.
    QPointF pointerInWindowAt;
    QPoint pointerGlobal;
    bool pointerInWindow = false;
    int tickInterval = 40;
    int holdDelay = 800;
    int pressTicks = 0;
    bool leftPressed = false;
    bool held = false;
    bool containsMouse = false;
};

void TransparentMouseArea::Impl::Watch(QQuickWindow* newWindow) {
    if (window) {
        window->removeEventFilter(this);
        QObject::disconnect(window, &QQuickWindow::afterAnimating, this, nullptr);
    }
    window = newWindow;
    pointerInWindow = false;
    if (window) {
        window->installEventFilter(this);
        // Items that move under a resting pointer (a scrolled list, an animation) are seen at
        // the next frame; an idle window draws none.
        QObject::connect(window, &QQuickWindow::afterAnimating, this, [this] {
            if (pointerInWindow)
                UpdateHover();
        });
    }
    UpdateHover();
}

bool TransparentMouseArea::Impl::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter: {
        const auto* enter = static_cast<QEnterEvent*>(event);
        OnPointer(enter->localPos(), enter->globalPos());
        break;
    }
    case QEvent::Leave:
        pointerInWindow = false;
        UpdateHover();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        OnPointer(mouse->localPos(), mouse->globalPos());
        OnButtons(mouse->buttons());
        break;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        OnPointer(wheel->position(), wheel->globalPosition().toPoint());
        break;
    }
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
        UpdateHover();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TransparentMouseArea::Impl::OnPointer(const QPointF& inWindow, const QPoint& global) {
    pointerInWindowAt = inWindow;
    pointerGlobal = global;
    pointerInWindow = true;
    UpdateHover();
    if (containsMouse)
        emit owner->mousePosChanged(pointerGlobal);
}

void TransparentMouseArea::Impl::OnButtons(Qt::MouseButtons now) {
    if (!owner->isEnabled())
        return;
    changedButtons = now ^ buttons;
    if (changedButtons == Qt::NoButton)
        return;
    buttons = now;
    if (containsMouse) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (!changedButtons.testFlag(button))
                continue;
            if (buttons.testFlag(button))
                emit owner->mousePressed(static_cast<int>(button));
            else
                emit owner->mouseReleased(static_cast<int>(button));
        }
    }
    if (!changedButtons.testFlag(Qt::LeftButton))
        return;
    leftPressed = buttons.testFlag(Qt::LeftButton);
    if (leftPressed) {
        pressGlobalPos = pointerGlobal;
        if (!timer) {
            // The item's child, so that it goes with the item and can be found.
            timer = new DecimationTimer;
            timer->setParent(owner);
            tick = timer->StartRepeating(tickInterval, [this] { Tick(); });
        }
        timer->Start(tick);
    } else {
        if (timer)
            timer->Stop(tick);
        held = false;
        pressTicks = 0;
    }
}

// Every 40 ms while the left button is held.
void TransparentMouseArea::Impl::Tick() {
    if (!owner->isEnabled())
        return;
    // A release the window never saw (the button let go over another window).
    if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        OnButtons(buttons & ~Qt::MouseButtons(Qt::LeftButton));
        return;
    }
    ++pressTicks;
    if (pressTicks == holdDelay / tickInterval) {
        held = true;
        emit owner->mousePressedAndHold();
    }
    if (held)
        emit owner->mouseDragItem(pressGlobalPos);
    else
        emit owner->mouseDropItem();
    if (containsMouse)
        emit owner->mousePosChanged(pointerGlobal);
}

void TransparentMouseArea::Impl::UpdateHover() {
    if (!owner->isEnabled())
        return;
    if (window == nullptr || !pointerInWindow) {
        SetContainsMouse(false);
        return;
    }
    const QPointF p = pointerInWindowAt;
    if (p.x() < 0 || p.x() > window->width() || p.y() < 0 || p.y() > window->height()) {
        SetContainsMouse(false);
        return;
    }
    const QPoint inItem = owner->mapFromScene(p).toPoint();
    if (inItem.x() < 0 || inItem.x() > owner->width() || inItem.y() < 0 || inItem.y() > owner->height()) {
        SetContainsMouse(false);
        return;
    }
    if (inItem != position) {
        position = inItem;
        emit owner->positionChanged(position.x(), position.y());
    }
    // A modal dialog in front takes the hover.
    SetContainsMouse(!OtherModalWindowActive(window));
}

void TransparentMouseArea::Impl::SetContainsMouse(bool contains) {
    if (contains == containsMouse)
        return;
    containsMouse = contains;
    if (contains)
        emit owner->mouseEnter();
    else
        emit owner->mouseLeave();
    emit owner->containsMouseChanged(contains);
}

bool TransparentMouseArea::Impl::OtherModalWindowActive(const QWindow* own) const {
    for (const QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other != own && other->isModal() && other->isVisible() && other->isActive())
            return true;
    }
    return false;
}

TransparentMouseArea::TransparentMouseArea(QQuickItem* parent)
    : QQuickItem(parent), impl_(std::make_unique<Impl>(this)) {}

TransparentMouseArea::~TransparentMouseArea() = default;

bool TransparentMouseArea::containsMouse() const {
    return impl_->containsMouse;
}

QPoint TransparentMouseArea::position() const {
    return impl_->position;
}

int TransparentMouseArea::mouseX() const {
    return impl_->position.x();
}

int TransparentMouseArea::mouseY() const {
    return impl_->position.y();
}

Qt::CursorShape TransparentMouseArea::cursorShape() const {
    return cursor().shape();
}

void TransparentMouseArea::setCursorShape(Qt::CursorShape shape) {
    if (shape != cursor().shape()) {
        setCursor(QCursor(shape));
    }
}

}  // namespace Zarvel::PDF::QML
