#include "DocumentHarness.h"

#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlListReference>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace Zarvel::PDF::QML::Testing {
namespace {

// The values are compared as plain integers with the "zoomMode" state, so they must keep the
// numbers used on the QML side.
enum ZoomMode { ActualSize = 0, FitToWidth = 1, FitToHeight = 2, FreeSize = 3 };

// Shows a text document before each test and shares the three items that the tests use most. Show
// must have run before any helper is called, since the helpers use its pointers unchecked.
class ToolbarTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need it. When SetUp calls it, a fatal failure here
    // also keeps the test body from running, so the body never meets a null pointer.
    void Show(const QString& path, const QSize& size = {1200, 800}) {
        ASSERT_NE(tab.ShowContentView(path, size), nullptr);
        zoom = tab.Find("zoomItem");
        combo = tab.Find("zoomCombo");
        pages = tab.Find("pagesView");
        ASSERT_TRUE(zoom && combo && pages);
        // Pages arrive after the view is created. Without this wait a test could ask for the
        // current page's width, or click a page control, before there is a page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        DocumentHarness::Settle();
    }
    void SetUp() override { Show(tab.TextPdf("text.pdf")); }
    int Zoom() const { return zoom->property("zoomValue").toInt(); }
    QString ComboText() const { return combo->property("editText").toString(); }
    // Selects the old text with Ctrl+A, so the first key replaces it instead of adding to it.
    // Return is left to the caller, because some tests check what was typed before it is
    // confirmed. Only Latin-1 characters work: toLatin1 gives 0 for others.
    void Type(QQuickItem* input, const QString& text) {
        input->forceActiveFocus();
        QTest::keyClick(tab.window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(tab.window(), c.toLatin1());
    }
    QQuickItem* ComboInput() const { return combo->findChild<QQuickItem*>("comboTextInput"); }

    DocumentHarness tab;
    // These three point to items inside the harness's window. The fixture only borrows them and
    // must not delete them.
    QQuickItem* zoom = nullptr;
    QQuickItem* combo = nullptr;
    QQuickItem* pages = nullptr;
};

TEST_F(ToolbarTest, ZoomStepsAndBounds) {
    // Sets the start value directly, then collects the zoom after each call. The start itself is
    // not in the list, so 23 steps give 23 values.
    const auto steps = [&](int from, const char* function, int count) {
        zoom->setProperty("zoomValue", from);
        QVariantList values;
        for (int i = 0; i < count; ++i) {
            DocumentHarness::Call(zoom, function);
            values << Zoom();
        }
        return values;
    };
    // Each step multiplies by 1.1 and drops the fraction: 146 gives 160.6 and so 160. The last
    // step from 792 would give 871 and stops at the upper bound, 800.
    EXPECT_EQ(steps(100, "zoomIn", 23),
              (QVariantList{110, 121, 133, 146, 160, 176, 193, 212, 233, 256, 281, 309, 339, 372, 409, 449, 493, 542,
                            596, 655, 720, 792, 800}));
    // Going down multiplies by 0.9, again dropping the fraction: 81 gives 72.9 and so 72. The list
    // is therefore not the zoom-in list reversed.
    EXPECT_EQ(steps(100, "zoomOut", 20),
              (QVariantList{90, 81, 72, 64, 57, 51, 45, 40, 36, 32, 28, 25, 22, 19, 17, 15, 13, 11, 9, 8}));
    // Below 10 the factor alone would get stuck, as 8 times 1.1 is 8.8 and drops back to 8. The
    // zoom must still grow by at least 1.
    EXPECT_EQ(steps(8, "zoomIn", 5), (QVariantList{9, 10, 11, 12, 13}));
    EXPECT_EQ(steps(792, "zoomIn", 2), (QVariantList{800, 800}));
    // From 1 the factor gives 0.9, which would drop to 0, so 1 is the lower bound.
    EXPECT_EQ(steps(1, "zoomOut", 2), (QVariantList{1, 1}));
    EXPECT_EQ(ComboText(), "1%");
}

// The zoom box's list is made the first time it opens: a click on its arrow shows the entries
// of its model, the current one checked, and choosing one zooms to it.
TEST_F(ToolbarTest, TheZoomListOpensWithItsEntries) {
    EXPECT_EQ(combo->property("popup").value<QObject*>(), nullptr);
    QQuickItem* arrow = combo->findChild<QQuickItem*>("comboArrowArea");
    ASSERT_NE(arrow, nullptr);
    zoom->setProperty("zoomValue", 100);
    // mouseClick takes window coordinates, so the point inside the arrow area is mapped to the
    // scene first.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, arrow->mapToScene({arrow->width() / 2, 17}).toPoint());
    QObject* menu = combo->property("popup").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("__popupVisible").toBool(); }, 3000));
    // The list hangs from the box, not from a corner of the window.
    QWindow* list = nullptr;
    // The open list is a top-level window of its own, not an item in the test's window. It is
    // recognised by being visible and having the test's window as its transient parent.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window != tab.window() && window->isVisible() && window->transientParent() == tab.window())
            list = window;
    ASSERT_NE(list, nullptr);
    const QPoint boxBottomLeft = combo->mapToGlobal({0, combo->height()}).toPoint();
    EXPECT_NEAR(list->y(), boxBottomLeft.y(), 2);
    // Qt keeps it on the screen, which may be narrower than the test's window.
    const int screenRight = list->screen()->geometry().right() + 1;
    // The list starts 43 pixels left of the box unless that would push it over the screen's right
    // edge. QRect::right() is the last column inside, hence the 1 added above: a 1280 pixel screen
    // starting at 0 has right() 1279 and its edge at 1280.
    EXPECT_NEAR(list->x(), std::min(boxBottomLeft.x() - 43, screenRight - list->width()), 2);
    QStringList texts;
    QString checked;
    QObject* entry200 = nullptr;
    // Reads the menu's "items" list through the meta-object system, so the test needs no C++ type
    // for the menu or its entries.
    QQmlListReference items(menu, "items");
    for (int i = 0; i < items.count(); ++i) {
        QObject* item = items.at(i);
        texts << item->property("text").toString();
        if (item->property("checked").toBool())
            checked = item->property("text").toString();
        if (item->property("text") == "200%")
            entry200 = item;
    }
    EXPECT_EQ(texts, (QStringList{"25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%"}));
    EXPECT_EQ(checked, "100%");
    ASSERT_NE(entry200, nullptr);
    // The entry is triggered by its method instead of a click in the list's window. The menu is
    // then dismissed, so that the second click on the arrow is a fresh opening.
    QMetaObject::invokeMethod(entry200, "trigger");
    QMetaObject::invokeMethod(menu, "__dismissMenu");
    DocumentHarness::Settle();
    EXPECT_EQ(Zoom(), 200);
    EXPECT_EQ(ComboText(), "200%");
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, arrow->mapToScene({arrow->width() / 2, 17}).toPoint());
    EXPECT_EQ(combo->property("popup").value<QObject*>(), menu) << "made once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("__popupVisible").toBool(); }, 3000));
    QMetaObject::invokeMethod(menu, "__dismissMenu");
}

