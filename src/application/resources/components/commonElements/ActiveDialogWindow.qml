import QtQuick 2.12
import QtQuick.Window 2.12

// A box that asks for the keyboard once it is on screen, as no one gives it without a window
// manager; asked any earlier, before the window is mapped, it then took no input at all.
Window {
    property bool activationAsked: false
    // Qt can make the box active without giving its items the keyboard.
    onActiveChanged: {
        if (active && !activeFocusItem)
            contentItem.forceActiveFocus()
    }
    onFrameSwapped: {
        if (!activationAsked) {
            activationAsked = true
            requestActivate()
        }
    }
}
