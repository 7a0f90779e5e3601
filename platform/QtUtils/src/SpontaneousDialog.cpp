/*
 * Finds a main window for dialogs that have no parent of their own: the one set explicitly, else
 * the active one, else the first visible one, else null.
 */
#include <QtUtils/SpontaneousDialog.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace Zarvel::Util {

namespace {

QPointer<QMainWindow>& CurrentMainWindow() {
    // A QPointer turns null when its window is destroyed, so GetMainWindow then falls back to
    // searching.
    static QPointer<QMainWindow> window;
    return window;
}

}  // namespace

QMainWindow* SpontaneousDialog::GetMainWindow() {
    if (QMainWindow* current = CurrentMainWindow()) {
        return current;
    }
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow())) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(widget);
        if (window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

void SpontaneousDialog::SetMainWindow(QMainWindow* window) { CurrentMainWindow() = window; }

}  // namespace Zarvel::Util