TEST_F(ToolbarTest, TypedZoomSetsTheSizeMode) {
    // The mode follows from the typed number: 100 counts as the actual size, while 250 is a free
    // size.
    const std::tuple<const char*, int, int> cases[] = {{"250", 250, FreeSize}, {"100", 100, ActualSize}};
    for (const auto& [typed, value, mode] : cases) {
        Type(ComboInput(), typed);
        QTest::keyClick(tab.window(), Qt::Key_Return);
        EXPECT_EQ(Zoom(), value) << typed;
        EXPECT_EQ(tab.State("zoomMode").toInt(), mode) << typed;
        // Only digits were typed, so the percent sign must have been added on Return. In the
        // pattern, arg replaces "%1" and the last "%" stays, giving "250%".
        EXPECT_EQ(ComboText(), QString("%1%").arg(value));
    }
}

TEST_F(ToolbarTest, FitEntriesOnlyWhileTheFitButtonsAreHidden) {
    // Reads the model anew on each call, because the entries change with the toolbar's width.
    const auto entries = [&] { return Plain(combo->property("model")).toStringList(); };
    EXPECT_FALSE(entries().contains("Fit width"));
    tab.window()->resize(400, 800);
    tab.qml.root()->setWidth(400);
    QQuickItem* toolbar = tab.Find("mainToolbar");
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar->property("isFitToButtonsHidden").toBool(); }, 3000));
    // The list of entries is waited for separately, as it may be updated later than the flag that
    // the buttons are hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries().contains("Fit width"); }, 3000));
    EXPECT_EQ(entries().value(0), "Fit width");
    EXPECT_EQ(entries().value(1), "Fit height");

    // Index 0 is the "Fit width" entry, as the check of the first entry has just shown.
    DocumentHarness::Call(combo, "choose", {0});
    EXPECT_EQ(tab.State("zoomMode").toInt(), FitToWidth);
    const int fitted = Zoom();
    EXPECT_NE(fitted, 100);
    tab.qml.root()->setWidth(1100);
    QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "sizeChanged");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Zoom() > fitted; }, 3000)) << "the fit follows the view";
}

