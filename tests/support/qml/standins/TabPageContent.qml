import QtQml 2.12

Recorder {
    property var currentModel: null
    property int documentId: 1
    property bool isPageClipboardEmpty: true
    property int sideBarState: 0
    signal setZoomValue(int zoomValue)
}
