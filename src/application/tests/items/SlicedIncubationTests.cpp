#include <Foliandra/QML/SlicedIncubation.h>

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

#include <memory>

namespace Zarvel::PDF::QML {
namespace {

const QByteArray kAsynchronousLoader = R"(
import QtQuick 2.12
Item {
    property alias loader: loader
    Loader {
        id: loader
        asynchronous: true
        sourceComponent: Column { Repeater { model: 200; Rectangle { width: 10; height: 10 } } }
    }
}
)";

// The engine's asynchronous Loaders build on the event loop, without any window, and keep
// being built by it once a QQuickWidget of the engine exists.
TEST(SlicedIncubationTest, BuildsAsynchronousLoadersOnTheEventLoopWithoutAWindow) {
    SlicedIncubation incubation;
    QQmlEngine engine;
    incubation.Install(engine);
    QQmlComponent component(&engine);
    component.setData(kAsynchronousLoader, QUrl("qrc:/SlicedIncubationTest.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* loader = root->property("loader").value<QObject*>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->property("item").value<QObject*>(), nullptr) << "built at once";

    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->property("item").value<QObject*>() != nullptr; }, 5000));
    EXPECT_EQ(incubation.incubatingObjectCount(), 0);

    QQuickWidget widget(&engine, nullptr);
    EXPECT_EQ(engine.incubationController(), &incubation);
}

}  // namespace
}  // namespace Zarvel::PDF::QML
