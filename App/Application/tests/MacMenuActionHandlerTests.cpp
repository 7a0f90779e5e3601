/*
 * Checks that MacMenuActionHandler gives the entries of an application menu their shortcuts and
 * makes Minimize and Zoom act on the active window. Each test builds the menu bar and names its
 * entries before it creates the handler. The handler also takes a function that can refuse a
 * window, and an empty one refuses nothing.
 */
#include <Application/LookAndFeel/MacMenuActionHandler.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using Zarvel::App::MacMenuActionHandler;

namespace {

// Uses one string as both the visible text and the object name; entries added without this helper
// have no object name.
QAction* AddAction(QMenu* menu, const char* name) {
    QAction* action = menu->addAction(name);
    action->setObjectName(name);
    return action;
}

class MacMenuTest : public testing::Test {
protected:
    // Must run before the handler is created and before minimize or zoom is used, as both are null
    // until then.
    void BuildWindowMenu() {
        QMenu* windowMenu = bar.addMenu("Window");
        windowMenu->setObjectName("menuWindow");
        minimize = AddAction(windowMenu, "actionMinimize");
        zoom = AddAction(windowMenu, "actionZoom");
        AddAction(windowMenu, "actionBring_all_to_Front")->trigger();  // has no effect here
    }
    // Activation reaches the window through the event loop, so the test waits for it; otherwise a
    // triggered action could find no active window.
    void Activate() {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QMenuBar bar;
    QAction* minimize = nullptr;
    QAction* zoom = nullptr;
};

}  // namespace

TEST_F(MacMenuTest, ApplicationMenuGetsItsShortcuts) {
    QMenu* appMenu = bar.addMenu("App");
    appMenu->setObjectName("menuMacOSMenu");
    QAction* hide = AddAction(appMenu, "action_Hide");
    QAction* hideOthers = AddAction(appMenu, "action_Hide_Others");
    QAction* preferences = AddAction(appMenu, "action_Preferences");
    QAction* other = appMenu->addAction("Other");
    QAction* quit = appMenu->addAction("Quit");
    // The standard sequences depend on the platform theme and may be empty: start from a mark
    // that only the handler replaces.
    const QKeySequence mark(Qt::CTRL + Qt::Key_M);
    for (QAction* action : {preferences, other, quit}) {
        action->setShortcut(mark);
    }
    new MacMenuActionHandler(&bar, {});

    EXPECT_EQ(hide->shortcut(), QKeySequence(0x4000048));
    EXPECT_EQ(hideOthers->shortcut(), QKeySequence(0xC000048));
    // Compares the full lists, since a platform may define several bindings or none. With none,
    // the mark must still be gone.
    EXPECT_EQ(preferences->shortcuts(), QKeySequence::keyBindings(QKeySequence::Preferences));
    EXPECT_EQ(quit->shortcuts(), QKeySequence::keyBindings(QKeySequence::Quit));
    // An entry the handler has no shortcut for keeps the one it had.
    EXPECT_EQ(other->shortcut(), mark);
    hide->trigger();  // carries only its shortcut
}

TEST_F(MacMenuTest, ZoomTogglesAndMinimizeMinimizes) {
    BuildWindowMenu();
    new MacMenuActionHandler(&bar, {});
    // The window becomes active only after the handler exists, so the handler has to look it up
    // when an action is triggered.
    Activate();
    zoom->trigger();
    EXPECT_TRUE(window.isMaximized());
    zoom->trigger();
    EXPECT_FALSE(window.isMaximized());
    minimize->trigger();
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(MacMenuTest, RefusedOrMissingWindowIsLeftAlone) {
    BuildWindowMenu();
    QWidget* asked = nullptr;
    // Refuses every window and remembers the last one it was asked about.
    new MacMenuActionHandler(&bar, [&asked](QWidget* candidate) {
        asked = candidate;
        return false;
    });
    Activate();
    zoom->trigger();
    minimize->trigger();
    EXPECT_EQ(asked, &window);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.isMinimized());

    window.hide();
    QApplication::setActiveWindow(nullptr);
    // Reset so that a null below proves the function was not called: with no active window there
    // is nothing to ask about.
    asked = nullptr;
    zoom->trigger();
    EXPECT_EQ(asked, nullptr);
}
