import QtQml 2.12
import "qrc:/standins"

// Names the window that owns dialogs.
Recorder {
    property var owner: null
    signal mergeWindowShown()
    signal mergeWindowClosing()
    signal convertWindowShown()
    signal convertWindowClosing()
    function isDialogOwner(window) { return window !== null && window === owner }
}
