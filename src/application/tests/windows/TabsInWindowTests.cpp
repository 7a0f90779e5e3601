// The tab and menu classes inside a live main window.
#include "WindowsHarness.h"

#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabData.h>
#include <Foliandra/View/TabWidget.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTabBar>
#include <QTest>

namespace Zarvel::PDF::UI {
namespace {

class TabsInWindowTest : public WindowsTest {
protected:
    void SetUp() override { MakeWindows(); }
};

TEST_F(TabsInWindowTest, MenuBarReadsTheWindowsActiveDocument) {
    ApplicationWindow* window = Window(0);
    MenuBar* bar = Bar(window);
    auto* print = bar->findChild<QAction*>("printMenuItem");
    emit bar->findChild<QMenu*>("fileMenu")->aboutToShow();
    EXPECT_FALSE(print->isEnabled());
    OpenInWindow(Pdf("report.pdf"));
    ASSERT_NE(window->GetActiveDocumentId(), -1);
    emit bar->findChild<QMenu*>("fileMenu")->aboutToShow();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(bar->findChild<QAction*>("saveAsMenuItem")->isEnabled());
}

TEST_F(TabsInWindowTest, AMovedTabsQmlSeesItsNewWindow) {
    ApplicationWindow* first = Window(0);
    auto second = std::make_unique<ApplicationWindow>(engine.get(), lookAndFeel, settingsSandbox.customization(),
                                                      controller, settings, nullptr, statistics, gsHelper, gui, 8);
    ASSERT_NE(second, nullptr);
    OpenInWindow(Pdf("report.pdf"));
    const TabData tab = first->TakeActiveTab();
    ASSERT_TRUE(tab.context);
    EXPECT_EQ(tab.context->contextProperty("applicationWindow").value<QObject*>(), first);
    second->AppendTab(tab);
    EXPECT_EQ(tab.context->contextProperty("applicationWindow").value<QObject*>(), second.get());
    EXPECT_EQ(second->findChild<TabWidget*>()->currentWidget(), tab.widget.data());
}

// With the tab's real page QML.
class PageInWindowTest : public WindowsTest {
protected:
    PageInWindowTest() : WindowsTest(true) {}
    void SetUp() override { MakeWindows(); }
};

// The window's search request (Ctrl+F, the menu) hands the keyboard to the tab's page, so typing
// reaches the search field wherever the keyboard was.
TEST_F(PageInWindowTest, TheSearchRequestGivesTheKeysToTheSearchField) {
    ApplicationWindow* window = Window(0);
    Activate(window);
    OpenInWindow(Pdf("report.pdf"));
    auto* tabs = window->findChild<TabWidget*>();
    auto* page = qobject_cast<QQuickWidget*>(tabs->currentWidget());
    ASSERT_NE(page, nullptr);
    QQuickItem* input = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->rootObject() && (input = page->rootObject()->findChild<QQuickItem*>("searchInput")); },
        5000));
    tabs->tabBar()->setFocus();
    ASSERT_NE(QApplication::focusWidget(), page);

    emit Bar(window)->OpenSearchModeRequested(true);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), page);
    QTest::keyClicks(QApplication::focusWidget(), "line");
    Settle();
    EXPECT_EQ(input->property("text").toString(), "line");
}

}  // namespace
}  // namespace Zarvel::PDF::UI
