#include "DocumentHarness.h"

#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace Zarvel::PDF::QML::Testing {
namespace {

namespace Fixtures = Zarvel::Test::Fixtures;

// Show() must run first in each test: pages and thumbnails stay null until it has found them, and
// the other helpers call into both.
class MenuTest : public ::testing::Test {
protected:
    void Show(const QString& path) {
        ASSERT_NE(tab.ShowContentView(path), nullptr);
        pages = tab.Find("pagesView");
        thumbnails = tab.Find("thumbnailList");
        // The view exists before its pages do, so the lookups above succeed early; without this
        // wait a test could act on an empty view.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        DocumentHarness::Settle();
    }
    // Builds the menu from the named QML file on the current page's item through the view's own
    // createControl, so it gets the surroundings it has in use. It yields null if nothing was
    // created.
    QObject* Menu(const char* file) {
        QVariant page = DocumentHarness::Call(pages, "getCurrentPageItemInstance");
        return DocumentHarness::Call(pages, "createControl", {file, page, QVariantMap()}).value<QObject*>();
    }
    // The thumbnails' page menu is made when it first opens; these make it first.
    bool Enabled(const char* name) { return PageMenuOr(name)->property("enabled").toBool(); }
    // Reads the item's own visible property, which says whether the menu offers it; the menu need
    // not be open.
    bool Visible(const char* name) { return PageMenuOr(name)->property("visible").toBool(); }
    // Looks the name up in the whole shown QML, so it finds side bar buttons as well as menu
    // items. The menu is made before the lookup because Enabled() and Visible() use the result
    // without a null check.
    QObject* PageMenuOr(const char* name) {
        DocumentHarness::Call(thumbnails, "madePageMenu");
        return tab.Object(name);
    }

    DocumentHarness tab;
    QQuickItem* pages = nullptr;
    QQuickItem* thumbnails = nullptr;
};

// The Delete key reaches the pages through the program's own shortcut table, whether or not the
// page menu was ever opened.
TEST_F(MenuTest, WithEveryPageSelectedDeletingIsOff) {
    Show(tab.TextPdf("text.pdf", 3));
    PagesModel* model = tab.model();
    QObject* shortcut = tab.Object("deletePagesShortcut");
    ASSERT_NE(shortcut, nullptr);
    // The key goes to the window rather than to an item, so it takes effect through whatever
    // shortcut is enabled at that moment.
    const auto pressDelete = [&] {
        QTest::keyClick(tab.window(), Qt::Key_Delete);
        DocumentHarness::Settle();
    };

    DocumentHarness::Call(thumbnails, "selectAllPages");
    // With all three pages selected, deletion would leave an empty document, so the shortcut
    // itself is off and neither an error nor a question appears.
    EXPECT_FALSE(shortcut->property("enabled").toBool());
    pressDelete();
    EXPECT_EQ(tab.Object("ErrorDialogStandIn"), nullptr);
    EXPECT_EQ(tab.Object("MessageDialogStandIn"), nullptr);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(Plain(thumbnails->property("selectedItems")).toList(), (QVariantList{0, 1, 2}));

    thumbnails->setProperty("selectedItems", QVariantList{1});
    // This holds because the test has not yet called Enabled() or Visible(), which would make the
    // menu. Keep those calls below the key press, or the test no longer shows that Delete works
    // without the menu.
    ASSERT_EQ(tab.Object("deletePageContextMenu"), nullptr) << "the page menu was never opened";
    pressDelete();
    QObject* question = tab.Object("MessageDialogStandIn");
    ASSERT_NE(question, nullptr) << "Delete asks before deleting one page";
    EXPECT_TRUE(question->property("opened").toBool());
    // Accepting the question is what deletes. Page 1 goes and the count falls from 3 to 2,
    // possibly a little later, hence the wait.
    DocumentHarness::Call(question, "accept");
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 2; }, 3000)) << model->rowCount();

    // The menu's item follows the same rule.
    thumbnails->setProperty("selectedItems", QVariantList{0});
    // From here on the menu exists, since Visible() makes it. One of the two remaining pages is
    // selected, so deleting is offered again.
    EXPECT_TRUE(Visible("deletePageContextMenu"));
    EXPECT_TRUE(Enabled("deletePageContextMenu"));
    DocumentHarness::Call(thumbnails, "selectAllPages");
    EXPECT_FALSE(Visible("deletePageContextMenu"));
}

