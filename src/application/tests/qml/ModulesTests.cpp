/*
 * Loads one QML document that imports three com.zarvel modules and checks that the types named in
 * it are created without unexpected messages.
 */
#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QQuickItem>

namespace Zarvel::PDF::QML {
namespace {

// Every type this library registers, created from one file, as the product's QML imports them.
TEST(ModulesTest, EveryRegisteredTypeIsCreatableFromItsModule) {
    // Declared before the engine, so it is in place while the document loads and is destroyed
    // after the engine.
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QObject> root(engine.createFromText(R"(
import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import com.zarvel.qmlmodel 1.0
import com.zarvel.qmlmodels 1.0
Item {
    property var sorted: SortedFilteredFilesModel {}
    property var files: FilesListModel {}
    AlignableRowLayout {
        objectName: "layout"
        Item { AlignableRowLayout.alignment: AlignableRowLayout.AlignParentCenter }
    }
    ColorPlaneItem { objectName: "plane" }
    DashedBorderRect { objectName: "dashed" }
    TransparentMouseArea { objectName: "area" }
}
)"));
    ASSERT_NE(root, nullptr);
    for (const char* name : {"layout", "plane", "dashed", "area"}) {
        EXPECT_NE(root->findChild<QQuickItem*>(name), nullptr) << name;
    }
    // The models are held in properties and are not child items, so they are read through
    // property(). inherits() compares the class name with its namespace, which spares this test
    // the headers of both types.
    EXPECT_TRUE(root->property("sorted").value<QObject*>()->inherits("Zarvel::PDF::QML::SortedFilteredFilesModel"));
    EXPECT_TRUE(root->property("files").value<QObject*>()->inherits("Zarvel::PDF::QML::FilesListModel"));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

}  // namespace
}  // namespace Zarvel::PDF::QML
