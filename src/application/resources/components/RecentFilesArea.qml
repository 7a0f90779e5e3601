import QtQuick 2.12
import QtQuick.Controls 2.12 as C2
import com.zarvel.qmlmodel 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants
import "js/StartPageHelper.js" as StartPageHelper

// The middle of the start page: the recent or cloud documents as a list or a grid, with
// search, selection, context menus and the commands on documents.
Item {
    id: root

    property int filesModeState: CommonConstants.filesModeStates.Recent
    property int filesViewState: CommonConstants.filesViewStates.List
    property string searchText: ""
    property var sortedRecentFilesModel: null
    property int lastSelectedDocumentIndex: 0
    readonly property bool cloudMode: filesModeState === CommonConstants.filesModeStates.Cloud
    readonly property var currentFilesModel: cloudMode ? cloudModel : recentFilesModel
    readonly property int selectedFilesCount: sortedRecentFilesModel ? sortedRecentFilesModel.selectedFilesCount : 0
    property int shownFilesCount: 0
    // Select-all box: Qt.Unchecked, Qt.PartiallyChecked or Qt.Checked.
    property int selectAllState: Qt.Unchecked

    // The cloud and account services may not exist.
    readonly property var cloudModel: typeof cloudFilesModel !== "undefined" ? cloudFilesModel : null
    readonly property var cloudController: typeof cloudFilesController !== "undefined" ? cloudFilesController : null
    readonly property var account: typeof accountGuiController !== "undefined" ? accountGuiController : null
    readonly property bool listsShown: !cloudMode || account === null || account.isLoggedIn

    SortedFilteredFilesModel {
        id: sortedModel
    }

    Component.onCompleted: {
        sortedModel.setSource(currentFilesModel)
        sortedRecentFilesModel = sortedModel
        updateShownCount()
    }
    onCurrentFilesModelChanged: {
        if (sortedRecentFilesModel) {
            sortedModel.setSource(currentFilesModel)
            updateShownCount()
        }
    }
    onSearchTextChanged: sortedModel.setFilterFixedString(searchText)
    onFilesModeStateChanged: {
        if (filesModeState === CommonConstants.filesModeStates.Cloud)
            guiController.retrieveFilesListFromCloud()
    }
    onSelectedFilesCountChanged: updateSelectAll()
    onShownFilesCountChanged: updateSelectAll()

    Connections {
        target: sortedModel
        function onRowsInserted() { root.updateShownCount() }
        function onRowsRemoved() { root.updateShownCount() }
        function onModelReset() { root.updateShownCount() }
        function onLayoutChanged() { root.updateShownCount() }
        function onDataChanged() { root.updateSelectAll() }
    }

    function updateShownCount() {
        shownFilesCount = sortedModel.rowCount()
        updateSelectAll()
    }
    function rowSelected(row) {
        return sortedModel.data(sortedModel.index(row, 0), FilesModel.Selected) === true
    }
    function selectRow(row, selected) {
        sortedModel.setData(sortedModel.index(row, 0), selected, FilesModel.Selected)
    }
    function selectAllRows(selected) {
        for (var row = 0; row < shownFilesCount; ++row)
            selectRow(row, selected)
    }
    // Walks the rows: under a filter the counts can match without every shown row selected.
    function updateSelectAll() {
        if (selectedFilesCount === 0) {
            selectAllState = Qt.Unchecked
            return
        }
        var all = shownFilesCount > 0
        for (var row = 0; all && row < shownFilesCount; ++row)
            all = rowSelected(row)
        selectAllState = all ? Qt.Checked : Qt.PartiallyChecked
    }
    onSelectAllStateChanged: {
        if (selectAllState === Qt.Checked)
            selectAllRows(true)
        else if (selectAllState === Qt.Unchecked && selectedFilesCount > 0)
            sortedModel.unselectAll()
    }
    function setAllFilesSelectionChecked(checked) {
        var wanted = checked ? Qt.Checked : Qt.Unchecked
        if (selectAllState === wanted)
            selectAllRows(checked)
        else
            selectAllState = wanted
    }
    function multipleSelection(row) {
        var first = Math.max(0, Math.min(row, lastSelectedDocumentIndex))
        var end = Math.min(shownFilesCount - 1, Math.max(row, lastSelectedDocumentIndex))
        var flipped = !rowSelected(row)
        for (var i = first; i <= end; ++i)
            selectRow(i, flipped)
        selectRow(row, true)
    }

    function selected(role) {
        return sortedModel.getSelectedFiles([role]) || []
    }
    function withOwn(list, own) {
        var result = []
        for (var i = 0; i < list.length; ++i)
            result.push(list[i])
        if (own !== undefined && own !== "" && result.indexOf(own) < 0)
            result.push(own)
        return result
    }
    function selectedUrls() {
        return selected(FilesModel.Url).map(function(url) { return String(url) })
    }
    function openDocuments(delegate) {
        if (cloudMode) {
            if (cloudController)
                cloudController.openFiles(withOwn(selected(FilesModel.Id), delegate.fileId))
        } else {
            modelController.openDocuments({ "urls": withOwn(selectedUrls(), String(delegate.fileUrl)),
                                            "method": "BROWSE" })
        }
        sortedModel.unselectAll()
    }
    // A row without a local copy is named by its id, so it never stands for another row.
    function recentKeys() {
        var keys = []
        var rows = sortedModel.getSelectedFiles([FilesModel.Path, FilesModel.Id]) || []
        for (var i = 0; i < rows.length; ++i)
            keys.push(rows[i].Path !== "" ? rows[i].Path : rows[i].Id)
        return keys
    }
    // The selection and the delegate's own document, from the recent list or from the cloud.
    function remove(delegate) {
        if (cloudMode) {
            if (cloudController)
                cloudController.removeFiles(withOwn(selected(FilesModel.Id), delegate.fileId))
        } else {
            guiController.removeRecentFiles(withOwn(recentKeys(),
                                                    delegate.fileSource !== "" ? delegate.fileSource : delegate.fileId))
        }
    }
    function removeFromRecentSelectedFilesRequested() {
        guiController.removeRecentFiles(recentKeys())
    }
    function removeFromCloudSelectedFilesRequested() {
        if (cloudController)
            cloudController.removeFiles(selected(FilesModel.Id))
    }
    function syncFiles() {
        if (cloudController)
            cloudController.syncFiles(selected(FilesModel.Id))
    }
    function showInFolder(delegate) {
        if (!cloudMode)
            fileUtils.openFileInFileManager(delegate.fileUrl)
    }
    function upload(delegate) {
        if (cloudController)
            cloudController.uploadFiles([delegate.fileUrl])
    }
    function download(delegate) {
        if (cloudController)
            cloudController.downloadFiles([delegate.fileId])
    }
    function cancelDownload(delegate) {
        if (cloudController)
            cloudController.cancelDownloads([delegate.fileId])
    }
    function sync(delegate) {
        if (cloudController)
            cloudController.syncFiles([delegate.fileId])
    }
    // Wires a delegate to the area; `row` gives its current row.
    function handleSelection(delegate, row) {
        delegate.singleDocumentSelected.connect(function() {
            sortedModel.unselectAll()
            selectRow(row(), true)
        })
        delegate.multipleDocumentSelected.connect(function() { multipleSelection(row()) })
        delegate.documentSelectionChangeRequested.connect(function(selected) { selectRow(row(), selected) })
        delegate.updateLastSelectedDocument.connect(function() { lastSelectedDocumentIndex = row() })
        delegate.openDocumentsRequested.connect(function() { openDocuments(delegate) })
        delegate.openItselfRequested.connect(function() {
            modelController.openDocuments({ "urls": [String(delegate.fileUrl)], "method": "BROWSE" })
        })
        delegate.showDocumentsInFolderRequested.connect(function() { showInFolder(delegate) })
        delegate.removeFromRecentRequested.connect(function() { remove(delegate) })
        delegate.cloudRemovalRequested.connect(function() { remove(delegate) })
        delegate.upload.connect(function() { upload(delegate) })
        delegate.download.connect(function() { download(delegate) })
        delegate.sync.connect(function() { sync(delegate) })
        delegate.cancel.connect(function() { cancelDownload(delegate) })
    }

    function scrollBy(bar, forward) {
        if (bar.size >= 1)
            return
        forward ? bar.increase() : bar.decrease()
    }
    function scrollUp() { scrollBy(verticalBar, false) }
    function scrollDown() { scrollBy(verticalBar, true) }
    function scrollLeft() { scrollBy(horizontalBar, false) }
    function scrollRight() { scrollBy(horizontalBar, true) }

    // Header: title, view buttons, then the column line.
    Item {
        id: header
        width: parent.width
        height: 88

        Text {
            id: title
            objectName: "recentFilesTitle"
            x: 16
            y: 20
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 13
            font.bold: true
            color: "#2D3033"
            text: root.searchText !== "" ? qsTranslate("StartPage", "Found:") + " " + root.shownFilesCount
                  : root.cloudMode ? qsTranslate("StartPage", "Zarvel Cloud") : qsTranslate("StartPage", "Recent files")
        }
        StyledButton {
            id: listButton
            objectName: "listViewButton"
            anchors.left: title.right
            anchors.leftMargin: 24
            anchors.verticalCenter: title.verticalCenter
            width: 24
            height: 24
            iconWidth: 24
            iconHeight: 24
            visible: root.listsShown
            resSource: root.filesViewState === CommonConstants.filesViewStates.List ? "listActive" : "list"
            onClicked: root.filesViewState = CommonConstants.filesViewStates.List
            ToolTip { text: qsTranslate("StartPage", "List") }
        }
        StyledButton {
            objectName: "gridViewButton"
            anchors.left: listButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: title.verticalCenter
            width: 24
            height: 24
            iconWidth: 24
            iconHeight: 24
            visible: root.listsShown
            resSource: root.filesViewState === CommonConstants.filesViewStates.Grid ? "gridActive" : "grid"
            onClicked: root.filesViewState = CommonConstants.filesViewStates.Grid
            ToolTip { text: qsTranslate("StartPage", "Thumbnails") }
        }

        Loader {
            objectName: "cloudLoginHintLoader"
            anchors.left: title.left
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 52
            active: root.cloudMode && root.account !== null && !root.account.isLoggedIn
            source: "qrc:/startPage/CloudLoginHint.qml"
        }

        Item {
            id: columns
            visible: root.listsShown
            y: 56
            width: parent.width
            height: 24
            readonly property var firstRow: listLoader.item && listLoader.item.firstRow ? listLoader.item.firstRow : null

            Image {
                id: selectAll
                objectName: "selectAllCheckBox"
                x: 26
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                enabled: root.shownFilesCount > 0
                readonly property string checkPart: root.selectAllState === Qt.PartiallyChecked ? "partially_checked_"
                                                    : root.selectAllState === Qt.Checked ? "checked_" : ""
                source: "qrc:/res/StartPageCheckBox_" + (!enabled ? "disabled"
                        : checkPart + (selectAllArea.pressed ? "pressed" : selectAllArea.containsMouse ? "hover" : "normal")) + ".png"
                MouseArea {
                    id: selectAllArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.selectAllState = root.selectAllState === Qt.Unchecked ? Qt.Checked : Qt.Unchecked
                }
            }
            Text {
                id: nameLabel
                x: 26 + 18 + 20 + 40 + 14
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("StartPage", "NAME")
                textFormat: Text.PlainText
                font.family: "Verdana"
                font.pixelSize: 12
                font.bold: true
                color: "#84909A"
            }
            Text {
                id: dateLabel
                objectName: "dateHeader"
                visible: root.filesViewState === CommonConstants.filesViewStates.List
                x: columns.firstRow ? columns.firstRow.dateXPosition - flickable.contentX
                                    : nameLabel.x + nameLabel.width + 20
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("StartPage", "DATE")
                textFormat: Text.PlainText
                font: nameLabel.font
                color: "#84909A"
            }
            Text {
                objectName: "sizeHeader"
                visible: dateLabel.visible && (columns.firstRow === null || columns.firstRow.sizeXPosition > 0)
                x: columns.firstRow ? columns.firstRow.sizeXPosition - flickable.contentX
                                    : dateLabel.x + dateLabel.width + 20
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("StartPage", "SIZE")
                textFormat: Text.PlainText
                font: nameLabel.font
                color: "#84909A"
            }
        }
    }

    Flickable {
        id: flickable
        objectName: "recentFilesView"
        visible: root.listsShown
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        leftMargin: 16
        rightMargin: 16
        clip: true
        interactive: false
        contentWidth: listLoader.item ? listLoader.item.width : 0
        contentHeight: listLoader.item ? listLoader.item.height : 0
        boundsBehavior: Flickable.StopAtBounds

        C2.ScrollBar.vertical: C2.ScrollBar {
            id: verticalBar
            width: 16
            padding: 5
            stepSize: 0.025
            policy: C2.ScrollBar.AsNeeded
            visible: wheelArea.containsMouse && size < 1
            background: Rectangle { color: "#FBFCFF" }
            contentItem: Rectangle { radius: 3; color: verticalBar.hovered ? "#B7B8B9" : "#DBDDE1" }
        }
        C2.ScrollBar.horizontal: C2.ScrollBar {
            id: horizontalBar
            height: 16
            padding: 5
            stepSize: 0.025
            policy: C2.ScrollBar.AsNeeded
            visible: wheelArea.containsMouse && size < 1
            background: Rectangle { color: "#FBFCFF" }
            contentItem: Rectangle { radius: 3; color: horizontalBar.hovered ? "#B7B8B9" : "#DBDDE1" }
        }

        MouseArea {
            id: wheelArea
            width: Math.max(flickable.width, flickable.contentWidth)
            height: Math.max(flickable.height, flickable.contentHeight)
            hoverEnabled: true
            onClicked: focusArea.forceActiveFocus()
            // One step per event and consumed: no kinetic scrolling.
            onWheel: {
                if (wheel.angleDelta.y !== 0)
                    root.scrollBy(verticalBar, wheel.angleDelta.y < 0)
                else if (wheel.angleDelta.x !== 0)
                    root.scrollBy(horizontalBar, wheel.angleDelta.x < 0)
                wheel.accepted = true
            }
        }

        Loader {
            id: listLoader
            sourceComponent: root.filesViewState === CommonConstants.filesViewStates.Grid ? gridComponent : listComponent
        }
    }

    Component {
        id: listComponent
        Column {
            id: list
            objectName: "recentFilesList"
            // The headers' columns follow it. Looked up again whenever rows come or go: a binding
            // on itemAt() would keep a row that was replaced while the count stayed.
            property Item firstRow: null
            function findFirstRow() { firstRow = rows.count > 0 ? rows.itemAt(0) : null }
            width: Math.max(flickable.width - 32, implicitWidth)
            Repeater {
                id: rows
                model: root.sortedRecentFilesModel
                onItemAdded: Qt.callLater(list.findFirstRow)
                onItemRemoved: Qt.callLater(list.findFirstRow)
                RecentFileListDelegate {
                    filesModeState: root.filesModeState
                    filesListWidth: flickable.width - 32
                    filename: model.Name
                    fileId: model.Id
                    fileUrl: model.Url
                    fileSource: model.Path
                    fileSizeStr: model.Size
                    lastModifiedDateStr: model.Date
                    documentState: model.State
                    documentSelected: model.Selected
                    selectedSearchText: root.searchText
                    previewSource: StartPageHelper.previewOf(model.Preview, "Small")
                    isLastElement: index === rows.count - 1
                    Component.onCompleted: root.handleSelection(this, function() { return index })
                }
            }
        }
    }
    Component {
        id: gridComponent
        Flow {
            objectName: "recentFilesGrid"
            width: flickable.width - 32
            spacing: 24
            Repeater {
                model: root.sortedRecentFilesModel
                RecentFileGridDelegate {
                    filesModeState: root.filesModeState
                    filename: model.Name
                    fileId: model.Id
                    fileUrl: model.Url
                    fileSource: model.Path
                    lastModifiedDateStr: model.Date
                    documentState: model.State
                    documentSelected: model.Selected
                    selectedSearchText: root.searchText
                    previewSource: StartPageHelper.previewOf(model.Preview, "Medium")
                    Component.onCompleted: root.handleSelection(this, function() { return index })
                    opensOnlyItself: true
                }
            }
        }
    }
}
