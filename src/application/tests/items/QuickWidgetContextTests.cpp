/*
 * Checks that reading a context property through a widget pointer works just when the widget is a
 * QQuickWidget with a root object and the property holds a valid value. Three widgets step through
 * the conditions: a plain one, one with the property but no source, and a loaded one.
 */
#include <Foliandra/QML/QuickWidgetContext.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickWidget>

namespace Zarvel::PDF {
namespace {

TEST(QuickWidgetContextTest, LooksUpOnlyLoadedQuickWidgets) {
    QWidget plain;
    EXPECT_FALSE(QML::QuickWidgetContextProperty(&plain, "pagesModel").isValid());
    EXPECT_FALSE(HasQmlContextProperty(&plain, "pagesModel"));
    EXPECT_FALSE(HasQmlContextProperty(nullptr, "pagesModel"));

    QQuickWidget empty;
    empty.rootContext()->setContextProperty("pagesModel", 5);
    EXPECT_FALSE(QML::QuickWidgetContextProperty(&empty, "pagesModel").isValid()) << "no root object yet";

    QQuickWidget loaded;
    loaded.rootContext()->setContextProperty("pagesModel", 5);
    loaded.rootContext()->setContextProperty("tabPageState", QVariant());
    Zarvel::Test::TempDir dir;
    // A local file loads synchronously, so the root object can be asserted right after this call,
    // with no event loop run.
    loaded.setSource(QUrl::fromLocalFile(dir.writeFile("Tab.qml", "import QtQuick 2.12\nItem {}\n")));
    ASSERT_NE(loaded.rootObject(), nullptr);
    EXPECT_EQ(QML::QuickWidgetContextProperty(&loaded, "pagesModel").toInt(), 5);
    EXPECT_TRUE(HasQmlContextProperty(&loaded, "pagesModel"));
    EXPECT_FALSE(HasQmlContextProperty(&loaded, "tabPageState")) << "set to an invalid value";
    EXPECT_FALSE(HasQmlContextProperty(&loaded, "unknown"));
}

}  // namespace
}  // namespace Zarvel::PDF
