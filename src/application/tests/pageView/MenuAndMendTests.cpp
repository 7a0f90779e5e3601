#include "DocumentHarness.h"

#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

namespace Zarvel::PDF::QML::Testing {
namespace {

namespace Fixtures = Zarvel::Test::Fixtures;

class MenuTest : public ::testing::Test {
protected:
    void Show(const QString& path) {
        ASSERT_NE(tab.ShowContentView(path), nullptr);
        pages = tab.Find("pagesView");
        thumbnails = tab.Find("thumbnailList");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        DocumentHarness::Settle();
    }
    QObject* Menu(const char* file) {
        QVariant page = DocumentHarness::Call(pages, "getCurrentPageItemInstance");
        return DocumentHarness::Call(pages, "createControl", {file, page, QVariantMap()}).value<QObject*>();
    }
    bool Enabled(const char* name) { return tab.Object(name)->property("enabled").toBool(); }
    bool Visible(const char* name) { return tab.Object(name)->property("visible").toBool(); }

    DocumentHarness tab;
    QQuickItem* pages = nullptr;
    QQuickItem* thumbnails = nullptr;
};

TEST_F(MenuTest, WithEveryPageSelectedDeletingIsOff) {
    tab.realController = false;
    Show(tab.TextPdf("text.pdf", 3));
    DocumentHarness::Call(thumbnails, "selectAllPages");
    EXPECT_FALSE(Visible("deletePageContextMenu"));
    QObject* shortcut = tab.Object("deletePagesShortcut");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_FALSE(shortcut->property("enabled").toBool());

    thumbnails->setProperty("selectedItems", QVariantList{1});
    EXPECT_TRUE(Visible("deletePageContextMenu"));
    EXPECT_TRUE(Enabled("deletePageContextMenu"));
    EXPECT_TRUE(shortcut->property("enabled").toBool());
}

TEST_F(MenuTest, ThePageAreaMenuPastesOnlyWithAnObject) {
    Show(tab.TextPdf("text.pdf", 3));
    QPointer<QObject> menu = Menu("PageViewContextMenu.qml");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->findChild<QObject*>("pastePageViewContextMenu")->property("visible").toBool());
}

TEST_F(MenuTest, ScrollingClosesTheSelectedTextMenu) {
    Show(tab.TextPdf("text.pdf", 3));
    QPointer<QObject> menu = Menu("TextContextMenu.qml");
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(pages, "hideTextMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 3000));
}

TEST_F(MenuTest, TheTextEditorMenuFollowsItsFlags) {
    Show(tab.TextPdf("text.pdf", 1));
    QObject* menu = Menu("TextInputContextMenu.qml");
    ASSERT_NE(menu, nullptr);
    const auto enabled = [&](const char* name) { return menu->findChild<QObject*>(name)->property("enabled").toBool(); };
    EXPECT_FALSE(enabled("copyTextInputContextMenu"));
    EXPECT_FALSE(enabled("pasteTextInputContextMenu"));
    menu->setProperty("selectionTextAvailable", true);
    EXPECT_TRUE(enabled("copyTextInputContextMenu"));
    EXPECT_TRUE(enabled("cutTextInputContextMenu"));
    EXPECT_FALSE(enabled("pasteTextInputContextMenu"));
    menu->setProperty("canPaste", true);
    EXPECT_TRUE(enabled("pasteTextInputContextMenu"));
}

// A right press on a highlight opens its menu, whose one item takes the highlight off the page.
TEST_F(MenuTest, TheHighlightMenuRemovesTheHighlight) {
    const QString path = tab.dir.filePath("editing.pdf");
    ASSERT_TRUE(Fixtures::WriteEditingPdf(path.toStdString()));
    Show(path);
    PagesModel* model = tab.model();
    constexpr int highlightType = 9;
    auto* page = DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    QPoint inside;
    for (int y = 4; y < page->height() && inside.isNull(); y += 4)
        for (int x = 4; x < page->width() && inside.isNull(); x += 4)
            if (model->checkIfInsideAnnotationAndGetType(0, x, y) == highlightType)
                inside = QPoint(x, y);
    ASSERT_FALSE(inside.isNull()) << "the fixture's highlight";
    // The annotation sub-toolbar moves the pages down.
    tab.SetState("annotationMode", 0);
    DocumentHarness::Settle();
    const QPoint at = page->mapToScene(inside).toPoint();
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(DocumentHarness::Call(pages, "isHighlightItemSelected").toBool());
    QTest::mousePress(tab.window(), Qt::RightButton, {}, at);
    QObject* item = page->findChild<QObject*>("TextHighlightItem");
    ASSERT_NE(item, nullptr);
    QObject* menu = item->findChild<QObject*>("highlightItemContextMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("__popupVisible").toBool(); }, 3000));
    QObject* remove = menu->findChild<QObject*>("removeHighlightContextMenu");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->property("text").toString(), "Remove highlight");
    QMetaObject::invokeMethod(remove, "trigger");
    QMetaObject::invokeMethod(menu, "__dismissMenu");
    QTest::mouseRelease(tab.window(), Qt::RightButton, {}, at);
    EXPECT_EQ(tab.Calls("statisticsController", "trackHighlightDeleted"), (QVariantList{QVariantList{1}}));

    model->applyChangesToPdf();
    EXPECT_EQ(model->checkIfInsideAnnotationAndGetType(0, inside.x(), inside.y()), 0) << "gone from the page";
    EXPECT_TRUE(model->HasChanges());
}

// Each protected copy refuses what its right forbids, and the document stays as it was.
TEST_F(MenuTest, ProtectedCopiesRefuseWhatTheirRightsForbid) {
    Show(tab.ProtectedPdf("no-copy.pdf", Fixtures::kAllPermissions & ~Fixtures::Copy));
    thumbnails->setProperty("selectedItems", QVariantList{1});
    for (const char* item : {"copyPageContextMenu", "pastePageContextMenu", "deletePageContextMenu",
                             "rotateLeftPageContextMenu", "rotateRightPageContextMenu", "rotate180PageContextMenu",
                             "extractPageContextMenu", "savePageContextMenu"}) {
        EXPECT_FALSE(Enabled(item)) << item;
    }
    const QString clipboard = QGuiApplication::clipboard()->text();
    QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "copyPage");
    EXPECT_TRUE(tab.standIn("tabPageContent")->property("isPageClipboardEmpty").toBool());
    QTest::keyClick(tab.window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), clipboard);
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification").value(0),
              QVariant(QVariantList{3}));
}

