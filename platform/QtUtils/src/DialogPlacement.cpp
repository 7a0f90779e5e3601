#include <QtUtils/DialogPlacement.h>

#include <QtUtils/SpontaneousDialog.h>

#include "BareDisplayDecor.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace Zarvel::Util {

namespace {

// The window with the keyboard, or the one it goes back to from a modal window just closed.
QPointer<QWindow> keyboardWindow;

bool IsPopup(const QWindow* window) { return window && window->type() == Qt::Popup; }

// Dialogs, and the windows QML scenes create (a progress window is a plain window).
bool NeedsPlacement(const QWindow* window) {
    const Qt::WindowType type = window->type();
    if (type == Qt::Dialog || type == Qt::Sheet)
        return true;
    return type == Qt::Window && qobject_cast<const QQuickWindow*>(window) && qmlContext(window);
}

QWidget* WidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

// A tab's QML scene is drawn off screen into its widget; what is created in it belongs to the
// window showing that widget.
QWindow* OnScreen(QWindow* window) {
    if (auto* scene = qobject_cast<QQuickWindow*>(window)) {
        if (QWindow* shown = QQuickRenderControl::renderWindowFor(scene))
            return shown;
    }
    return window;
}

// The window the user works in (the convert window, say), else the main window.
QWindow* WindowInUse(const QWindow* dialog) {
    for (QWindow* focus : {QGuiApplication::focusWindow(), keyboardWindow.data()}) {
        if (focus && focus != dialog && focus->isVisible() &&
            (focus->type() == Qt::Window || focus->type() == Qt::Dialog))
            return focus;
    }
    QMainWindow* main = SpontaneousDialog::GetMainWindow();
    return main && main->isVisible() ? main->windowHandle() : nullptr;
}

QPoint CentredOver(const QRect& owner, const QSize& size, const QScreen* screen) {
    QPoint topLeft = owner.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
    if (screen) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width())));
        topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height())));
    }
    return topLeft;
}

// Grows a widget dialog to its size hint; true when it had to.
bool GrowToHint(QWidget* dialog) {
    const QSize size = dialog->size();
    const QSize wanted = size.expandedTo(dialog->sizeHint());
    if (wanted == size)
        return false;
    if (dialog->minimumSize() == dialog->maximumSize()) {
        dialog->setFixedSize(wanted);
    } else {
        dialog->setMaximumSize(dialog->maximumSize().expandedTo(wanted));
        dialog->resize(wanted);
    }
    return true;
}

void Place(QWindow* dialog) {
    QWindow* const before = dialog->transientParent();
    QWindow* const owner = DialogPlacement::OwnerOf(dialog);
    if (!owner)
        return;
    if (owner != before)
        dialog->setTransientParent(owner);
    if (ShowsWithoutWindowManager(owner))
        DecorateForBareDisplay(dialog, owner);
    QWidget* const widget = WidgetOf(dialog);
    if (!widget) {
        // QML windows are never placed by Qt.
        dialog->setFramePosition(CentredOver(owner->frameGeometry(), dialog->frameGeometry().size(), owner->screen()));
        return;
    }
    const bool grown = GrowToHint(widget);
    // Qt centres a dialog over its parent widget; one without, or one moved by its own code, is
    // left where it is unless it has just grown.
    const bool placedByQt = owner == before && !grown;
    if (!placedByQt && !widget->testAttribute(Qt::WA_Moved))
        widget->move(CentredOver(owner->frameGeometry(), widget->frameGeometry().size(), owner->screen()));
}

// A modal window on screen; null when there is none.
QWindow* ShownModalWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->modality() != Qt::NonModal)
            return window;
    }
    return nullptr;
}

}  // namespace

void DialogPlacement::AfterModalBoxes(QObject* context, std::function<void()> call) {
    QWindow* const modal = ShownModalWindow();
    if (!modal) {
        call();
        return;
    }
    // Looked at again once the box is gone, from the event loop: the box that closes may open
    // the next one.
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto again = [context, call, connections] {
        for (const QMetaObject::Connection& connection : *connections)
            QObject::disconnect(connection);
        QTimer::singleShot(0, context, [context, call] { AfterModalBoxes(context, call); });
    };
    connections->push_back(QObject::connect(modal, &QWindow::visibleChanged, context, [again](bool visible) {
        if (!visible)
            again();
    }));
    connections->push_back(QObject::connect(modal, &QObject::destroyed, context, again));
}

void DialogPlacement::Install() {
    auto* application = QCoreApplication::instance();
    if (!application || application->findChild<DialogPlacement*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new DialogPlacement(application));
}

QWindow* DialogPlacement::OwnerOf(QWindow* dialog) {
    QWindow* owner = dialog->transientParent();
    if (owner)
        owner = OnScreen(owner);
    if (owner && owner != dialog && owner->isVisible())
        return owner;
    return WindowInUse(dialog);
}

namespace {

// A modal window that had the keyboard hands it back to its owner when it closes: without a
// window manager nobody else does, and the keys would go to the root window until a click.
void GiveBackKeyboard(QWindow* dialog) {
    const QPointer<QWindow> owner = DialogPlacement::OwnerOf(dialog);
    keyboardWindow = owner;
    if (!owner)
        return;
    // Once the dialog is gone; a box opened from its closing has the keyboard by then.
    QMetaObject::invokeMethod(owner, [owner] {
        if (!owner || !owner->isVisible())
            return;
        const QWindow* modal = QGuiApplication::modalWindow();
        if (modal && modal != owner && modal->isVisible())
            return;
        if (QGuiApplication::focusWindow() != owner)
            owner->requestActivate();
    }, Qt::QueuedConnection);
}

}  // namespace

bool DialogPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    auto* window = static_cast<QWindow*>(watched);
    switch (event->type()) {
    case QEvent::Show:
        // A window's show event comes before the window is mapped, after a widget's own
        // showEvent (where message boxes take their size).
        if (NeedsPlacement(window) && !window->parent())
            Place(window);
        break;
    // The window with the keyboard, followed here: a window being destroyed loses it without
    // an event, before it is hidden. A popup (a menu, a completer's list) only borrows it.
    case QEvent::FocusIn:
        if (!IsPopup(window))
            keyboardWindow = window;
        break;
    case QEvent::FocusOut:
        if (keyboardWindow == window && !IsPopup(QGuiApplication::focusWindow()))
            keyboardWindow = nullptr;
        break;
    // Some window managers (openbox) give every box minimize and maximize buttons whatever its
    // hints ask: a modal box minimized would leave its window held with nothing on screen to
    // answer, and a box of a fixed size maximized would only move. It comes back as it was.
    case QEvent::WindowStateChange:
        if (window->modality() != Qt::NonModal && !window->parent() &&
            (window->windowStates() & Qt::WindowMinimized ||
             (window->windowStates() & Qt::WindowMaximized && window->minimumSize() == window->maximumSize()))) {
            QMetaObject::invokeMethod(window, [box = QPointer<QWindow>(window)] {
                if (box && box->isVisible()) {
                    box->showNormal();
                    box->requestActivate();
                }
            }, Qt::QueuedConnection);
        }
        break;
    case QEvent::Hide:
        if (keyboardWindow == window && (NeedsPlacement(window) || window->modality() != Qt::NonModal) &&
            !window->parent())
            GiveBackKeyboard(window);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Zarvel::Util
