import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import Statistics 1.0
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/KeyHandler.js" as KeyHandler
import "js/ModelHelper.js" as ModelHelper
import "js/MultiselectHelper.js" as MultiselectHelper

// The content of a document tab: toolbars, thumbnails, pages and side bars, the preview modes
// and the side-bar states, and the keys.
Item {
    id: contentView
    objectName: "contentView"

    property int sideBarState: CommonConstants.sideBarStates.Disabled
    property bool firstWidthChange: true
    // Set from a preview-mode change until its animation ends.
    property bool modeChanging: false
    readonly property int previewMode: tabPageState.previewMode
    readonly property int animationDuration: 300
    // Set while the page grid is shown and until the animation out of it ends. The pages then lie
    // under the grid, at the place they have beside the thumbnails of the mode left or gone to
    // (pagesInset): they keep their size, so a zoom that fits their width is not worked out, nor
    // are their images drawn again, at every step of the grid's animation.
    property bool gridShown: false
    property real pagesInset: CommonConstants.previewAreaWidth
    readonly property bool sideBarShown: sideBarState !== CommonConstants.sideBarStates.Disabled
                                         && previewMode !== TabPageState.PreviewMode.FSP
    property alias toolbar: mainToolbar

    signal updateZoom()
    signal documentZoomIn()
    signal documentZoomOut()
    signal viewModeChanged()
    signal updateSizeMode()

    anchors.fill: parent

    function setPreviewState(state) {
        if (state === tabPageState.previewMode)
            return
        if (state === TabPageState.PreviewMode.None)
            pagesView.setFocus()
        else if (state === TabPageState.PreviewMode.FSP)
            thumbnailList.setFocus()
        else if (tabPageState.previewMode === TabPageState.PreviewMode.None)
            thumbnailList.setFocus()
        else
            pagesView.setFocus()
        modeChanging = true
        tabPageState.previewMode = state
    }
    function setSideBarState(state) {
        if (!tabPageState.isActiveView || state === sideBarState)
            return
        switch (state) {
        case CommonConstants.sideBarStates.TextSideBar:
        case CommonConstants.sideBarStates.HighlightSideBar:
            thisModel.resetSearchResults()
            break
        case CommonConstants.sideBarStates.SearchSideBar:
            thisModel.applyChangesToPdf()
            if (tabPageState.editMode === TabPageState.EditMode.AddText)
                tabPageState.editMode = TabPageState.EditMode.Edit
            if (tabPageState.annotationMode === TabPageState.AnnotationMode.AddHighlight)
                tabPageState.annotationMode = TabPageState.AnnotationMode.Annotation
            break
        default:
            thisModel.resetSearchResults()
            break
        }
        // The text and highlight side bars open at a click on the page: the page keeps its zoom
        // and its place, so the next click lands where the user aims.
        if (state === CommonConstants.sideBarStates.TextSideBar || state === CommonConstants.sideBarStates.HighlightSideBar)
            mainToolbar.zoomItem.leaveFitToWidth()
        pagesView.keepPlaceOverWidthChange(function() {
            sideBarState = state
            tabPageContent.sideBarState = state
        })
    }
    function fileProtectedError(source) {
        var component = Qt.createComponent("ErrorDialog.qml")
        if (component.status !== Component.Ready) {
            console.debug("Error: " + component.errorString())
            return
        }
        var dialog = component.createObject(applicationWindow, { descriptionText: qsTr("File is protected") })
        if (dialog === null) {
            console.debug("Error: can't create object ErrorDialog.qml")
            return
        }
        // The dialog shows itself when made. It belongs to the main window: made inside the
        // tab's page it would belong to the page's hidden render window and never show.
        statisticsController.trackOperationWithProtectedFileNotification(source)
    }
    function rotateSelection(clockwise) {
        if (clockwise)
            ModelHelper.rotatePagesRight(documentId, CommonConstants.pageActionFrom.MainMenu)
        else
            ModelHelper.rotatePagesLeft(documentId, CommonConstants.pageActionFrom.MainMenu)
    }
    function toggleFsp() {
        setPreviewState(previewMode === TabPageState.PreviewMode.FSP ? tabPageState.previousPreviewMode
                                                                     : TabPageState.PreviewMode.FSP)
    }
    function isCtrlE(event) {
        return event.key === Qt.Key_E && (event.modifiers & Qt.ControlModifier) !== 0
    }

    Connections {
        target: tabPageState
        function onPreviewModeChanged() {
            contentView.modeChanging = true
            contentView.placePagesFor(tabPageState.previewMode)
        }
    }
    function placePagesFor(mode) {
        if (mode === TabPageState.PreviewMode.FSP)
            gridShown = true
        else
            pagesInset = mode === TabPageState.PreviewMode.None ? 0 : CommonConstants.previewAreaWidth
    }
    Component.onCompleted: placePagesFor(tabPageState.previewMode)

    onWidthChanged: {
        if (firstWidthChange) {
            firstWidthChange = false
            updateSizeMode()
        }
    }

    Toolbar {
        id: mainToolbar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        currentPage: pagesView.currentIndex + 1
        pagesCount: pagesView.pagesCount
        onChangeFSPState: contentView.toggleFsp()
        onGotoNextPage: {
            pagesView.gotoPage(pagesView.currentIndex + 1)
            pagesView.setFocus()
        }
        onGotoPreviousPage: {
            pagesView.gotoPage(pagesView.currentIndex - 1)
            pagesView.setFocus()
        }
        onGotoRequestedPage: {
            pagesView.gotoPage(index - 1)
            pagesView.setFocus()
        }
        onEnterFullscreenMode: applicationWindow.toggleFullScreen()
        onRotateLeft: contentView.rotateSelection(false)
        onRotateRight: contentView.rotateSelection(true)
    }
    // The edit and annotation tool bars and the page grid's side bar are made when first shown
    // (ShownOnce): a document opens in none of those modes, and its first page comes sooner. The
    // tool bars are loaded by address, so their files are not even read before then.
    ShownOnce {
        id: subToolbar
        anchors.top: mainToolbar.bottom
        anchors.left: thumbnailList.right
        anchors.right: contentView.sideBarShown ? sideBar.left : parent.right
        shown: tabPageState.editMode !== TabPageState.EditMode.None && contentView.previewMode !== TabPageState.PreviewMode.FSP
        source: "SubToolbar.qml"
        // The menu's commands work in any mode.
        function openAddSignature() { made().openAddSignature() }
        function openAddImageDialog(source) { made().openAddImageDialog(source) }
    }
    ShownOnce {
        id: annotationSubToolbar
        anchors.top: mainToolbar.bottom
        anchors.left: thumbnailList.right
        anchors.right: contentView.sideBarShown ? sideBar.left : parent.right
        shown: tabPageState.annotationMode !== TabPageState.AnnotationMode.None
               && contentView.previewMode !== TabPageState.PreviewMode.FSP
        source: "AnnotationSubToolbar.qml"
    }
    PreviewSideBar {
        id: previewSideBar
        anchors.top: mainToolbar.bottom
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        onChangePreviewState: contentView.setPreviewState(contentView.previewMode === TabPageState.PreviewMode.Original
                                                          ? TabPageState.PreviewMode.None : TabPageState.PreviewMode.Original)
        onChangeFSPState: contentView.toggleFsp()
    }
    PreviewArea {
        id: thumbnailList
        anchors.top: mainToolbar.bottom
        anchors.left: previewSideBar.right
        anchors.bottom: parent.bottom
        // Read from the mode itself, not from what follows it (the side bar's visibility, the
        // view's own copy of the mode): a binding that met one of those changed and the other not
        // yet gave the grid a width of neither mode, and it laid its cells out for that too.
        layoutWidth: tabPageState.previewMode === TabPageState.PreviewMode.FSP
                     ? contentView.width - previewSideBar.width - (fspSideBar.available ? fspSideBar.width : 0)
                     : tabPageState.previewMode === TabPageState.PreviewMode.None ? 0 : CommonConstants.previewAreaWidth
        width: layoutWidth
        view.width: contentView.previewMode === TabPageState.PreviewMode.None ? 0 : thumbnailList.width
        // Beside the pages, the thumbnails come after the first page: in the page grid they are
        // what the tab shows.
        list.holdCells: !pagesView.pageShown && tabPageState.previewMode === TabPageState.PreviewMode.Original
        view.opacity: contentView.previewMode === TabPageState.PreviewMode.None ? 0 : 1
        Behavior on width {
            enabled: contentView.modeChanging
            NumberAnimation {
                duration: contentView.animationDuration
                onRunningChanged: {
                    if (running)
                        return
                    contentView.modeChanging = false
                    contentView.gridShown = contentView.previewMode === TabPageState.PreviewMode.FSP
                    contentView.viewModeChanged()
                }
            }
        }
        onItemDoubleClicked: contentView.setPreviewState(TabPageState.PreviewMode.Original)
        onDeselectObjects: {
            pagesView.deselectObjects()
            thisModel.applyChangesToPdf()
        }
        onCurrentIndexChanged: {
            var index = Math.min(currentIndex, count - 1)
            if (index >= 0 && index !== pagesView.currentIndex)
                pagesView.gotoPage(index)
        }
        Keys.onPressed: {
            var columns = Math.max(1, thumbnailList.getCountOfColumns())
            var step = 0
            if (event.key === Qt.Key_Right)
                step = 1
            else if (event.key === Qt.Key_Left)
                step = -1
            else if (event.key === Qt.Key_Down)
                step = columns
            else if (event.key === Qt.Key_Up)
                step = -columns
            if (step !== 0) {
                thumbnailList.currentIndex = Math.max(0, Math.min(thumbnailList.count - 1, thumbnailList.currentIndex + step))
                thumbnailList.setFocus()
                event.accepted = true
            } else if (event.matches(StandardKey.SelectAll)) {
                thumbnailList.selectAllPages()
                event.accepted = true
            } else if (contentView.isCtrlE(event) && thisModel.isEditContentProtected()) {
                contentView.fileProtectedError(OperationWithProtectedFile.Edit)
                event.accepted = true
            }
        }
    }
    PagesView {
        id: pagesView
        imagesHeld: !mainToolbar.zoomItem.zoomSettled
        // One margin, not a change of anchor: the pages' width does not pass through another.
        anchors.left: previewSideBar.right
        anchors.leftMargin: contentView.gridShown ? contentView.pagesInset : thumbnailList.width
        z: contentView.gridShown ? -1 : 0
        anchors.top: tabPageState.editMode !== TabPageState.EditMode.None ? subToolbar.bottom
                     : tabPageState.annotationMode !== TabPageState.AnnotationMode.None ? annotationSubToolbar.bottom
                     : mainToolbar.bottom
        anchors.right: contentView.sideBarShown ? sideBar.left : parent.right
        anchors.bottom: parent.bottom
        focus: true
        opacity: contentView.previewMode === TabPageState.PreviewMode.FSP ? 0 : 1
        enabled: contentView.previewMode !== TabPageState.PreviewMode.FSP
        Behavior on opacity { NumberAnimation { duration: contentView.animationDuration } }

        Keys.onPressed: {
            if (KeyHandler.handleKeyEvent(event, pagesView))
                return
            if (event.matches(StandardKey.SelectAll)) {
                pagesView.selectAllTextInPage()
            } else if (event.matches(StandardKey.Delete)) {
                if (tabPageState.editMode !== TabPageState.EditMode.None
                        || tabPageState.annotationMode !== TabPageState.AnnotationMode.None)
                    pagesView.deleteSelectedObjectByHotkey()
            } else if (event.matches(StandardKey.Copy)) {
                pagesView.copySelectedContentByHotkey()
            } else if (event.matches(StandardKey.Cut)) {
                pagesView.cutSelectedContentByHotkey()
            } else if (event.matches(StandardKey.Paste)) {
                pagesView.pasteObjectFromClipboard(true)
            } else if (contentView.isCtrlE(event) && thisModel.isEditContentProtected()) {
                contentView.fileProtectedError(OperationWithProtectedFile.Edit)
            } else {
                return
            }
            event.accepted = true
        }
    }
    // Made the first time another program changes the document's file.
    ShownOnce {
        id: fileChangedNotice
        anchors.top: pagesView.top
        anchors.left: contentView.previewMode === TabPageState.PreviewMode.FSP ? thumbnailList.left : pagesView.left
        anchors.right: pagesView.right
        shown: thisModel.documentFile.changedOnDisk
        sourceComponent: Component {
            FileChangedNotice {
                file: thisModel.documentFile
                hasChanges: thisModel.hasChanges
                onReloadRequested: modelController.reloadDocument(documentId)
                onSaveAsRequested: tabsController.saveAsCurrentTab(Invoker.Toolbar)
            }
        }
    }
    SideBar {
        id: sideBar
        anchors.top: mainToolbar.bottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: contentView.sideBarShown
    }
    FspSideBar {
        id: fspSideBar
        anchors.top: mainToolbar.bottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        isClipboardEmpty: tabPageContent.isPageClipboardEmpty
    }

    Connections {
        target: applicationWindow
        function onSizeChanged() {
            if (!tabPageState.isActiveView)
                return
            pagesView.destroyObjectFrame()
            contentView.updateZoom()
        }
        function onZoomIn() {
            if (!tabPageState.isActiveView)
                return
            pagesView.destroyObjectFrame()
            contentView.documentZoomIn()
        }
        function onZoomOut() {
            if (!tabPageState.isActiveView)
                return
            pagesView.destroyObjectFrame()
            contentView.documentZoomOut()
        }
        function onAddSignature() { if (tabPageState.isActiveView) subToolbar.openAddSignature() }
        function onAddImage() { if (tabPageState.isActiveView) subToolbar.openAddImageDialog("MENU") }
        function onOpenSearchMode() { if (tabPageState.isActiveView) mainToolbar.openSearchSideBar() }
        function onPrintProtected() {
            if (tabPageState.isActiveView)
                mainToolbar.fileProtectedError(OperationWithProtectedFile.Print)
        }
        function onCopyByHotkey() { if (tabPageState.isActiveView) pagesView.copySelectedContentByHotkey() }
        function onPasteByHotkey() { if (tabPageState.isActiveView) pagesView.pasteObjectFromClipboard(true) }
    }
    Connections {
        target: pagesView
        function onDeselectPreviews() { MultiselectHelper.deselectAll() }
    }
    Connections {
        target: rootLayout
        function onContentViewOpened() {
            tabPageContent.sideBarState = contentView.sideBarState
            thumbnailList.updatePageState()
            pagesView.setFocus()
        }
        function onChangeSideBarState(state) {
            if (state === CommonConstants.sideBarStates.Disabled
                    && contentView.sideBarState === CommonConstants.sideBarStates.SearchSideBar)
                return
            contentView.setSideBarState(state)
        }
        function onSetPreviewState(state) { contentView.setPreviewState(state) }
        function onSetSideBarState(state) { contentView.setSideBarState(state) }
    }
    Connections {
        target: modelController
        function onFitToWidth(fitDocumentId) {
            if (fitDocumentId === documentId)
                tabPageState.zoomMode = TabPageState.ZoomMode.FitToWidth
        }
        function onImageDialogRequestedForSigning() {
            if (applicationWindow.isActiveWindow() && tabPageState.isActiveView)
                subToolbar.openAddImageDialog("SIGN_FILE")
        }
        function onSwitchToFSP(fspDocumentId) {
            if (fspDocumentId === documentId && tabPageState.isActiveView)
                contentView.setPreviewState(TabPageState.PreviewMode.FSP)
        }
    }
    Connections {
        target: thisModel
        function onShowDestination(page, x, y) {
            if (tabPageState.isActiveView)
                pagesView.showDestination(page, x, y, 0)
        }
        function onShowCenteredDestination(page, x, y) {
            if (tabPageState.isActiveView)
                pagesView.showDestination(page, x - pagesView.width / 2, y - pagesView.height / 2, 0)
        }
    }
}
