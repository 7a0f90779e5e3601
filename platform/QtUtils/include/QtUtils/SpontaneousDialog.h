#pragma once

class QMainWindow;

namespace Zarvel::Util {

// Finds the window that dialogs opened on their own (not from a menu) get as parent.
class SpontaneousDialog {
public:
    // The window set last with SetMainWindow while it lives; otherwise the active window when
    // it is a main window, else the first visible top-level main window, else null.
    static QMainWindow* GetMainWindow();
    // Makes the window the current main window (null forgets it).
    static void SetMainWindow(QMainWindow* window);
};

}  // namespace Zarvel::Util
