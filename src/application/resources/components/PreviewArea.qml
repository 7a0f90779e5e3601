import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import Statistics 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants
import "js/ModelHelper.js" as ModelHelper
import "js/MultiselectHelper.js" as MultiselectHelper
import "js/SaveHelper.js" as SaveHelper

// The thumbnails of a document tab, with their page selection, menus and page operations.
FocusScope {
    id: thumbnailList
    objectName: "thumbnailList"

    // The grid's current cell. Not an alias: while the grid lays its cells out anew, its own index
    // passes through 0 and back, which the pages must not follow.
    property int currentIndex: 0
    readonly property alias count: previewList.count
    property var selectedItems: []
    property alias view: content
    property int shiftSelectionBaseIndex: -1
    property alias list: previewList
    readonly property bool fsp: tabPageState.previewMode === TabPageState.PreviewMode.FSP
    // The width the thumbnails are laid out for: the width the area is going to, while its own
    // width moves there in an animation. The grid takes its new columns once, not at every step.
    property real layoutWidth: width
    readonly property string actionMode: fsp ? CommonConstants.pageActionFrom.ContextFSP
                                             : CommonConstants.pageActionFrom.ContextPreview
    // Deleting the selected pages, from the page menu or by the Delete key anywhere in the window.
    readonly property bool deleteVisible: customizationManager.getAvailable("deletePageContextMenu", CommonConstants.controlAvailableTypes.visible)
                                          && !tabPageState.areAllPagesSelected
    readonly property bool deleteEnabled: deleteVisible && customizationManager.getAvailable("deletePageContextMenu", CommonConstants.controlAvailableTypes.enabled)
                                          && !!thisModel && !thisModel.isExtractingPagesProtected() && !thisModel.isEditPagesProtected()
                                          && selectedItems.length > 0 && tabPageState.isActiveView
    // The menus are made by address when first opened: a tab's first screen then reads neither
    // Controls 1's menus nor their style.
    property QtObject pageMenu: null
    property QtObject emptySpaceMenu: null

    signal itemClicked(int index, var mouse)
    signal itemDoubleClicked(int index)
    signal deselectObjects()

    width: CommonConstants.previewAreaWidth

    function setFocus() {
        thumbnailList.forceActiveFocus()
    }
    function makeMenu(file) {
        var component = Qt.createComponent(file)
        var menu = component.createObject(thumbnailList)
        if (!menu)
            console.warn(file + ": " + component.errorString())
        return menu
    }
    function madePageMenu() {
        if (!pageMenu)
            pageMenu = makeMenu("PageContextMenu.qml")
        return pageMenu
    }
    function popupPageMenu() {
        if (madePageMenu())
            pageMenu.popup()
    }
    function madeEmptySpaceMenu() {
        if (!emptySpaceMenu)
            emptySpaceMenu = makeMenu("PreviewAreaContextMenu.qml")
        return emptySpaceMenu
    }
    function deleteSelectedPages() {
        if (deleteEnabled)
            ModelHelper.deletePages(documentId, actionMode)
    }
    function getCountOfColumns() {
        return Math.floor(previewList.width / previewList.cellWidth)
    }
    function selectAllPages() {
        MultiselectHelper.selectAll()
    }
    // What the user selected; the menus take the current page as chosen without a selection,
    // and Ctrl+C copies pages only while some are selected (it copies text otherwise).
    function updatePageState() {
        tabPageState.isAnyPageSelected = MultiselectHelper.isAnyPageSelected()
        // Before its pages have come a document has none of them selected, not all.
        tabPageState.areAllPagesSelected = count > 0 && MultiselectHelper.areAllPagesSelected()
    }
    // Page operations of the main window: refused while the document's pages are protected.
    function pagesEditable() {
        if (thisModel.isEditPagesProtected()) {
            contentView.fileProtectedError(OperationWithProtectedFile.ManagePage)
            return false
        }
        return true
    }
    function pagesExtractable() {
        if (thisModel.isExtractingPagesProtected()) {
            contentView.fileProtectedError(OperationWithProtectedFile.ManagePage)
            return false
        }
        return true
    }

    onSelectedItemsChanged: updatePageState()
    onCountChanged: updatePageState()
    onCurrentIndexChanged: {
        previewList.currentIndex = currentIndex
        updatePageState()
    }
    onItemClicked: {
        MultiselectHelper.onNewIndex(index, currentIndex, mouse)
        setFocus()
    }

    Rectangle {
        id: content
        objectName: "previewContent"
        anchors.fill: parent
        color: thumbnailList.fsp ? "#e8eaed" : "#fbfcff"
        clip: true

        // Empty space: the paste menu (right) or dropping the selection (left).
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: {
                if (mouse.button === Qt.RightButton) {
                    if (thumbnailList.madeEmptySpaceMenu())
                        thumbnailList.emptySpaceMenu.popup()
                    return
                }
                MultiselectHelper.deselectAll()
                thumbnailList.deselectObjects()
                thumbnailList.setFocus()
            }
        }
        ThinScrollView {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            width: thumbnailList.layoutWidth
            horizontalBarAllowed: false
            PreviewList {
                id: previewList
                onCurrentIndexChanged: if (!relaying) thumbnailList.currentIndex = currentIndex
            }
        }
        OneSideBorder {
            side: "right"
            color: "#d9d9d9"
        }
    }

    Shortcut {
        objectName: "deletePagesShortcut"
        sequences: shortcutProvider.getShortcutTexts("delete")
        enabled: thumbnailList.deleteEnabled
        onActivated: thumbnailList.deleteSelectedPages()
    }

    Connections {
        target: applicationWindow
        function onDeletePages() {
            if (tabPageState.isActiveView && thumbnailList.pagesEditable())
                ModelHelper.deletePages(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onCopyPage() {
            if (tabPageState.isActiveView && thumbnailList.pagesExtractable())
                ModelHelper.copyPages(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onExtractPage() {
            if (tabPageState.isActiveView && thumbnailList.pagesExtractable())
                SaveHelper.onExtractPages(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onRotatePage180() {
            if (tabPageState.isActiveView && thumbnailList.pagesEditable())
                ModelHelper.rotatePages180(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onRotatePageLeft() {
            if (tabPageState.isActiveView && thumbnailList.pagesEditable())
                ModelHelper.rotatePagesLeft(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onRotatePageRight() {
            if (tabPageState.isActiveView && thumbnailList.pagesEditable())
                ModelHelper.rotatePagesRight(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onSavePageAsImage() {
            if (tabPageState.isActiveView && thumbnailList.pagesExtractable())
                ModelHelper.savePagesToImages(documentId, CommonConstants.pageActionFrom.MainMenu)
        }
        function onPastePage() {
            if (tabPageState.isActiveView && thumbnailList.pagesEditable())
                ModelHelper.pastePages(documentId, ModelHelper.lastChosenPage(), CommonConstants.pageActionFrom.MainMenu)
        }
    }
    Connections {
        target: modelController
        function onSelectChanged(changedDocumentId, fromIndex, pagesCount) {
            if (changedDocumentId === documentId)
                MultiselectHelper.updateSelection(fromIndex, pagesCount)
        }
    }
}
