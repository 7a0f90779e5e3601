/*
 * Turns gesture callbacks into Qt signals and uses them to pan scroll areas. Emitter answers
 * WantGesture from its enable flags and emits one signal for each gesture it is given. Scroller is
 * an Emitter that connects its own pan signal to scrollByPanning and moves the area's scroll bars
 * by the finger's movement since the previous step.
 */
#include <Application/LookAndFeel/GestureEmitter.h>

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace Zarvel::App {

Gesture::Emitter::Emitter(QObject* parent) : QObject(parent) {}

Gesture::Emitter::~Emitter() = default;

// The enable flags are read only when WantGesture is called, so a change takes effect with the
// next gesture notification and not in the middle of a gesture.
void Gesture::Emitter::setZoomEnabled(bool enabled) {
    m_zoom = enabled;
}
void Gesture::Emitter::setRotateEnabled(bool enabled) {
    m_rotate = enabled;
}
void Gesture::Emitter::setTapEnabled(bool enabled) {
    m_tap = enabled;
}
void Gesture::Emitter::setPressAndTapEnabled(bool enabled) {
    m_pressAndTap = enabled;
}
void Gesture::Emitter::setHorizontalPanEnabled(bool enabled) {
    m_horizontalPan = enabled;
}
void Gesture::Emitter::setVerticalPanEnabled(bool enabled) {
    m_verticalPan = enabled;
}
void Gesture::Emitter::setPanGutterEnabled(bool enabled) {
    m_panGutter = enabled;
}
void Gesture::Emitter::setPanInertiaEnabled(bool enabled) {
    m_panInertia = enabled;
}

void Gesture::Emitter::OnGesture(const PressAndTap& gesture) {
    emit pressAndTap(gesture);
}
void Gesture::Emitter::OnGesture(const Tap& gesture) {
    emit tap(gesture);
}
void Gesture::Emitter::OnGesture(const Rotate& gesture) {
    emit rotate(gesture);
}
void Gesture::Emitter::OnGesture(const Zoom& gesture) {
    emit zoom(gesture);
}
void Gesture::Emitter::OnGesture(const Pan& gesture) {
    emit pan(gesture);
}

int Gesture::Emitter::WantGesture(const PressAndTap&) {
    return allOrNone(m_pressAndTap);
}
int Gesture::Emitter::WantGesture(const Tap&) {
    return allOrNone(m_tap);
}
int Gesture::Emitter::WantGesture(const Rotate&) {
    return allOrNone(m_rotate);
}
int Gesture::Emitter::WantGesture(const Zoom&) {
    return allOrNone(m_zoom);
}
int Gesture::Emitter::WantGesture(const Pan&) {
    // The sum uses the bits that PanGesture decodes: vertical panning with inertia gives 2 + 8 =
    // 10. With all four flags off the result is 0, which blocks panning.
    return (m_verticalPan ? 2 : 0) + (m_horizontalPan ? 4 : 0) + (m_panInertia ? 8 : 0) +
           (m_panGutter ? 16 : 0);
}

int Gesture::Emitter::allOrNone(bool enabled) {
    return enabled ? All : None;
}

// Making the area the parent is also what lets Gesture::Router find the scroller, since it
// searches widgets' children. m_view stays null when the area is not an item view, and the scroll
// mode handling is then skipped.
Gesture::Scroller::Scroller(QAbstractScrollArea* area)
    : Emitter(area), m_area(area), m_view(qobject_cast<QAbstractItemView*>(area)) {
    connect(this, &Emitter::pan, this, &Scroller::scrollByPanning);
    setHorizontalPanEnabled(true);
    setVerticalPanEnabled(true);
    setPanGutterEnabled(true);
    setPanInertiaEnabled(true);
}

Gesture::Scroller::~Scroller() = default;

void Gesture::Scroller::scrollByPanning(const Gesture::Pan& gesture) {
    QScrollBar* horizontal = m_area->horizontalScrollBar();
    QScrollBar* vertical = m_area->verticalScrollBar();
    if (gesture.begin && m_view) {
        // Per-item scrolling would snap the content while the finger moves.
        m_horizontalMode = m_view->horizontalScrollMode();
        m_verticalMode = m_view->verticalScrollMode();
        m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    if (gesture.end && m_view) {
        // Restoring per-item mode changes the range; keep a view that was at its end there.
        const bool horizontalAtEnd = horizontal->value() == horizontal->maximum();
        const bool verticalAtEnd = vertical->value() == vertical->maximum();
        m_view->setHorizontalScrollMode(m_horizontalMode);
        m_view->setVerticalScrollMode(m_verticalMode);
        if (m_horizontalMode == QAbstractItemView::ScrollPerItem && horizontalAtEnd) {
            horizontal->setValue(horizontal->maximum());
        }
        if (m_verticalMode == QAbstractItemView::ScrollPerItem && verticalAtEnd) {
            vertical->setValue(vertical->maximum());
        }
    }
    // Begin and end steps do not scroll; begin only sets the reference point. The content follows
    // the finger: moving from x = 100 to x = 90 adds 10 to the horizontal value.
    if (!gesture.begin && !gesture.end) {
        horizontal->setValue(horizontal->value() + m_lastX - gesture.position.x());
        vertical->setValue(vertical->value() + m_lastY - gesture.position.y());
    }
    // Updated on every step, so each move is measured from the one before it and not from the
    // start of the pan.
    m_lastX = gesture.position.x();
    m_lastY = gesture.position.y();
}

}  // namespace Zarvel::App