TEST_F(MenuTest, PagesOfAnAssemblyProtectedCopyStay) {
    Show(tab.ProtectedPdf("no-assembly.pdf", Fixtures::kAllPermissions & ~Fixtures::Assemble));
    thumbnails->setProperty("selectedItems", QVariantList{1});
    for (const char* signal : {"deletePages", "rotatePageRight", "rotatePageLeft", "rotatePage180", "pastePage"})
        QMetaObject::invokeMethod(tab.standIn("applicationWindow"), signal);
    DocumentHarness::Settle();
    EXPECT_EQ(tab.model()->rowCount(), 4);
    EXPECT_FALSE(tab.model()->HasChanges());
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification").size(), 5);
    EXPECT_EQ(tab.Object("MessageDialogStandIn"), nullptr) << "no deletion is even asked for";

    QQuickItem* turn = tab.Find("turnRightButtonToolbar");
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, turn->mapToScene({17, 17}).toPoint());
    DocumentHarness::Settle();
    EXPECT_FALSE(tab.model()->HasChanges());
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification").size(), 6);
    for (const char* element : {"fspAddPage", "fspAppendFile", "fspPaste", "fspRotate", "fspDelete"})
        EXPECT_FALSE(Enabled(element)) << element;
    EXPECT_FALSE(Enabled("rotateRightPageContextMenu"));
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