// The strong frame of the current page marks a page the page actions act on: with no other
// selection, the main menu's page items act on it, as Delete does. The tab's state still says
// that nothing is selected, so that Ctrl+C copies text rather than the page.
TEST_F(MenuTest, ThePageMenusActOnThePageDrawnAsChosen) {
    Show(tab.TextPdf("text.pdf", 3));
    // Nothing is selected here, yet the rotation below still finds a page to turn: the current
    // one.
    ASSERT_EQ(Plain(thumbnails->property("selectedItems")).toList(), QVariantList{});
    EXPECT_FALSE(tab.State("isAnyPageSelected").toBool());
    EXPECT_FALSE(tab.State("areAllPagesSelected").toBool());
    // Invoking a signal by name emits it, which is how the main menu's command reaches the tab.
    QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "rotatePageLeft");
    DocumentHarness::Settle();
    EXPECT_TRUE(tab.model()->HasChanges()) << "the framed page turned";

    // A selection without the framed page: the frame wins, as for Delete.
    thumbnails->setProperty("currentIndex", 2);
    // Two of three pages are selected and the current one, index 2, is not among them: some are
    // selected but not all. Adding index 2 below makes the selection complete.
    thumbnails->setProperty("selectedItems", QVariantList{0, 1});
    EXPECT_TRUE(tab.State("isAnyPageSelected").toBool());
    EXPECT_FALSE(tab.State("areAllPagesSelected").toBool());
    thumbnails->setProperty("selectedItems", QVariantList{0, 1, 2});
    EXPECT_TRUE(tab.State("areAllPagesSelected").toBool());
}

TEST_F(MenuTest, ThePageAreaMenuPastesOnlyWithAnObject) {
    Show(tab.TextPdf("text.pdf", 3));
    // QPointer turns null by itself if the view deletes the menu, so a menu closed early fails the
    // next check instead of leaving a dangling pointer.
    QPointer<QObject> menu = Menu("PageViewContextMenu.qml");
    ASSERT_TRUE(menu);
    // No object has been copied in this test, so the paste item is hidden rather than just
    // disabled.
    EXPECT_FALSE(menu->findChild<QObject*>("pastePageViewContextMenu")->property("visible").toBool());
}

TEST_F(MenuTest, ScrollingClosesTheSelectedTextMenu) {
    Show(tab.TextPdf("text.pdf", 3));
    QPointer<QObject> menu = Menu("TextContextMenu.qml");
    ASSERT_TRUE(menu);
    DocumentHarness::Call(pages, "contentScrollDown");
    // Waits for the menu object to be destroyed, not merely hidden: the QPointer becomes null once
    // the object is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 3000));
}

TEST_F(MenuTest, TheTextEditorMenuFollowsItsFlags) {
    Show(tab.TextPdf("text.pdf", 1));
    QObject* menu = Menu("TextInputContextMenu.qml");
    ASSERT_NE(menu, nullptr);
    // Looks the item up again and reads its property at each call, so the checks see the state
    // after the latest flag change.
    const auto enabled = [&](const char* name) { return menu->findChild<QObject*>(name)->property("enabled").toBool(); };
    EXPECT_FALSE(enabled("copyTextInputContextMenu"));
    EXPECT_FALSE(enabled("pasteTextInputContextMenu"));
    menu->setProperty("selectionTextAvailable", true);
    EXPECT_TRUE(enabled("copyTextInputContextMenu"));
    EXPECT_TRUE(enabled("cutTextInputContextMenu"));
    // A text selection turns on copy and cut but leaves paste off, because paste follows canPaste
    // alone.
    EXPECT_FALSE(enabled("pasteTextInputContextMenu"));
    menu->setProperty("canPaste", true);
    EXPECT_TRUE(enabled("pasteTextInputContextMenu"));
}

