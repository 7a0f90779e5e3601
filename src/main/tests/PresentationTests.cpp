/*
 * Drives the full-screen presentation of an open PDF through the whole program: how it is entered,
 * which page it shows, how it ends and what it leaves behind in the main window. The tests start
 * the program, open a four-page document through the fixture, and those that present then enter by
 * a user's gesture or by a call on the model. The presentation is a top-level window of its own,
 * so the helpers look it up anew each time instead of keeping a pointer to it. Its effects are
 * read back from the document's PagesModel and from the recorded tracker events.
 */
#include "ProgramHarness.h"

#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabWidget.h>
#include <QtUtils/StandardKeys.h>
#include <Slidara/PresentationWindow.h>

#include <QAction>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Presentation::UI::PresentationWindow;
using Zarvel::PDF::Testing::ProgramTest;

namespace {

class PresentationTest : public ProgramTest {
protected:
    // Opens a numbered document in the window; its id once its tab has loaded.
    int Open(const QString& name) {
        const QString path = WritePdf(name, 4);
        // The spy exists before the call, so a signal emitted during OpenDocument is counted. The
        // count is checked first because wait() would look for a further emission.
        QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
        P().model->OpenDocument(path);
        EXPECT_TRUE(opened.count() > 0 || opened.wait(10000));
        // The signal can come before the tab's QML is built, so this also waits for the page view
        // that the tests reach through Root(). A failure gives -1, which the callers reject with
        // ASSERT_GE.
        if (opened.isEmpty() || !RunUntil([this] { return Root() && Root()->findChild<QObject*>("pagesView"); }))
            return -1;
        return opened.first().at(1).toInt();
    }
    // The current tab's page; the window may keep a start page out of sight.
    QQuickWidget* CurrentTab() const {
        auto* tabs = Window()->findChild<UI::TabWidget*>();
        return tabs ? qobject_cast<QQuickWidget*>(tabs->currentWidget()) : nullptr;
    }
    // Null while the current tab is no QQuickWidget or its QML has not loaded, so polling code
    // tests it before use.
    QQuickItem* Root() const { return CurrentTab() ? CurrentTab()->rootObject() : nullptr; }
    // Dereferences the lookup's result, so the id must be that of an open document.
    PagesModel* Pages(int id) { return *P().model->GetModel(id); }
    QAction* MenuItem() const { return Window()->findChild<UI::MenuBar*>("menuBar")->findChild<QAction*>("fullScreenMenuItem"); }
    // Emits aboutToShow without popping a menu up, so that what the program refreshes at that
    // moment is current before a test reads or triggers an item.
    void UpdateMenus() const {
        for (QMenu* menu : Window()->findChild<UI::MenuBar*>("menuBar")->findChildren<QMenu*>())
            emit menu->aboutToShow();
    }
    static PresentationWindow* Presenting() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PresentationWindow*>(widget);
            // A presentation window that is closed but not yet destroyed is still listed, and must
            // not count as presenting.
            if (window && window->isVisible())
                return window;
        }
        return nullptr;
    }
    // Sends the key to the child named "view", not to the window itself. A presentation must be on
    // screen, as the result of Presenting() is used unchecked.
    static void Key(Qt::Key key) { QTest::keyClick(Presenting()->findChild<QWidget*>("view"), key); }
    // Leaves with Esc; true once the main window shows again.
    bool Leave() {
        Key(Qt::Key_Escape);
        return RunUntil([this] { return !Presenting() && Window()->isVisible(); });
    }
};

TEST_F(PresentationTest, TheMenuItemFollowsTheDocumentAndThePreviewMode) {
    ASSERT_TRUE(Start());
    UpdateMenus();
    EXPECT_FALSE(MenuItem()->isEnabled()) << "no document";
    ASSERT_GE(Open("menu.pdf"), 0);
    UpdateMenus();
    EXPECT_TRUE(MenuItem()->isEnabled());
    auto* state = CurrentTab()->findChild<UI::TabPageState*>();
    ASSERT_NE(state, nullptr);
    state->setPreviewMode(UI::TabPageState::PreviewMode::FSP);
    UpdateMenus();
    EXPECT_FALSE(MenuItem()->isEnabled()) << "thumbnail grid";
}

