#include <QtUtils/SpontaneousDialog.h>

#include <QApplication>
#include <QMainWindow>

namespace Zarvel::Util {

QMainWindow* SpontaneousDialog::GetMainWindow() {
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

}  // namespace Zarvel::Util