// The fit comes from the page view's own width: a side bar opened or closed, or a narrower window.
TEST_F(ToolbarTest, FitToWidthFollowsTheWidthOfThePageView) {
    QObject* content = tab.Object("contentView");
    QQuickItem* fitButton = tab.Find("fitToWidthButtonToolbar");
    ASSERT_NE(fitButton, nullptr);
    // Computes the expected zoom independently of the zoom item: the view's width less 19 pixels,
    // over the page's width, in rounded percent. A view 1209 wide and a page 595 wide give 1190 /
    // 595, so 200.
    const auto fitted = [&] {
        const double pageWidth = DocumentHarness::Call(pages, "getCurrentPageWidth").toDouble();
        return qRound((pages->width() - 19) / pageWidth * 100);
    };
    const auto clickFit = [&] {
        QTest::mouseClick(tab.window(), Qt::LeftButton, {}, fitButton->mapToScene({17, 17}).toPoint());
        DocumentHarness::Settle();
    };
    clickFit();
    ASSERT_EQ(tab.State("zoomMode").toInt(), FitToWidth);
    const int wide = Zoom();
    EXPECT_EQ(wide, fitted());

    DocumentHarness::Call(content, "setSideBarState", {2});
    DocumentHarness::Settle();
    EXPECT_LT(Zoom(), wide) << "the search side bar narrows the view";
    EXPECT_EQ(Zoom(), fitted());
    EXPECT_FALSE(DocumentHarness::Call(pages, "contentWidthExceeded").toBool()) << "no horizontal scrolling";
    clickFit();
    EXPECT_EQ(Zoom(), fitted()) << "choosing the fit again keeps it";
    EXPECT_EQ(tab.State("zoomMode").toInt(), FitToWidth);

    DocumentHarness::Call(content, "setSideBarState", {0});
    DocumentHarness::Settle();
    // The fit is worked out from the width each time and not adjusted from the last zoom, so
    // closing the side bar must bring back exactly the first value.
    EXPECT_EQ(Zoom(), wide);

    tab.qml.root()->setWidth(1000);
    DocumentHarness::Settle();
    EXPECT_LT(Zoom(), wide) << "a narrower window, with no size report of the window";
    EXPECT_EQ(Zoom(), fitted());
}

