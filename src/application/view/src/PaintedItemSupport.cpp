/*
 * Gives the items that show pages and previews their shared plumbing: the signal links to a
 * holder, the render target, the pixel ratio and context menus loaded from QML. An item keeps the
 * links ConnectHolder returns and passes them to Disconnect before it changes holder.
 * CreateContextMenu relies on EngineOf to find the engine that loads the menu.
 */
#include "PaintedItemSupport.h"

#include <glog/logging.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QScreen>
#include <QWindow>

namespace Zarvel::PDF::QML {

namespace {
const char* RenderTargetName(QQuickPaintedItem::RenderTarget target) {
    switch (target) {
    case QQuickPaintedItem::Image:
        return "Image";
    case QQuickPaintedItem::FramebufferObject:
        return "FramebufferObject";
    case QQuickPaintedItem::InvertedYFramebufferObject:
        return "InvertedYFramebufferObject";
    }
    return "";
}
}  // namespace

// The order of the links matters: PageItem cuts and remakes links_[0], the destruction link, on
// its own. The item is the context of the other two, so they end with it.
HolderLinks ConnectHolder(QQuickItem* item, UI::Preview* holder, std::function<void()> onImage,
                          std::function<void()> onSize) {
    return {QObject::connect(item, &QObject::destroyed, holder, &UI::Preview::Deactivate),
            QObject::connect(holder, &UI::Preview::ImageChanged, item, std::move(onImage), Qt::QueuedConnection),
            QObject::connect(holder, &UI::Preview::ViewSizeChanged, item, std::move(onSize), Qt::QueuedConnection)};
}

// Links never made are harmless here, so an item may call this before its first ConnectHolder.
// Reports already queued may still be delivered afterwards.
void Disconnect(HolderLinks& links) {
    for (auto& link : links) {
        QObject::disconnect(link);
    }
}

void RenderIntoFramebuffer(QQuickPaintedItem& item, const char* qualifiedName) {
    item.setRenderTarget(QQuickPaintedItem::FramebufferObject);
    LOG(INFO) << qualifiedName << ": Rendering into " << RenderTargetName(item.renderTarget());
}

double FocusDevicePixelRatio() {
    if (QWindow* window = QGuiApplication::focusWindow()) {
        return window->devicePixelRatio();
    }
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();
}

// A null object and an object without a context both give null, which CreateContextMenu turns into
// no menu.
QQmlEngine* EngineOf(QObject* object) {
    QQmlContext* context = object ? QQmlEngine::contextForObject(object) : nullptr;
    return context ? context->engine() : nullptr;
}

QObject* CreateContextMenu(QQuickItem& item, const char* url) {
    QQmlEngine* engine = EngineOf(item.parent());
    if (!engine) {
        return nullptr;
    }
    QQmlComponent component(engine, QUrl(QString::fromLatin1(url)), &item);
    if (component.isError()) {
        return nullptr;
    }
    QObject* menu = component.create();
    if (menu) {
        // The caller of create() owns the result; this hands the menu's lifetime to the item.
        menu->setParent(&item);
        // A popup shows in its parent item's window.
        QQmlProperty parentItem(menu, QStringLiteral("parent"));
        // A parent chosen by the QML file itself is kept.
        if (parentItem.isWritable() && parentItem.read().value<QObject*>() == nullptr) {
            parentItem.write(QVariant::fromValue(static_cast<QObject*>(&item)));
        }
    }
    return menu;
}

}  // namespace Zarvel::PDF::QML
