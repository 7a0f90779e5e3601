/*
 * Gives the entries of an existing menu bar their shortcuts and window actions. The constructor
 * looks up the menus and their entries by object name, sets shortcuts on some and connects others
 * to the slots below. Minimizing and zooming act on whichever window is active at the moment of
 * the click, after a caller-supplied predicate has agreed to it. Menus or entries that are not
 * found are skipped, so a renamed object name silently loses its wiring.
 */
#include <Application/LookAndFeel/MacMenuActionHandler.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace Zarvel::App {

namespace {

QAction* FindAction(const QList<QAction*>& actions, const char* name) {
    for (QAction* action : actions) {
        if (action->objectName() == QLatin1String(name)) {
            return action;
        }
    }
    return nullptr;
}

QMenu* FindMenu(QMenuBar* menuBar, const char* name) {
    for (QMenu* menu : menuBar->findChildren<QMenu*>()) {
        if (menu->objectName() == QLatin1String(name)) {
            return menu;
        }
    }
    return nullptr;
}

}  // namespace

// The menu bar becomes the parent and so deletes this handler. It must not be null, because the
// menu lookup dereferences it.
MacMenuActionHandler::MacMenuActionHandler(QMenuBar* menuBar,
                                           std::function<bool(QWidget*)> canManipulate)
    : QObject(menuBar), m_canManipulate(std::move(canManipulate)) {
    if (QMenu* appMenu = FindMenu(menuBar, "menuMacOSMenu")) {
        const QList<QAction*> actions = appMenu->actions();
        if (QAction* hide = FindAction(actions, "action_Hide")) {
            connect(hide, &QAction::triggered, this, &MacMenuActionHandler::onHideItself);
            // On macOS Qt maps CTRL to the Command key, so this is Command+H there.
            hide->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_H));
        }
        if (QAction* hideOthers = FindAction(actions, "action_Hide_Others")) {
            connect(hideOthers, &QAction::triggered, this, &MacMenuActionHandler::onHideOthers);
            hideOthers->setShortcut(QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_H));
        }
        if (QAction* preferences = FindAction(actions, "action_Preferences")) {
            preferences->setShortcut(QKeySequence::Preferences);
        }
        // The quit shortcut goes by position, not by name: whichever entry ends the menu gets it,
        // so an entry appended later would take it over. The check is needed because last() must
        // not be called on an empty list.
        if (!actions.isEmpty()) {
            actions.last()->setShortcut(QKeySequence::Quit);
        }
    }
    if (QMenu* windowMenu = FindMenu(menuBar, "menuWindow")) {
        const QList<QAction*> actions = windowMenu->actions();
        if (QAction* minimize = FindAction(actions, "actionMinimize")) {
            connect(minimize, &QAction::triggered, this, &MacMenuActionHandler::onMinimize);
        }
        if (QAction* zoom = FindAction(actions, "actionZoom")) {
            connect(zoom, &QAction::triggered, this, &MacMenuActionHandler::onZoom);
        }
        if (QAction* bringToFront = FindAction(actions, "actionBring_all_to_Front")) {
            connect(bringToFront, &QAction::triggered, this, &MacMenuActionHandler::onBringAllToFront);
        }
    }
}

MacMenuActionHandler::~MacMenuActionHandler() = default;

bool MacMenuActionHandler::canManipulateWithWidget(QWidget* window) {
    // Without a predicate each window may be changed; testing it first also avoids calling an
    // empty std::function, which would throw.
    return !m_canManipulate || m_canManipulate(window);
}

// Hiding and bringing to front have no counterpart here; the entries only carry shortcuts.
void MacMenuActionHandler::onHideItself() {}

void MacMenuActionHandler::onHideOthers() {}

void MacMenuActionHandler::onBringAllToFront() {}

void MacMenuActionHandler::onMinimize() {
    // Null while no window of this application is active; the click then does nothing.
    QWidget* window = QApplication::activeWindow();
    if (window && canManipulateWithWidget(window)) {
        window->showMinimized();
    }
}

void MacMenuActionHandler::onZoom() {
    QWidget* window = QApplication::activeWindow();
    if (!window || !canManipulateWithWidget(window)) {
        return;
    }
    // Zoom is a toggle: a maximized window returns to its normal size, and a window in another
    // state is maximized.
    if (window->isMaximized()) {
        window->showNormal();
    } else {
        window->showMaximized();
    }
}

}  // namespace Zarvel::App
