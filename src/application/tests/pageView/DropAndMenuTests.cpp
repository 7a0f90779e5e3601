#include "QmlHarness.h"

#include <gtest/gtest.h>

namespace Zarvel::PDF::QML::Testing {
namespace {

TEST(FileDropAreaTest, OpensDroppedFilesWhenOneCanBeOpened) {
    QmlHarness tab;
    ASSERT_NE(tab.Show("FileDropArea { anchors.fill: parent }"), nullptr);
    const QUrl pdf("file:///docs/a.pdf"), text("file:///docs/b.txt"), word("file:///docs/c.docx");

    // One file that can be opened is enough for the drop to be accepted, and the text file then
    // travels along in the same request.
    EXPECT_TRUE(tab.DropUrls({pdf, text}, {50, 50}));
    EXPECT_FALSE(tab.DropUrls({text, word}, {50, 50}));

    const QVariantList opened = tab.Calls("modelController", "openDocuments");
    ASSERT_EQ(opened.size(), 1);
    const QVariantMap request = opened[0].toList().value(0).toMap();
    EXPECT_EQ(request.value("method").toString(), "DROP");
    EXPECT_EQ(request.value("urls").toList(), (QVariantList{pdf, text}));
    EXPECT_EQ(tab.Calls("guiLogsController", "logDebug"),
              (QVariantList{QVariantList{"Attempt to open 2 files from: DROP"}}));
    // Both drops activate the window, even the refused one, so two calls stand against one
    // openDocuments.
    EXPECT_EQ(tab.Calls("applicationWindow", "activateWindow").size(), 2);
}

TEST(ContextMenuStyleTest, StylesAMenu) {
    QmlHarness tab;
    ASSERT_NE(tab.Show(R"(
property var menu: Menu {
    style: ContextMenuStyleCustom {}
    MenuItem { text: "Copy"; shortcut: StandardKey.Copy }
    MenuSeparator {}
    MenuItem { text: "Paste"; enabled: false }
}
)"), nullptr);
    EXPECT_NE(tab.root()->property("menu").value<QObject*>(), nullptr);
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
