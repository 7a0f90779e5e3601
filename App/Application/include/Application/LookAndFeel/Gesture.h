#pragma once

#include <WinCompat/Gestures.h>

#include <QPoint>

#include <memory>

namespace Zarvel::App {

// One step of a touch gesture: the part common to every kind.
struct Gesture {
    QPoint position;        // client coordinates of the window that got the message
    QPoint screenPosition;  // the same point on the screen
    bool begin = false;
    bool end = false;

    // Answers of Consumer::WantGesture.
    static const int All;
    static const int None;

    struct Zoom;
    struct Pan;
    struct Rotate;
    struct Tap;
    struct PressAndTap;
    class Consumer;
    class Producer;
    class Router;
    class Emitter;
    class Scroller;
};

struct Gesture::Zoom : Gesture {
    double startDistance = 0;  // at the begin step
    double distance = 0;       // between the fingers
};

struct Gesture::Pan : Gesture {
    QPoint startPosition;  // position at the begin step
    QPoint inertiaVector;
    bool inertia = false;
    int distance = 0;
};

struct Gesture::Rotate : Gesture {
    double startAngle = 0;  // at the begin step
    double angle = 0;       // radians
};

struct Gesture::Tap : Gesture {
    int distance = 0;  // between the two fingers
};

struct Gesture::PressAndTap : Gesture {
    QPoint tapPosition;  // the second finger
};

// Receives the gesture steps over a widget. WantGesture gets the point where a gesture is
// about to start and answers which gestures it wants: All or None, and for pan a set of
// 1 (every option), 2 (single-finger vertical), 4 (single-finger horizontal), 8 (inertia),
// 16 (gutter); any non-zero pan answer wants panning.
class Gesture::Consumer {
public:
    virtual ~Consumer() = default;

    virtual void OnGesture(const PressAndTap& gesture);
    virtual void OnGesture(const Tap& gesture);
    virtual void OnGesture(const Rotate& gesture);
    virtual void OnGesture(const Zoom& gesture);
    virtual void OnGesture(const Pan& gesture);

    virtual int WantGesture(const PressAndTap& gesture);
    virtual int WantGesture(const Tap& gesture);
    virtual int WantGesture(const Rotate& gesture);
    virtual int WantGesture(const Zoom& gesture);
    virtual int WantGesture(const Pan& gesture);

protected:
    Consumer() = default;
};

// Turns the system's gesture messages into steps for a consumer: a notification configures
// the window with the gestures that the consumer under the finger wants, then every step of
// that gesture goes to that consumer.
class Gesture::Producer {
public:
    Producer();
    virtual ~Producer();
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    // The consumer of a gesture starting there; none by default.
    virtual Consumer* Route(const Gesture& gesture);

protected:
    bool OnGestureNotify(WinCompat::HWND window, WinCompat::WPARAM wParam, WinCompat::LPARAM lParam);
    bool OnGesture(WinCompat::HWND window, WinCompat::WPARAM wParam, WinCompat::LPARAM lParam);

private:
    struct State;
    void Init();
    void Fini();

    std::unique_ptr<State> state_;
};

}  // namespace Zarvel::App