TEST_F(ToolbarTest, PageNavigator) {
    QQuickItem* input = tab.Find("pageInput");
    ASSERT_NE(input, nullptr);
    // A zero is refused while typing. The old number was selected and is gone, so the field is
    // left empty until it loses the focus and shows the current page again.
    Type(input, "0");
    EXPECT_EQ(input->property("text").toString(), "");
    pages->forceActiveFocus();
    EXPECT_EQ(pages->property("currentIndex").toInt(), 0);
    EXPECT_EQ(input->property("text").toString(), "1");

    Type(input, "5");
    QTest::keyClick(tab.window(), Qt::Key_Return);
    // The field counts pages from 1 and currentIndex from 0, so typing 5 leads to index 4.
    EXPECT_EQ(pages->property("currentIndex").toInt(), 4);
    // The single report belongs to the jump to page 5. The refused zero must not have reported a
    // page change.
    EXPECT_EQ(tab.Calls("statisticsController", "trackChangePage").size(), 1);
}

// The count beside the number is part of the field: a first click there puts the cursor in it,
// so that Ctrl+A selects the number and not the page's text.
TEST_F(ToolbarTest, AClickOnThePageCountFocusesThePageNumber) {
    QQuickItem* input = tab.Find("pageInput");
    QQuickItem* count = tab.Find("pageCounter");
    ASSERT_TRUE(input && count);
    // Takes the focus away first, so that finding it in the field afterwards can only be due to
    // the click.
    pages->forceActiveFocus();
    ASSERT_FALSE(input->hasActiveFocus());
    QTest::mouseClick(tab.window(), Qt::LeftButton, Qt::NoModifier,
                      count->mapToScene(QPointF(count->width() / 2, count->height() / 2)).toPoint());
    EXPECT_TRUE(input->hasActiveFocus());
    QTest::keyClick(tab.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(tab.window(), '2');
    QTest::keyClick(tab.window(), Qt::Key_Return);
    EXPECT_EQ(pages->property("currentIndex").toInt(), 1);
}

// Return searches for a new text; for the text of the standing search it goes on to the next hit.
TEST_F(ToolbarTest, ReturnInTheSearchFieldSearchesOnceAndThenGoesToTheNextHit) {
    DocumentHarness::Call(tab.Object("contentView"), "setSideBarState", {2});
    QQuickItem* input = tab.Find("searchInput");
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 3000));
    // The spy must exist before Return is pressed, or the signal for the first hit could be
    // missed.
    QSignalSpy shown(tab.model(), &PagesModel::showCenteredDestination);
    for (const char c : std::string("line"))
        QTest::keyClick(tab.window(), c);
    QTest::keyClick(tab.window(), Qt::Key_Return);
    // Each recorded call is a list of its arguments, so this demands exactly one call with the one
    // argument 4.
    EXPECT_EQ(tab.Calls("statisticsController", "trackSearchRequest"), (QVariantList{QVariantList{4}}));
    EXPECT_EQ(tab.model()->getSearchText(), "line");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, 5000)) << "the first hit";
    // With a single hit, going on would return to the same place and the comparison of
    // destinations below would prove nothing.
    ASSERT_GT(tab.model()->getSearchResultsCount(), 1);
    // Taking the entry out empties the spy, so a count of 1 after the second Return means one new
    // signal.
    const QList<QVariant> first = shown.takeFirst();

    QTest::keyClick(tab.window(), Qt::Key_Return);
    ASSERT_EQ(shown.count(), 1) << "the next hit";
    EXPECT_NE(shown.first(), first);
    EXPECT_EQ(tab.Calls("statisticsController", "trackSearchRequest").size(), 1) << "no search again";

    // Backspace turns "line" into "lin". That differs from the standing search, so Return has to
    // search again.
    QTest::keyClick(tab.window(), Qt::Key_Backspace);
    QTest::keyClick(tab.window(), Qt::Key_Return);
    EXPECT_EQ(tab.Calls("statisticsController", "trackSearchRequest").size(), 2);
    EXPECT_EQ(tab.model()->getSearchText(), "lin");
}