TEST_F(PresentationTest, EveryEntryPresentsTheCurrentPageAndLeavesTwoPagesOn) {
    ASSERT_TRUE(Start());
    const int id = Open("Annual report.pdf");
    ASSERT_GE(id, 0);
    PagesModel* pages = Pages(id);
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"menu item", [this] { MenuItem()->trigger(); }},
        {"toolbar button",
         [this] { QMetaObject::invokeMethod(Root()->findChild<QObject*>("enterFullscreenMode"), "clicked"); }},
        {"page context menu",
         [this] {
             // The menu is built through the view's own createControl, for page index 0, without a
             // right click. Its item is found by the visible text, so a changed text would trigger
             // nothing and the wait for the presentation would fail.
             QObject* view = Root()->findChild<QObject*>("pagesView");
             QVariant menu;
             const QVariantMap properties{{"currentPageIndex", 0}};
             QMetaObject::invokeMethod(view, "createControl", Q_RETURN_ARG(QVariant, menu),
                                       Q_ARG(QVariant, "PageViewContextMenu.qml"), Q_ARG(QVariant, QVariant::fromValue(view)),
                                       Q_ARG(QVariant, properties));
             for (QObject* item : menu.value<QObject*>()->findChildren<QObject*>())
                 if (item->property("text").toString() == "Fullscreen mode")
                     QMetaObject::invokeMethod(item, "trigger");
         }},
        {"full-screen key",
         [this] {
             // A shortcut is matched only in the active window, so the key must wait for the
             // activation.
             Window()->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
             QTest::keySequence(Window(), Zarvel::Util::FullScreenKeySequence());
         }},
    };
    for (const auto& [name, enter] : entries) {
        const int start = pages->GetCurrentPageIndex();
        // Two steps forward must stay inside four pages: from index 1 they end on 3, the last one.
        ASSERT_LE(start, 1) << name;
        // QAction::trigger() does nothing on a disabled action, so the menu state is refreshed
        // before entering.
        UpdateMenus();
        enter();
        ASSERT_TRUE(RunUntil([] { return Presenting() != nullptr; })) << name;
        EXPECT_EQ(Presenting()->windowTitle(), "Annual report.pdf") << name;
        EXPECT_EQ(Presenting()->GetCurrentPage(), start) << name;
        EXPECT_FALSE(Window()->isVisible()) << name << ": the main window is hidden";
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        ASSERT_TRUE(Leave()) << name;
        EXPECT_TRUE(RunUntil([&] { return pages->GetCurrentPageIndex() == start + 2; })) << name;
        // Back to the first page for the next entry, whose start would otherwise be 2 and break
        // the limit above.
        pages->showDestination(0, 0, 0);
        ASSERT_TRUE(RunUntil([&] { return pages->GetCurrentPageIndex() == 0; })) << name;
    }
}

TEST_F(PresentationTest, ActivatingTheHiddenMainWindowEndsThePresentationOnce) {
    ASSERT_TRUE(Start());
    const int id = Open("activate.pdf");
    ASSERT_GE(id, 0);
    QSignalSpy left(P().model.get(), &ModelController::switchToNormalModeRequested);
    P().model->enterPreviewMode(id);
    // Checked without waiting: enterPreviewMode must have shown the window by the time it returns.
    ASSERT_NE(Presenting(), nullptr);
    Window()->activateWindow();
    ASSERT_TRUE(RunUntil([] { return !Presenting(); }));
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(left.count(), 1);
}

TEST_F(PresentationTest, ATurnLastsOnlyAsLongAsThePresentationAndIsReported) {
    ASSERT_TRUE(Start());
    const int id = Open("turned.pdf");
    ASSERT_GE(id, 0);
    PagesModel* pages = Pages(id);
    P().model->enterPreviewMode(id);
    ASSERT_NE(Presenting(), nullptr);
    QTest::mouseClick(Presenting()->findChild<QToolButton*>("rotatePageRight"), Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return pages->HasChanges(); }));
    // Drops the events so far, so that the list below holds only what leaving reports.
    tracker->clear();
    QTest::mouseClick(Presenting()->findChild<QToolButton*>("exitFullScreenButton"), Qt::LeftButton);
    ASSERT_TRUE(RunUntil([this] { return !Presenting() && Window()->isVisible(); }));
    EXPECT_TRUE(RunUntil([&] { return !pages->HasChanges(); })) << "no unsaved-changes mark";
    // A quarter turn swaps width and height, so a portrait size shows that the turn was undone and
    // not merely left unmarked.
    const QSizeF size = pages->GetPageSize(0);
    EXPECT_LT(size.width(), size.height()) << "upright again";
    std::vector<std::string> exits;
    for (const auto& call : tracker->events())
        if (call.name == "FULLSCREEN_EXIT")
            exits.push_back(call.parameters.at("SOURCE"));
    // Comparing the whole list catches a second exit event as well as a wrong source.
    EXPECT_EQ(exits, std::vector<std::string>{"TOOLBAR"});
}

}  // namespace
