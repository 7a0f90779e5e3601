#pragma once

#include <QUrl>

class QObject;
class QQmlContext;
class QQmlEngine;
class QQuickWidget;

namespace Zarvel::PDF::UI {

// Creates the QML file in the context (its completion handlers run before this returns) and
// makes it the widget's content; the root object, null when the file has errors, which are
// logged as QML warnings.
QObject* LoadQmlContent(QQuickWidget& widget, QQmlEngine* engine, QQmlContext* context, const QUrl& url);

// A frameless top-level window, modal to its parent window, deleted when closed.
void MakeFramelessModalWindow(QQuickWidget& widget);

}  // namespace Zarvel::PDF::UI
