import QtQml 2.12

// The tab's content loader: its signals, and the side effects it gives to mode changes.
Recorder {
    id: loader
    property int documentId: 1
    property var thisModel: null
    signal contentViewOpened()
    signal changeSideBarState(var state)
    signal setPreviewState(int state)
    signal setSideBarState(int state)
    signal updateSearchElementAfterOpenningWindow()

    property var modes: Connections {
        target: tabPageState
        function onEditModeChanged() {
            var mode = tabPageState.editMode
            if (mode === 2) {
                if (loader.thisModel)
                    loader.thisModel.applyChangesToPdf()
                loader.changeSideBarState(0)
                return
            }
            tabPageState.annotationMode = 2
            loader.changeSideBarState(mode === 1 ? 1 : 0)
        }
        function onAnnotationModeChanged() {
            var mode = tabPageState.annotationMode
            if (mode === 2) {
                if (loader.thisModel)
                    loader.thisModel.applyChangesToPdf()
                loader.changeSideBarState(0)
                return
            }
            tabPageState.editMode = 2
            loader.changeSideBarState(mode === 1 ? 3 : 0)
        }
    }
}
