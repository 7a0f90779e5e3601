import QtQml 2.12

Recorder {
    property bool active: true
    property int width: 1200
    property int height: 800
    signal zoomIn()
    signal zoomOut()
    signal sizeChanged()
    signal addSignature()
    signal addImage()
    signal openSearchMode()
    signal printProtected()
    signal copyByHotkey()
    signal pasteByHotkey()
    signal deletePages()
    signal copyPage()
    signal extractPage()
    signal rotatePage180()
    signal rotatePageLeft()
    signal rotatePageRight()
    signal savePageAsImage()
    signal pastePage()
    function toggleFullScreen() { record("toggleFullScreen", arguments) }
    function isActiveWindow() { return active }
    function activateWindow() { record("activateWindow", arguments) }
}
