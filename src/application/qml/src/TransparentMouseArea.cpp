#include <Foliandra/QML/TransparentMouseArea.h>

#include <Foliandra/QML/DecimationTimer.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <utility>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<TransparentMouseArea>("TransparentMouseArea"), "com.zarvel.qmlitems")

namespace {

// Calls back when the pointer enters or moves over a window: the area polls only while it may
// be over it, each poll being a round trip to the display server.
class PointerWatch : public QObject {
public:
    explicit PointerWatch(std::function<void()> onPointer) : onPointer_(std::move(onPointer)) {}

    void Watch(QQuickWindow* window) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        if (window_) {
            window_->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::MouseButtonPress:
            onPointer_();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onPointer_;
    QPointer<QQuickWindow> window_;
};

}  // namespace

class TransparentMouseArea::Impl {
public:
    explicit Impl(TransparentMouseArea* owner) : owner(owner), watch([this] { Poll(); }) {
        tick = timer.StartRepeating(tickInterval, [this] { Tick(); });
        timer.Stop(tick);
        QObject::connect(owner, &QQuickItem::windowChanged, &watch, [this](QQuickWindow* window) { Watch(window); });
        QObject::connect(owner, &QQuickItem::enabledChanged, &watch, [this] { Poll(); });
        Watch(owner->window());
    }

    // Polls every tick from now until the pointer is known to be away; a running poll keeps
    // its pace.
    void Poll() { timer.Start(tick); }
    // The first tick tells whether the pointer is over the new window.
    void Watch(QQuickWindow* window) {
        watch.Watch(window);
        if (window != nullptr) {
            Poll();
        }
    }
    void Tick();
    // false once the pointer is outside the window with no button down and no modal window up
    // (a modal window's owner hears of no pointer events).
    bool MayBeOverWindow() const;
    void UpdateHover();
    void SetContainsMouse(bool contains);
    bool OtherModalWindowActive(const QWindow* own) const;

    TransparentMouseArea* owner;
    Qt::MouseButtons buttons;
    Qt::MouseButtons changedButtons;
    QPoint position;
    QPoint pressGlobalPos;
    PointerWatch watch;
    DecimationTimer timer;
    DecimationTimer::TaskId tick = 0;
    int tickInterval = 40;
    int holdDelay = 800;
    int pressTicks = 0;
    bool leftPressed = false;
    bool held = false;
    bool containsMouse = false;
    bool pointerInWindow = false;
};

void TransparentMouseArea::Impl::Tick() {
    if (!owner->isEnabled()) {
        timer.Stop(tick);
        return;
    }
    UpdateHover();

    const Qt::MouseButtons now = QGuiApplication::mouseButtons();
    changedButtons = now ^ buttons;
    if (changedButtons != Qt::NoButton) {
        buttons = now;
        leftPressed = buttons.testFlag(Qt::LeftButton);
        if (containsMouse) {
            for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
                if (!changedButtons.testFlag(button)) {
                    continue;
                }
                if (buttons.testFlag(button)) {
                    emit owner->mousePressed(static_cast<int>(button));
                } else {
                    emit owner->mouseReleased(static_cast<int>(button));
                }
            }
        }
    }

    if (leftPressed) {
        ++pressTicks;
        if (pressTicks == 1) {
            pressGlobalPos = QCursor::pos();
        }
        if (pressTicks == holdDelay / tickInterval) {
            held = true;
            emit owner->mousePressedAndHold();
        }
        if (held) {
            emit owner->mouseDragItem(pressGlobalPos);
        } else {
            emit owner->mouseDropItem();
        }
    } else if (changedButtons.testFlag(Qt::LeftButton)) {
        held = false;
        pressTicks = 0;
    }

    if (containsMouse) {
        emit owner->mousePosChanged(QCursor::pos());
    }
    if (!MayBeOverWindow()) {
        timer.Stop(tick);
    }
}

bool TransparentMouseArea::Impl::MayBeOverWindow() const {
    return pointerInWindow || buttons != Qt::NoButton || QGuiApplication::modalWindow() != nullptr;
}

void TransparentMouseArea::Impl::UpdateHover() {
    const QPoint global = QCursor::pos();
    QQuickWindow* window = owner->window();
    pointerInWindow = false;
    if (window == nullptr) {
        SetContainsMouse(false);
        return;
    }
    const QPoint inWindow = window->mapFromGlobal(global);
    if (inWindow.x() < 0 || inWindow.x() > window->width() || inWindow.y() < 0 || inWindow.y() > window->height()) {
        SetContainsMouse(false);
        return;
    }
    pointerInWindow = true;
    const QPoint inItem = owner->mapFromScene(inWindow).toPoint();
    if (inItem.x() < 0 || inItem.x() > owner->width() || inItem.y() < 0 || inItem.y() > owner->height()) {
        SetContainsMouse(false);
        return;
    }
    if (inItem != position) {
        position = inItem;
        emit owner->positionChanged(position.x(), position.y());
    }
    // A modal dialog in front takes the hover, while the position keeps following.
    SetContainsMouse(!OtherModalWindowActive(window));
}

void TransparentMouseArea::Impl::SetContainsMouse(bool contains) {
    if (contains == containsMouse) {
        return;
    }
    containsMouse = contains;
    if (contains) {
        emit owner->mouseEnter();
    } else {
        emit owner->mouseLeave();
    }
    emit owner->containsMouseChanged(contains);
}

bool TransparentMouseArea::Impl::OtherModalWindowActive(const QWindow* own) const {
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window != own && window->isModal() && window->isVisible() && window->isActive()) {
            return true;
        }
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
