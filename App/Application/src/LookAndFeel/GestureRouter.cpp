/*
 * Feeds native Windows gesture messages into the gesture producer and picks the consumer by
 * widget. nativeEvent passes notifications and gestures on, and the base class calls back to Route
 * for the widget under the finger.
 */
#include <Application/LookAndFeel/GestureRouter.h>

#include <QApplication>
#include <QWidget>

namespace Zarvel::App {

namespace WC = WinCompat;

Gesture::Router::Router(QObject* parent) : QObject(parent) {}

Gesture::Router::~Router() = default;

// Walks from the innermost widget outwards and takes the first child object that is a Consumer, so
// a nested scroll area wins over the one around it.
Gesture::Consumer* Gesture::Router::Route(const Gesture& gesture) {
    for (QWidget* widget = QApplication::widgetAt(gesture.screenPosition); widget;
         widget = widget->parentWidget()) {
        for (QObject* child : widget->children()) {
            if (auto* consumer = dynamic_cast<Consumer*>(child)) {
                return consumer;
            }
        }
    }
    return nullptr;
}

bool Gesture::Router::nativeEvent(const QByteArray&, void* message, long* result) {
    const auto* msg = static_cast<const WC::MSG*>(message);
    if (!msg) {
        return false;
    }
    auto answer = [result](long value) {
        if (result) {
            *result = value;
        }
        return true;
    };
    switch (msg->message) {
        case WC::WM_GESTURE:
            // A child window hands the gesture up to its top-level window.
            if (WC::GestureCalls().GetParent(msg->hwnd)) {
                return answer(static_cast<long>(
                    WC::GestureCalls().DefWindowProcW(msg->hwnd, msg->message, msg->wParam, msg->lParam)));
            }
            // The result is written only if OnGesture handled the message; otherwise Qt carries on
            // with its normal processing.
            return OnGesture(msg->hwnd, msg->wParam, msg->lParam) && answer(0);
        case WC::WM_GESTURENOTIFY:
            return OnGestureNotify(msg->hwnd, msg->wParam, msg->lParam) && answer(0);
        default:
            return false;
    }
}

}  // namespace Zarvel::App
