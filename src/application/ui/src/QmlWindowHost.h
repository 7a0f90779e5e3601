#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QObject;
class QQmlContext;
class QQmlEngine;
class QQuickWidget;

namespace Zarvel::PDF::UI {

// Creates the QML file in the context (its completion handlers run before this returns) and
// makes it the widget's content; the root object, null when the file has errors, which are
// logged as QML warnings.
QObject* LoadQmlContent(QQuickWidget& widget, QQmlEngine* engine, QQmlContext* context, const QUrl& url);

// A frameless top-level window, modal to its parent window, deleted when closed, placed over
// the middle of its parent window (a desktop without a window manager would put it in a corner).
void MakeFramelessModalWindow(QQuickWidget& widget);

// Runs the handler on the window's first closing only: the window goes on the event loop, and
// a second close before that is no second closing. Its other signals still arrive (the QML
// asks to open the results right after it asked to close).
template <typename Window, typename Signal>
void OnFirstClosing(Window* window, Signal closing, QObject* receiver, std::function<void()> handler) {
    auto closed = std::make_shared<bool>(false);
    QObject::connect(window, closing, receiver, [closed, handler] {
        if (std::exchange(*closed, true))
            return;
        handler();
    });
}

}  // namespace Zarvel::PDF::UI
