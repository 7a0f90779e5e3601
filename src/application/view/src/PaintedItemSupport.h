#pragma once

#include <QQuickPaintedItem>

class QQuickItem;
class QPointF;

namespace Zarvel::PDF::QML {

// Makes the item render into a framebuffer object and logs, under the caller's qualified name,
// the render target actually in force.
void RenderIntoFramebuffer(QQuickPaintedItem& item, const char* qualifiedName);

// The ratio of the focus window's screen, else of the first screen; 1 without a screen.
double FocusDevicePixelRatio();

// The first QML context up the object's parents, as the items' context menus need.
class QQmlEngine* EngineOf(QObject* object);

// A menu made from a QML file in the engine of the item's parent's context, parented to the
// item; null when there is no engine or the file does not load.
QObject* CreateContextMenu(QQuickItem& item, const char* url);

}  // namespace Zarvel::PDF::QML
