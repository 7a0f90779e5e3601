#pragma once

#include <Application/LookAndFeel/Gesture.h>

#include <QAbstractItemView>
#include <QObject>

class QAbstractScrollArea;

namespace Zarvel::App {

// A consumer that signals each step of the gestures that are switched on (all off at first).
// Make it a child of the widget that should receive them.
class Gesture::Emitter : public QObject, public Gesture::Consumer {
    Q_OBJECT
public:
    explicit Emitter(QObject* parent = nullptr);
    ~Emitter() override;

    void setZoomEnabled(bool enabled);
    void setRotateEnabled(bool enabled);
    void setTapEnabled(bool enabled);
    void setPressAndTapEnabled(bool enabled);
    void setHorizontalPanEnabled(bool enabled);
    void setVerticalPanEnabled(bool enabled);
    void setPanGutterEnabled(bool enabled);
    void setPanInertiaEnabled(bool enabled);

signals:
    void pan(const Gesture::Pan& gesture);
    void zoom(const Gesture::Zoom& gesture);
    void rotate(const Gesture::Rotate& gesture);
    void tap(const Gesture::Tap& gesture);
    void pressAndTap(const Gesture::PressAndTap& gesture);

private:
    void OnGesture(const PressAndTap& gesture) override;
    void OnGesture(const Tap& gesture) override;
    void OnGesture(const Rotate& gesture) override;
    void OnGesture(const Zoom& gesture) override;
    void OnGesture(const Pan& gesture) override;

    int WantGesture(const PressAndTap& gesture) override;
    int WantGesture(const Tap& gesture) override;
    int WantGesture(const Rotate& gesture) override;
    int WantGesture(const Zoom& gesture) override;
    int WantGesture(const Pan& gesture) override;

    static int allOrNone(bool enabled);

    bool m_zoom = false;
    bool m_rotate = false;
    bool m_tap = false;
    bool m_pressAndTap = false;
    bool m_horizontalPan = false;
    bool m_verticalPan = false;
    bool m_panGutter = false;
    bool m_panInertia = false;
};

// Scrolls a scroll area while the user pans over it; the content follows the finger.
class Gesture::Scroller : public Gesture::Emitter {
    Q_OBJECT
public:
    // The scroller becomes a child of the area.
    explicit Scroller(QAbstractScrollArea* area);
    ~Scroller() override;

private slots:
    void scrollByPanning(const Gesture::Pan& gesture);

private:
    QAbstractScrollArea* m_area;
    QAbstractItemView* m_view;  // the area when it is an item view
    int m_lastX = 0;
    int m_lastY = 0;
    QAbstractItemView::ScrollMode m_horizontalMode = QAbstractItemView::ScrollPerItem;
    QAbstractItemView::ScrollMode m_verticalMode = QAbstractItemView::ScrollPerItem;
};

}  // namespace Zarvel::App