// Ctrl+F (the window's search request) or the search button: typing goes into the field, made
// when the search first opens, and replaces the text it held.
TEST_F(ToolbarTest, OpeningTheSearchPutsTheCursorIntoItsField) {
    EXPECT_EQ(tab.Find("searchInput"), nullptr);
    // Sends keys to the window without focusing the field, unlike the fixture's Type. The text
    // arrives in the field only if opening the search has put the focus there.
    const auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(tab.window(), *c);
        DocumentHarness::Settle();
    };
    const auto click = [&](const char* name) {
        QQuickItem* button = tab.Find(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(tab.window(), Qt::LeftButton, {},
                          button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
        DocumentHarness::Settle();
    };
    pages->forceActiveFocus();
    QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "openSearchMode");
    DocumentHarness::Settle();
    QQuickItem* input = tab.Find("searchInput");
    ASSERT_NE(input, nullptr);
    type("line");
    EXPECT_EQ(input->property("text").toString(), "line");

    click("closeSearchButton");
    // Closing hides the field but keeps the item, so the same pointer serves for the second
    // opening.
    ASSERT_FALSE(input->isVisible());
    pages->forceActiveFocus();
    click("searchButtonToolbar");
    type("page");
    // "page" alone, not "linepage", shows that the old text was selected when the search opened
    // again.
    EXPECT_EQ(input->property("text").toString(), "page");
}

TEST_F(ToolbarTest, NarrowingHidesByPriorityAndShortensLabels) {
    QQuickItem* edit = tab.Find("editButtonToolbar");
    QQuickItem* undo = tab.Find("undoButtonToolbar");
    QQuickItem* turn = tab.Find("turnLeftButtonToolbar");
    ASSERT_TRUE(edit && undo && turn);
    EXPECT_EQ(edit->property("text").toString(), "Edit");
    EXPECT_TRUE(undo->isVisible());
    tab.qml.root()->setWidth(820);
    tab.window()->resize(820, 800);
    // Waits for undo to go first, since the layout reacts to the new width later. The label and
    // the turn button are then checked in the narrowed state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !undo->isVisible(); }, 3000));
    EXPECT_EQ(edit->property("text").toString(), "") << "the edit switch narrows";
    EXPECT_TRUE(turn->isVisible()) << "a higher priority stays";
    EXPECT_FALSE(zoom->property("zoomInButtonVisible").toBool() && !turn->isVisible());
}

// Has an empty SetUp in place of the base's, so each test picks its own permissions and must call
// Show itself before using the zoom, combo or pages pointers.
class ProtectedToolbarTest : public ToolbarTest {
protected:
    void SetUp() override {}
};

// A fit mode stays true to its name when the current page changes size: turned, or replaced
// by an inserted or a deleted page. The numbered pages are 300, 310, 320 … points wide.
TEST_F(ProtectedToolbarTest, AFitFollowsRotationInsertionAndDeletion) {
    Show(tab.ProtectedPdf("numbered.pdf", Zarvel::Test::Fixtures::kAllPermissions));
    const auto fitted = [&] {
        const double pageWidth = DocumentHarness::Call(pages, "getCurrentPageWidth").toDouble();
        return qRound((pages->width() - 19) / pageWidth * 100);
    };
    const int id = tab.documentId();
    // The edits run in this order on one open document, each on the result of the one before: the
    // second rotation undoes the first, and the deletion works on the document that already has
    // the inserted page.
    const struct {
        const char* name;
        std::function<void()> edit;
        bool resizes;  // the current page's width changes
    } cases[] = {
        {"rotation", [&] { tab.controller().rotatePages(id, {0}, true); }, true},
        {"rotation back", [&] { tab.controller().rotatePages(id, {0}, false); }, true},
        {"insertion", [&] { tab.controller().addBlankPage(id, 0); }, false},
        {"deletion of the current page", [&] { tab.model()->DeletePagesRequested({0}); }, true},
    };
    tab.SetState("zoomMode", FitToWidth);
    DocumentHarness::Settle();
    ASSERT_EQ(Zoom(), fitted());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Zoom();
        c.edit();
        // Right after an edit the old zoom may still match the old page width, so a resizing edit
        // must also have changed the zoom. An insertion may leave it as it was, so there only the
        // match counts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (!c.resizes || Zoom() != before) && Zoom() == fitted(); }, 3000))
            << "zoom " << Zoom() << ", before " << before << ", fit " << fitted();
        EXPECT_EQ(tab.State("zoomMode").toInt(), FitToWidth);
        EXPECT_FALSE(DocumentHarness::Call(pages, "contentWidthExceeded").toBool()) << "no horizontal scrolling";
    }
}


