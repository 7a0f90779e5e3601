import QtQml 2.12

// Records what the text item shows; tests emit the requests themselves.
QtObject {
    property bool selectionTextAvailable: false
    property bool canPaste: false
    property int popupCount: 0
    signal copyRequested()
    signal cutRequested()
    signal pasteRequested()
    function popup() { popupCount += 1 }
}
