#pragma once

#include <Foliandra/View/TabData.h>

#include <QPointer>
#include <QTabWidget>

#include <memory>

namespace Zarvel::PDF::Util {
class ShortcutProvider;
}

namespace Zarvel::PDF::UI {

class TabBar;
class TabsController;

// The tab strip and page area of a main window; relays the tab bar's gestures. It keeps no
// list of tabs: the tabs controller owns the records.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    TabWidget(QPointer<TabsController> tabsController, std::shared_ptr<Util::ShortcutProvider> shortcutProvider,
              QWidget* parent = nullptr);
    ~TabWidget() override;

    // Places the page at the record's index (0 … count), made current unless told otherwise.
    void Insert(const TabData& tabData, bool makeCurrent = true);
    // Puts the page in place of the tab at the record's index; announces currentChanged even
    // when the position stays.
    void Replace(const TabData& tabData, bool makeCurrent = true);
    // The controller of this window's tabs; the menu bar reads the active document through it.
    QPointer<TabsController> GetTabsController() const { return m_tabsController; }

signals:
    void AddTabRequested();
    void TabShuffled(int from, int to);
    void TabHasLeft(int index);
    void ContextMenuRequested(int index, QPoint position);

private:
    QPointer<TabsController> m_tabsController;
    TabBar* m_tabBar;
};

}  // namespace Zarvel::PDF::UI