// Every control that a document's permissions refuse says so when clicked, and reports which
// operation was refused.
TEST_F(ProtectedToolbarTest, EveryProtectedControlSaysSo) {
    using namespace Zarvel::Test::Fixtures;
    // Must stay above the local enum. From there on Print means the enum's 0 and no longer the
    // fixture's permission bit, and the mask would leave printing allowed.
    Show(tab.ProtectedPdf("locked.pdf", kAllPermissions & ~(Modify | Print | PrintHigh)));
    enum Source { Print = 0, Edit = 1, Save = 2, ManagePage = 3, UndoRedo = 4 };
    const struct {
        const char* button;
        int source;
    } cases[] = {
        {"saveButtonToolbar", Save},          {"printButtonToolbar", Print},
        {"undoButtonToolbar", UndoRedo},      {"redoButtonToolbar", UndoRedo},
        {"turnLeftButtonToolbar", ManagePage}, {"turnRightButtonToolbar", ManagePage},
        {"editButtonToolbar", Edit},          {"annotationMode", Edit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QQuickItem* button = tab.Find(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        const QPoint centre = button->mapToScene({button->width() / 2, button->height() / 2}).toPoint();
        QTest::mouseClick(tab.window(), Qt::LeftButton, {}, centre);
        QObject* error = tab.Object("ErrorDialogStandIn");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->property("descriptionText").toString(), "File is protected");
        EXPECT_TRUE(error->property("opened").toBool());
        // Comparing the whole list demands one report with the right source and no second one.
        EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification"),
                  (QVariantList{QVariantList{c.source}}));
        // Removes the dialog and the recorded calls, so that the next button is judged by its own
        // click and not by what this one left behind.
        delete error;
        tab.standIn("statisticsController")->setProperty("calls", QVariantList{});
    }
    EXPECT_FALSE(tab.model()->HasChanges());
}

TEST_F(ToolbarTest, UndoWithNothingToUndoDoesNothing) {
    QQuickItem* undo = tab.Find("undoButtonToolbar");
    // This document is not protected, so the click must bring neither a refusal dialog nor a
    // change.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, undo->mapToScene({17, 17}).toPoint());
    EXPECT_EQ(tab.Object("ErrorDialogStandIn"), nullptr);
    EXPECT_FALSE(tab.model()->HasChanges());
}

// Without pages the fit gives -1, which is neither shown nor applied.
TEST(ZoomItemTest, AFitWithoutPagesIsIgnored) {
    // Loads the zoom item beside a minimal page view. Its id and function names are what the zoom
    // item looks up, so they must keep these names; both size functions return -1, as with no
    // pages.
    QmlHarness tab;
    ASSERT_NE(tab.Show(R"(
property int documentId: 3
Item {
    id: pagesView
    width: 600; height: 400
    function getCurrentPageWidth() { return -1 }
    function getCurrentPageHeight() { return -1 }
    function setFocus() {}
    function rememberZoomAnchor() {}
    function restoreZoomAnchor() {}
}
ZoomItem { objectName: "zoom" }
)"), nullptr);
    QQuickItem* zoom = tab.Find("zoom");
    // Loading the item may already have applied a zoom, so the number of calls is taken first and
    // compared instead of being expected to be 0.
    const int applied = tab.Calls("modelController", "changeContentZoomRequested").size();
    DocumentHarness::Call(zoom, "fitToWidth");
    // The property itself does take the -1, while the text shown and the calls to the controller
    // stay as they were.
    EXPECT_EQ(zoom->property("zoomValue").toInt(), -1);
    EXPECT_EQ(tab.Find("zoomCombo")->property("editText").toString(), "100%");
    EXPECT_EQ(tab.Calls("modelController", "changeContentZoomRequested").size(), applied);
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