// A right press on a highlight opens its menu, whose one item takes the highlight off the page.
TEST_F(MenuTest, TheHighlightMenuRemovesTheHighlight) {
    const QString path = tab.EditingPdf("editing.pdf");
    Show(path);
    PagesModel* model = tab.model();
    constexpr int highlightType = 9;
    auto* page = DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    QPoint inside;
    // Scans the page in steps of 4 pixels and stops at the first point the model reports as a
    // highlight. Starting at 4 matters: QPoint::isNull() is true for (0, 0), so a hit there would
    // look like no hit.
    for (int y = 4; y < page->height() && inside.isNull(); y += 4)
        for (int x = 4; x < page->width() && inside.isNull(); x += 4)
            if (model->checkIfInsideAnnotationAndGetType(0, x, y) == highlightType)
                inside = QPoint(x, y);
    ASSERT_FALSE(inside.isNull()) << "the fixture's highlight";
    // The annotation sub-toolbar moves the pages down.
    tab.SetState("annotationMode", 0);
    // The layout has to come to rest before the scene position is worked out. The point inside is
    // relative to the page and stays valid, but its place in the window changes with the toolbar.
    DocumentHarness::Settle();
    const QPoint at = page->mapToScene(inside).toPoint();
    // The left click selects the highlight, which the right press below relies on: the menu is
    // looked up inside the selected highlight's item.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(DocumentHarness::Call(pages, "isHighlightItemSelected").toBool());
    // Just the press is sent, since that is what opens the menu. The release follows after the
    // menu has been dismissed, so that the button does not stay down for later events.
    QTest::mousePress(tab.window(), Qt::RightButton, {}, at);
    QObject* item = page->findChild<QObject*>("TextHighlightItem");
    ASSERT_NE(item, nullptr);
    QObject* menu = item->findChild<QObject*>("highlightItemContextMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("__popupVisible").toBool(); }, 3000));
    QObject* remove = menu->findChild<QObject*>("removeHighlightContextMenu");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->property("text").toString(), "Remove highlight");
    // The item is triggered directly instead of being clicked, so the test does not depend on
    // where the popup lies on the screen. Triggering does not close the popup, hence the explicit
    // dismissal.
    QMetaObject::invokeMethod(remove, "trigger");
    QMetaObject::invokeMethod(menu, "__dismissMenu");
    QTest::mouseRelease(tab.window(), Qt::RightButton, {}, at);
    EXPECT_EQ(tab.Calls("statisticsController", "trackHighlightDeleted"), (QVariantList{QVariantList{1}}));

    // The removal has to be applied to the PDF before the same point is asked again; the answer
    // must then be 0 instead of highlightType.
    model->applyChangesToPdf();
    EXPECT_EQ(model->checkIfInsideAnnotationAndGetType(0, inside.x(), inside.y()), 0) << "gone from the page";
    EXPECT_TRUE(model->HasChanges());
}

// Each protected copy refuses what its right forbids, and the document stays as it was.
TEST_F(MenuTest, ProtectedCopiesRefuseWhatTheirRightsForbid) {
    // The mask clears the Copy bit and leaves the other permissions set.
    Show(tab.ProtectedPdf("no-copy.pdf", Fixtures::kAllPermissions & ~Fixtures::Copy));
    thumbnails->setProperty("selectedItems", QVariantList{1});
    // The list is wider than copying: with the Copy bit cleared, the paste, delete and rotate
    // items are expected to be disabled too.
    for (const char* item : {"copyPageContextMenu", "pastePageContextMenu", "deletePageContextMenu",
                             "rotateLeftPageContextMenu", "rotateRightPageContextMenu", "rotate180PageContextMenu",
                             "extractPageContextMenu", "savePageContextMenu"}) {
        EXPECT_FALSE(Enabled(item)) << item;
    }
    // The clipboard's present text is the reference, whatever it is, because this test puts
    // nothing there itself.
    const QString clipboard = QGuiApplication::clipboard()->text();
    QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "copyPage");
    EXPECT_TRUE(tab.standIn("tabPageContent")->property("isPageClipboardEmpty").toBool());
    QTest::keyClick(tab.window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), clipboard);
    // Looks at the first notification alone, as the page copy and Ctrl+C may each send one. Its
    // argument 3 is the value the table test below calls ManagePage.
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification").value(0),
              QVariant(QVariantList{3}));
}

