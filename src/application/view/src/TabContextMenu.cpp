/*
 * Builds a tab's context menu of four actions and passes each one's triggered signal on to the
 * menu's own member, so that whoever shows the menu decides what happens. Which actions are
 * enabled and how they read is settled once, in the constructor.
 */
#include <Foliandra/View/TabContextMenu.h>

#include <QCoreApplication>

namespace Zarvel::PDF::UI {

struct TabContextMenu::Form {
    explicit Form(QMenu* menu)
        : openFileIntoNewWindow(Make(menu, "openFileIntoNewWindow")),
          closeTab(Make(menu, "closeTab")),
          closeAllTabs(Make(menu, "closeAllTabs")),
          closeOtherTabs(Make(menu, "closeOtherTabs")) {}

    // The menu owns the action as its parent, so Form holds plain pointers.
    static QAction* Make(QMenu* menu, const char* name) {
        auto* action = new QAction(menu);
        action->setObjectName(name);
        menu->addAction(action);
        return action;
    }

    // Members are initialised in the order they are declared, and Make appends to the menu, so
    // this order is the order of the entries.
    QAction* openFileIntoNewWindow;
    QAction* closeTab;
    QAction* closeAllTabs;
    QAction* closeOtherTabs;
};

TabContextMenu::TabContextMenu(unsigned options, QWidget* parent)
    : QMenu(parent), m_form(std::make_unique<Form>(this)) {
    // options is a set of bits: with only Close set, this action is greyed out and the three
    // closing ones are enabled.
    m_form->openFileIntoNewWindow->setEnabled(options & OpenInNewWindow);
    for (QAction* action : {m_form->closeTab, m_form->closeAllTabs, m_form->closeOtherTabs})
        action->setEnabled(options & Close);

    connect(m_form->openFileIntoNewWindow, &QAction::triggered, this, &TabContextMenu::OpenFileIntoNewWindow);
    connect(m_form->closeTab, &QAction::triggered, this, &TabContextMenu::CloseTab);
    connect(m_form->closeAllTabs, &QAction::triggered, this, &TabContextMenu::CloseAllTabs);
    connect(m_form->closeOtherTabs, &QAction::triggered, this, &TabContextMenu::CloseOtherTabs);

    m_form->openFileIntoNewWindow->setText(QCoreApplication::translate("TabContextMenu", "Open file into new window"));
    m_form->closeTab->setText(QCoreApplication::translate("TabContextMenu", "Close tab"));
    m_form->closeAllTabs->setText(QCoreApplication::translate("TabContextMenu", "Close all tabs"));
    m_form->closeOtherTabs->setText(QCoreApplication::translate("TabContextMenu", "Close other tabs"));
}

TabContextMenu::~TabContextMenu() = default;

}  // namespace Zarvel::PDF::UI
