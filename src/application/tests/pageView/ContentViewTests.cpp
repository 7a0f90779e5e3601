#include "DocumentHarness.h"

#include <Foliandra/Model/PagesModel.h>

#include <gtest/gtest.h>

#include <QTest>

namespace Zarvel::PDF::QML::Testing {
namespace {

TEST(ContentViewTest, LoadsOverADocument) {
    DocumentHarness tab;
    ASSERT_NE(tab.ShowContentView(tab.TextPdf("text.pdf")), nullptr);
    QQuickItem* pages = tab.Find("pagesView");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() == 10; }, 3000));
    DocumentHarness::Settle();
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing

namespace Zarvel::PDF::QML::Testing {
namespace {
TEST(ContentViewTest, DISABLED_Pieces) {
    for (const char* piece : {"Thumbnail {}", "PreviewSideBar {}", "SideBarSearchElement {}", "FspSideBar {}",
                              "SubToolbar {}", "AnnotationSubToolbar {}", "ZoomItem {}", "Toolbar { width: 900 }",
                              "SideBar {}", "PreviewArea { height: 400 }", "PagesView { width: 500; height: 400 }", "ContentView {}"}) {
        DocumentHarness tab;
        fprintf(stderr, "PIECE %s\n", piece);
        tab.ShowOver(tab.TextPdf("text.pdf"), QByteArray("Item { id: contentView\n property int sideBarState: 0\n signal updateZoom()\n QtObject { id: thumbnailList; property var selectedItems: [] }\n ") + piece + "\n}", {900, 500});
        DocumentHarness::Settle();
    }
}
}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