TEST_F(MenuTest, PagesOfAnAssemblyProtectedCopyStay) {
    Show(tab.ProtectedPdf("no-assembly.pdf", Fixtures::kAllPermissions & ~Fixtures::Assemble));
    thumbnails->setProperty("selectedItems", QVariantList{1});
    // Five signals, each refused with its own notification, give the count of 5 checked below; the
    // toolbar click later brings it to 6.
    for (const char* signal : {"deletePages", "rotatePageRight", "rotatePageLeft", "rotatePage180", "pastePage"})
        QMetaObject::invokeMethod(tab.standIn("applicationWindow"), signal);
    DocumentHarness::Settle();
    EXPECT_EQ(tab.model()->rowCount(), 4);
    EXPECT_FALSE(tab.model()->HasChanges());
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification").size(), 5);
    EXPECT_EQ(tab.Object("MessageDialogStandIn"), nullptr) << "no deletion is even asked for";

    QQuickItem* turn = tab.Find("turnRightButtonToolbar");
    // The point (17, 17) is in the button's own coordinates, so mapToScene turns it into a window
    // position.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, turn->mapToScene({17, 17}).toPoint());
    DocumentHarness::Settle();
    EXPECT_FALSE(tab.model()->HasChanges());
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification").size(), 6);
    // The page grid's side bar makes its buttons when the grid first shows.
    DocumentHarness::Call(tab.Object("contentView"), "setPreviewState", {1});
    DocumentHarness::Settle();
    // Enabled() works for these buttons too, as it searches by object name. They exist only after
    // the grid has been shown, so the order matters.
    for (const char* element : {"fspAddPage", "fspAppendFile", "fspPaste", "fspRotate", "fspDelete"})
        EXPECT_FALSE(Enabled(element)) << element;
    EXPECT_FALSE(Enabled("rotateRightPageContextMenu"));
}

// A tab over a protected copy, with page 1 selected; the copy forbids what the bits name.
struct ProtectedTab {
    // Takes the bits to forbid, not those to grant. The checks are EXPECT because googletest's
    // fatal assertions return from the function, which a constructor does not allow.
    explicit ProtectedTab(unsigned forbidden) {
        EXPECT_NE(tab.ShowContentView(tab.ProtectedPdf("protected.pdf", Fixtures::kAllPermissions & ~forbidden)),
                  nullptr);
        pages = tab.Find("pagesView");
        thumbnails = tab.Find("thumbnailList");
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        thumbnails->setProperty("selectedItems", QVariantList{1});
        // The page menu, made when first opened, for its items.
        DocumentHarness::Call(thumbnails, "madePageMenu");
        DocumentHarness::Settle();
    }
    void Signal(const char* name) { QMetaObject::invokeMethod(tab.standIn("applicationWindow"), name); }
    // The page grid, with its side bar.
    void ShowGrid() { DocumentHarness::Call(tab.Object("contentView"), "setPreviewState", {1}); }
    void Click(const char* name) {
        QQuickItem* item = tab.Find(name);
        const QPointF middle(item->width() / 2, item->height() / 2);
        QTest::mouseClick(tab.window(), Qt::LeftButton, {}, item->mapToScene(middle).toPoint());
    }
    // Appends the page-view document (text, a picture) after the copy's pages and shows its first
    // page, the picture's page; its row.
    int AppendTextAndPicture() {
        // Rows count from 0, so the old page count is the row of the first appended page: with
        // four pages in the copy, that is row 4.
        const int row = tab.model()->rowCount();
        const QString path = tab.PageViewPdf("content.pdf");
        const QVariantMap request{{"urls", QVariantList{QUrl::fromLocalFile(path)}}, {"method", "APPEND"}};
        tab.controller().appendFiles(tab.documentId(), request, row);
        // The file is read in the background and its pages go in once it has been read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tab.model()->rowCount() > row; }, 20000));
        DocumentHarness::Settle();
        // The view has to show the appended page, because callers work with the current page's
        // item or with the text on this row.
        DocumentHarness::Call(pages, "gotoPage", {row});
        DocumentHarness::Settle();
        return row;
    }
    // Appends the document, enters edit mode, finds the picture by probing the model and clicks
    // it. If no probe hits, the test gets a failure and nothing is selected.
    void SelectPicture() {
        const int row = AppendTextAndPicture();
        tab.SetState("editMode", 0);
        DocumentHarness::Settle();
        auto* page = DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>();
        for (int y = 4; y < page->height(); y += 8)
            for (int x = 4; x < page->width(); x += 8)
                if (tab.model()->isInsideObject(row, x, y, 1)) {
                    // Scrolls so that the found point lies about 100 below the top of the view,
                    // since a click outside the window would miss. mapToScene comes after Settle()
                    // because scrolling moves the page item.
                    DocumentHarness::Call(pages, "showDestination", {row, 0, y - 100, 0});
                    DocumentHarness::Settle();
                    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, page->mapToScene(QPointF(x, y)).toPoint());
                    EXPECT_TRUE(DocumentHarness::Call(pages, "isImageTransformItemSelected").toBool());
                    return;
                }
        ADD_FAILURE() << "no picture";
    }
    // What the refusals must leave as it was.
    struct State {
        int pages;
        QList<QSizeF> sizes;
        bool pagesClipboardEmpty;
        bool changed;
        // The formats are kept beside the text because a picture put on the clipboard might not
        // change the text.
        QStringList formats;
        QString text;
        // A new field has to be added both here and in Now(); otherwise a change in it goes
        // unnoticed.
        bool operator==(const State& other) const {
            return pages == other.pages && sizes == other.sizes && pagesClipboardEmpty == other.pagesClipboardEmpty &&
                   changed == other.changed && formats == other.formats && text == other.text;
        }
    };
    State Now() const {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // The values follow the order of State's fields. The empty braces are the sizes, filled in
        // by the loop below, one per page.
        State state{tab.model()->rowCount(), {}, tab.controller().IsPagesClipboardEmpty(), tab.model()->HasChanges(),
                    clipboard->mimeData()->formats(), clipboard->text()};
        for (int row = 0; row < state.pages; ++row)
            state.sizes << tab.model()->GetPageSize(row);
        return state;
    }

    DocumentHarness tab;
    QQuickItem* pages = nullptr;
    QQuickItem* thumbnails = nullptr;
};

