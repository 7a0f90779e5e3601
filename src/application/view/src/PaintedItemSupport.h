#pragma once

#include <Foliandra/Model/Page.h>

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariant>

#include <array>
#include <functional>

namespace Zarvel::PDF::QML {

// The page or preview holder in a value of the pages model's roles (a QPointer to a page or a
// preview) or in a plain object value; null for anything else.
template <typename Holder>
QPointer<Holder> HolderOf(const QVariant& value) {
    QObject* object = nullptr;
    if (value.userType() == qMetaTypeId<QPointer<UI::Page>>()) {
        object = value.value<QPointer<UI::Page>>().data();
    } else if (value.userType() == qMetaTypeId<QPointer<UI::Preview>>()) {
        object = value.value<QPointer<UI::Preview>>().data();
    } else if (value.canConvert<QObject*>()) {
        object = value.value<QObject*>();
    }
    return qobject_cast<Holder*>(object);
}

// The three links of an item that shows a holder: the item's destruction gives the holder's
// activation back, and the holder's image and view-size reports reach the item queued.
using HolderLinks = std::array<QMetaObject::Connection, 3>;
HolderLinks ConnectHolder(QQuickItem* item, UI::Preview* holder, std::function<void()> onImage,
                          std::function<void()> onSize);
void Disconnect(HolderLinks& links);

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
