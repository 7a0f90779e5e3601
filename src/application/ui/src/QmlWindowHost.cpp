/*
 * Two helpers for windows that show a QML file: one creates the file's component and root object
 * for the widget, the other gives the widget its window flags and position.
 */
#include "QmlWindowHost.h"

#include <QQmlComponent>
#include <QQuickWidget>

namespace Zarvel::PDF::UI {

QObject* LoadQmlContent(QQuickWidget& widget, QQmlEngine* engine, QQmlContext* context, const QUrl& url) {
    auto* component = new QQmlComponent(engine, url, QQmlComponent::PreferSynchronous, &widget);
    QObject* root = component->beginCreate(context);
    // Until completeCreate() the completion handlers wait, so they run with the root already
    // inside the widget.
    widget.setContent(url, component, root);
    if (root != nullptr)
        component->completeCreate();
    return root;
}

void MakeFramelessModalWindow(QQuickWidget& widget) {
    widget.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::FramelessWindowHint);
    widget.setWindowModality(Qt::WindowModal);
    widget.setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* parent = widget.parentWidget())
        widget.move(parent->window()->geometry().center() - widget.rect().center());
}

}  // namespace Zarvel::PDF::UI
