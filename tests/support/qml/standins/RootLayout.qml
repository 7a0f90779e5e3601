import QtQml 2.12

Recorder {
    property int documentId: 1
    property var thisModel: null
    signal contentViewOpened()
    signal changeSideBarState(var state)
    signal setPreviewState(int state)
    signal setSideBarState(int state)
    signal updateSearchElementAfterOpenningWindow()
}
