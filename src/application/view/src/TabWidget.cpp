/*
 * Shows the tab pages under a custom tab bar and passes the bar's move, leave, add and menu
 * signals on as its own. Pages enter through Insert, which Replace also uses after taking the old
 * tab out. Neither deletes a page: what becomes of a removed one is up to the caller.
 */
#include <Foliandra/View/TabWidget.h>

#include <Foliandra/View/TabBar.h>

#include <glog/logging.h>

#include <QStackedWidget>

namespace Zarvel::PDF::UI {

TabWidget::TabWidget(QPointer<TabsController> tabsController,
                     std::shared_ptr<Util::ShortcutProvider> shortcutProvider, QWidget* parent)
    : QTabWidget(parent),
      m_tabsController(tabsController),
      m_tabBar(new TabBar(std::move(tabsController), std::move(shortcutProvider), this)) {
    m_tabBar->setObjectName("m_tabBar");
    // Has to come before the first tab is added, as QTabWidget requires.
    setTabBar(m_tabBar);
    setDocumentMode(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);

    connect(m_tabBar, &QTabBar::tabMoved, this, &TabWidget::TabShuffled);
    connect(m_tabBar, &TabBar::TabHasLeft, this, &TabWidget::TabHasLeft);
    connect(m_tabBar, &TabBar::AddTabRequested, this, &TabWidget::AddTabRequested);
    connect(m_tabBar, &TabBar::ContextMenuRequested, this, &TabWidget::ContextMenuRequested);
}

TabWidget::~TabWidget() = default;

void TabWidget::Insert(const TabData& tabData, bool makeCurrent) {
    // An index equal to the count is valid and appends.
    if (tabData.index < 0 || tabData.index > count()) {
        VLOG(10) << "Zarvel::PDF::UI::TabWidget::Insert: Incorrect index for tab insertion!";
        return;
    }
    // A shown page draws itself at once on every resize, and the first tab resizes the pages'
    // place as the bar takes its height: the first page is shown once the layout has settled.
    QWidget* pages = count() == 0 ? findChild<QStackedWidget*>() : nullptr;
    if (pages)
        pages->hide();
    const int index = insertTab(tabData.index, tabData.widget.data(), tabData.title);
    if (makeCurrent)
        setCurrentIndex(index);
    if (pages)
        pages->show();
}

void TabWidget::Replace(const TabData& tabData, bool makeCurrent) {
    // Frees the position first: replacing index 2 of three tabs leaves two, so Insert takes 2 as
    // an append. Replacing a sole tab leaves none, so its successor gets the hidden first-page
    // treatment.
    removeTab(tabData.index);
    Insert(tabData, makeCurrent);
    if (makeCurrent)
        setCurrentWidget(tabData.widget.data());
    setTabText(tabData.index, tabData.title);
    // Emitted even when the current position has not changed, so listeners look again once the new
    // page and title are in place.
    emit currentChanged(tabData.index);
}

}  // namespace Zarvel::PDF::UI
