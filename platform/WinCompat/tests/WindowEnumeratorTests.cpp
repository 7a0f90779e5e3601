/*
 * Checks the process's window list against real Qt widgets: a shown widget is listed as visible, a
 * hidden one stays listed as invisible, a destroyed one disappears, and a child window is not
 * listed at all.
 */
#include <WinCompat/WindowEnumerator.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <memory>

using namespace Zarvel::WinCompat;

namespace {

// Compares the QWindow pointer as a number with the entry's id. A widget without a native window
// gives 0.
const TopLevelWindow* Find(const std::vector<TopLevelWindow>& windows, const QWidget& widget) {
    const auto id = reinterpret_cast<quintptr>(widget.windowHandle());
    for (const TopLevelWindow& window : windows) {
        if (window.window == id) {
            return &window;
        }
    }
    return nullptr;
}

TEST(ProcessWindowsTest, FollowsShowHideAndDestruction) {
    const std::shared_ptr<IWindowEnumerator> windows = ProcessWindows();
    EXPECT_EQ(ProcessWindows(), windows);

    auto widget = std::make_unique<QWidget>();
    widget->show();
    const TopLevelWindow* shown = Find(windows->TopLevelWindows(), *widget);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->visible);
    EXPECT_EQ(shown->processId, QCoreApplication::applicationPid());

    widget->hide();
    const auto afterHide = windows->TopLevelWindows();
    const TopLevelWindow* hidden = Find(afterHide, *widget);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->visible);

    // Taken before the widget goes; afterwards it serves only as a number to compare.
    const auto id = reinterpret_cast<quintptr>(widget->windowHandle());
    widget.reset();
    for (const TopLevelWindow& window : windows->TopLevelWindows()) {
        EXPECT_NE(window.window, id);
    }
}

TEST(ProcessWindowsTest, ChildWindowsAreNotListed) {
    const std::shared_ptr<IWindowEnumerator> windows = ProcessWindows();
    QWidget parent;
    parent.show();
    QWidget child(&parent);
    child.setAttribute(Qt::WA_NativeWindow);
    child.show();
    // Without a handle the search below would look for id 0 and could pass without testing the
    // child.
    ASSERT_NE(child.windowHandle(), nullptr);
    EXPECT_NE(Find(windows->TopLevelWindows(), parent), nullptr);
    EXPECT_EQ(Find(windows->TopLevelWindows(), child), nullptr);
}

}  // namespace