// One row per action of the permission table: on the copy that forbids it the action is refused
// (its item disabled, or "File is protected"), and the pages, their rotations, the pages
// clipboard and the system clipboard stay as they were.
TEST(MendTest, EachActionIsRefusedOnTheCopyThatForbidsIt) {
    using Fixtures::Assemble;
    using Fixtures::Copy;
    // The argument expected in the protected-file notification: 1 for text and pictures on the
    // page, 3 for whole pages.
    enum Source { Edit = 1, ManagePage = 3 };
    // Marks rows where no notification or error is expected, because the disabled button is the
    // whole refusal.
    constexpr int none = -1;
    struct Row {
        const char* action;
        unsigned forbidden;
        // Runs before the snapshot, so whatever it changes counts as the starting state.
        std::function<void(ProtectedTab&)> prepare;
        // The refused action; whatever it changes makes the comparison with the snapshot fail.
        std::function<void(ProtectedTab&)> act;
        // Null where there is no menu item or button to check, as for the toolbar button and the
        // keys.
        const char* disabledItem;
        int source;
    };
    const auto nothing = [](ProtectedTab&) {};
    // Opening the grid changes nothing in the document. For these rows the test is whether the
    // side bar button comes up disabled.
    const auto grid = [](ProtectedTab& t) { t.ShowGrid(); };
    // Makes an action from a signal name. The lambda keeps the bare pointer, which is fine for the
    // string literals used in the table.
    const auto signal = [](const char* name) { return [name](ProtectedTab& t) { t.Signal(name); }; };
    const auto fillPagesClipboard = [](ProtectedTab& t) {
        // Pages of another, unprotected document.
        const QUrl other = QUrl::fromLocalFile(t.tab.TextPdf("other.pdf", 2));
        t.tab.controller().openDocument({{"url", other}});
        const auto published = [&] {
            return qobject_cast<PagesModel*>(t.tab.controller().getModel(other).value<QObject*>());
        };
        // A failed ASSERT leaves just this lambda, not the test, so the row would still go on to
        // its action.
        ASSERT_TRUE(QTest::qWaitFor([&] { return published() != nullptr; }, 10000));  // read in the background
        PagesModel* model = published();
        // The pages come from a second document, so that paste has something to insert and its
        // refusal is due to the protected copy rather than to an empty clipboard.
        t.tab.controller().copyPages(model->getDocumentId(), {0});
        DocumentHarness::Settle();
        ASSERT_FALSE(t.tab.controller().IsPagesClipboardEmpty());
    };
    const auto key = [](Qt::Key k) {
        return [k](ProtectedTab& t) { QTest::keyClick(t.tab.window(), k, Qt::ControlModifier); };
    };
    const Row rows[] = {
        {"delete pages", Assemble, nothing, signal("deletePages"), "deletePageContextMenu", ManagePage},
        {"delete pages in the side bar", Assemble, nothing, grid, "fspDelete", none},
        {"rotate pages", Assemble, nothing, signal("rotatePageLeft"), "rotateLeftPageContextMenu", ManagePage},
        {"rotate with the toolbar", Assemble, nothing, [](ProtectedTab& t) { t.Click("turnRightButtonToolbar"); },
         nullptr, ManagePage},
        {"rotate in the side bar", Assemble, nothing, grid, "fspRotate", none},
        {"paste pages", Assemble, fillPagesClipboard, signal("pastePage"), "pastePageContextMenu", ManagePage},
        {"paste pages in the side bar", Assemble, fillPagesClipboard, grid, "fspPaste", none},
        {"add a page", Assemble, nothing, grid, "fspAddPage", none},
        {"append a file", Assemble, nothing, grid, "fspAppendFile", none},
        {"copy pages", Copy, nothing, signal("copyPage"), "copyPageContextMenu", ManagePage},
        {"extract pages", Copy, nothing, signal("extractPage"), "extractPageContextMenu", ManagePage},
        {"save pages as images", Copy, nothing, signal("savePageAsImage"), "savePageContextMenu", ManagePage},
        {"copy selected text", Copy,
         [](ProtectedTab& t) { t.tab.model()->selectAllTextInPage(t.AppendTextAndPicture()); },
         [](ProtectedTab& t) {
             // Without selected text there would be nothing to copy, and an unchanged clipboard
             // would prove nothing.
             ASSERT_TRUE(t.tab.model()->isAnyTextSelected());
             DocumentHarness::Call(t.pages, "setFocus");
             QTest::keyClick(t.tab.window(), Qt::Key_C, Qt::ControlModifier);
             // The copy is asked for twice, by the key and by the window's signal, so both ways in
             // have to be refused.
             t.Signal("copyByHotkey");
         },
         nullptr, Edit},
        {"copy a picture", Copy, [](ProtectedTab& t) { t.SelectPicture(); }, key(Qt::Key_C), nullptr, Edit},
        {"cut a picture", Copy, [](ProtectedTab& t) { t.SelectPicture(); },
         [](ProtectedTab& t) {
             QTest::keyClick(t.tab.window(), Qt::Key_X, Qt::ControlModifier);
             // Cutting must fail as a whole: a picture removed from the page without reaching the
             // clipboard would be lost.
             EXPECT_TRUE(DocumentHarness::Call(t.pages, "isImageTransformItemSelected").toBool())
                 << "the picture stays";
         },
         nullptr, Edit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        // Gives every row the same known text, so that an overwritten or emptied clipboard shows
        // and nothing carries over from the row before.
        QGuiApplication::clipboard()->setText("held before");
        auto tab = std::make_unique<ProtectedTab>(row.forbidden);
        row.prepare(*tab);
        // Taken after prepare, which may have filled the pages clipboard or appended pages and so
        // set the changed flag. A snapshot before it would differ even if the action was refused.
        const ProtectedTab::State before = tab->Now();
        // A half turn leaves a page's width and height as they were, so the sizes in the snapshot
        // could not show it; the signal does.
        QSignalSpy rotated(&tab->tab.controller(), &ModelController::pageRotationChanged);
        row.act(*tab);
        DocumentHarness::Settle();

        if (row.disabledItem) {
            // Page menu items exist since the constructor made the menu, and side bar buttons
            // since the row's action showed the grid.
            EXPECT_FALSE(tab->tab.Object(row.disabledItem)->property("enabled").toBool());
        }
        if (row.source != none) {
            // Asks whether the notification is among the recorded ones, not for an exact list,
            // because a row may trigger more than one refusal.
            EXPECT_TRUE(tab->tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification")
                            .contains(QVariant(QVariantList{row.source})));
            QObject* error = tab->tab.Object("ErrorDialogStandIn");
            // A missing dialog yields an empty string, which fails the comparison without
            // dereferencing null.
            EXPECT_EQ(error ? error->property("descriptionText").toString() : QString(), "File is protected");
        }
        EXPECT_TRUE(tab->Now() == before) << "pages, rotations, changes and clipboards as they were";
        EXPECT_EQ(rotated.count(), 0);
        EXPECT_EQ(tab->tab.Object("FileDialogCustomStandIn"), nullptr) << "no dialog opens";
        EXPECT_EQ(tab->tab.Object("MessageDialogStandIn"), nullptr);
    }
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
