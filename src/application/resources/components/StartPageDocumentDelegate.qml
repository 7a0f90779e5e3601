import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// What the list row and the grid card of a start-page document share: their interface, the
// selection clicks, the context menu and the progress of a transfer.
Rectangle {
    id: root

    property int filesModeState: CommonConstants.filesModeStates.Recent
    property string filename: ""
    property string fileId: ""
    property url fileUrl
    property string fileSource: ""
    property string previewSource: ""
    property string lastModifiedDateStr: ""
    property string selectedSearchText: ""
    property int documentState: CommonConstants.documentStates.Synced
    property real syncingProgressValue: 0
    property bool documentSelected: false
    // A double click opens this document alone instead of the selection with it.
    property bool opensOnlyItself: false
    readonly property bool isDisabled: documentState === CommonConstants.documentStates.Syncing || !enabled
    readonly property bool hovered: mouseArea.containsMouse
    readonly property bool pressed: mouseArea.pressed

    signal singleDocumentSelected()
    signal multipleDocumentSelected()
    signal updateLastSelectedDocument()
    signal openDocumentsRequested()
    signal openItselfRequested()
    signal showDocumentsInFolderRequested()
    signal removeFromRecentRequested()
    signal cloudRemovalRequested()
    signal documentSelectionChangeRequested(bool selected)
    signal upload()
    signal download()
    signal sync()
    // Stops the running download of the document.
    signal cancel()

    function setDocumentSelected(selected) {
        if (selected !== documentSelected)
            documentSelectionChangeRequested(selected)
    }

    function showContextMenu() {
        if (isDisabled)
            return
        if (contextMenuLoader.status === Loader.Ready)
            contextMenuLoader.item.popup()
        else
            contextMenuLoader.active = true
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onReleased: {
            if (root.isDisabled)
                return
            if (mouse.button === Qt.RightButton) {
                root.showContextMenu()
                return
            }
            if (mouse.modifiers & Qt.ControlModifier)
                root.setDocumentSelected(!root.documentSelected)
            else if (mouse.modifiers & Qt.ShiftModifier)
                root.multipleDocumentSelected()
            else
                root.singleDocumentSelected()
            root.updateLastSelectedDocument()
        }
        onDoubleClicked: {
            if (root.isDisabled || mouse.button !== Qt.LeftButton)
                return
            if (root.opensOnlyItself)
                root.openItselfRequested()
            else
                root.openDocumentsRequested()
        }
    }

    // Loaded anew for every showing, so it always reflects the row's state.
    Loader {
        id: contextMenuLoader
        objectName: "contextMenuLoader"
        active: false
        source: "StartPageContextMenu.qml"
        onStatusChanged: {
            if (status === Loader.Error)
                guiLogsController.logError("Error while contextMenuLoader loading " + source)
        }
        onLoaded: {
            item.filesModeState = root.filesModeState
            item.documentState = root.documentState
            item.openFile.connect(root.openDocumentsRequested)
            item.showFileInFolder.connect(root.showDocumentsInFolderRequested)
            item.cloudSync.connect(root.upload)
            item.download.connect(root.download)
            item.removeRecentFile.connect(root.removeFromRecentRequested)
            item.removeFileFromCloud.connect(root.cloudRemovalRequested)
            item.aboutToHide.connect(function() { Qt.callLater(function() { contextMenuLoader.active = false }) })
            item.popup()
        }
    }

    Connections {
        target: typeof cloudFilesController !== "undefined" ? cloudFilesController : null
        function onUploadProgressValueUpdated(filePath, value) {
            if (filePath === root.fileSource)
                root.syncingProgressValue = value
        }
        function onDownloadProgressValueUpdated(id, value) {
            if (id === root.fileId)
                root.syncingProgressValue = value
        }
    }
}
