#pragma once

#include <QmlTestSupport/QmlTestKit.h>

#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <memory>

namespace Zarvel::PDF::QML::Testing {

// Shows a piece of the tab's QML in a window, with the engine's stand-ins in scope.
class QmlHarness {
public:
    QQuickItem* Show(const QByteArray& body, const QSize& size = {600, 400},
                     const QVariantMap& context = {});
    QQuickItem* Find(const char* name) const;
    QQuickItem* root() const { return root_.get(); }
    // Drops the shown QML before its engine and the services it uses go.
    void Reset();
    QQuickWindow* window() const { return window_.get(); }

    // The calls of a stand-in with this name, each without its name.
    QVariantList Calls(const QString& standIn, const QString& name) const;
    // Plays a drag of these URLs entering at the point and dropping there; true when accepted.
    bool DropUrls(const QList<QUrl>& urls, const QPoint& at);

    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;

private:
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

QVariant Plain(const QVariant& value);

}  // namespace Zarvel::PDF::QML::Testing
