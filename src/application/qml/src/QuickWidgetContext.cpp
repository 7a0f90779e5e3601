/*
 * Reads a QML context property from C++, starting at the context of a QQuickWidget's root item.
 */
#include <Foliandra/QML/QuickWidgetContext.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>

namespace Zarvel::PDF {

QVariant QML::QuickWidgetContextProperty(QObject* object, const QString& name) {
    const auto* widget = qobject_cast<QQuickWidget*>(object);
    if (widget == nullptr || widget->rootObject() == nullptr) {
        return {};
    }
    const QQmlContext* context = QQmlEngine::contextForObject(widget->rootObject());
    return context == nullptr ? QVariant() : context->contextProperty(name);
}

// A property set to a null variant counts as missing too, since isNull does not tell the two
// apart.
bool HasQmlContextProperty(QObject* object, const QString& name) {
    return !QML::QuickWidgetContextProperty(object, name).isNull();
}

}  // namespace Zarvel::PDF
