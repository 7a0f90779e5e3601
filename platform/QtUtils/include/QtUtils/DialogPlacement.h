#pragma once

#include <QObject>

#include <functional>

class QWindow;

namespace Zarvel::Util {

// Keeps the program's dialogs over their windows. Every dialog window shown (widget dialogs,
// message boxes and QML windows alike) gets a visible window as transient parent: its own
// when it has one on screen, else the window with the focus, else the main window. A dialog that Qt would not centre over
// that window (no parent widget, or a QML window whose parent is a tab's off-screen scene)
// opens centred over it, inside its screen. A widget dialog is never smaller than its
// layout's size hint. A modal window that had the keyboard gives it back to the window it
// belongs to when it closes (no one else does without a window manager). Without a window
// manager a box is framed and the window it holds back is dimmed while it is up. A modal box
// is never left minimized, nor, when its size is fixed, maximized.
class DialogPlacement : public QObject {
    Q_OBJECT
public:
    // Installs one placement filter on the application; further calls do nothing.
    static void Install();

    // The on-screen window a dialog belongs to: its transient parent, or the window that
    // shows the QML scene it was created in, else the window with the focus (or the one it is
    // going back to from a dialog just closed), else the main window; null when none is shown.
    static QWindow* OwnerOf(QWindow* dialog);

    // Runs the call once no modal box is on screen: at once when none is, else after the last one
    // shown closes (and any that opened meanwhile), as long as the context lives. Two questions
    // that come together (the default-application question and a sign-in link) are asked one
    // after the other, not one over the other.
    static void AfterModalBoxes(QObject* context, std::function<void()> call);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace Zarvel::Util
