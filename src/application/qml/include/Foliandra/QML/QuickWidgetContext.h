#pragma once

#include <QString>
#include <QVariant>

class QObject;

namespace Zarvel::PDF {

namespace QML {
// The named context property of a QQuickWidget's root object; invalid for any other object,
// or before the widget has loaded its QML.
QVariant QuickWidgetContextProperty(QObject* object, const QString& name);
}  // namespace QML

// Whether that property is set to a non-null value.
bool HasQmlContextProperty(QObject* object, const QString& name);

}  // namespace Zarvel::PDF
