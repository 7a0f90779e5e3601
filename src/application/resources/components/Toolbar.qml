import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import Statistics 1.0
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants

// The main toolbar of a document tab. Plain Qt Quick items laid out as a Controls 1 tool bar
// with its padding: that module's plug-in is then not read before a document's first page.
FocusScope {
    id: toolbar
    objectName: "mainToolbar"

    property alias currentPage: pageNavigator.currentPage
    property alias pagesCount: pageNavigator.pagesCount
    property alias zoomItem: zoomItem
    readonly property bool activeSearch: typeof contentView !== "undefined"
                                         && contentView.sideBarState === CommonConstants.sideBarStates.SearchSideBar
    readonly property bool isFitToButtonsHidden: !fitToWidthButton.visible && !fitToHeightButton.visible
    readonly property bool editTextBlocksAvailable: customizationManager.getAvailable("editTextBlocks", CommonConstants.controlAvailableTypes.enabled)
    readonly property bool isEditContentProtected: thisModel.isEditContentProtected()
    readonly property bool isUndoRedoOperationProhibited: isEditContentProtected || thisModel.isEditPagesProtected()
    readonly property bool inFsp: tabPageState.previewMode === TabPageState.PreviewMode.FSP
    readonly property bool editModeOn: tabPageState.editMode !== TabPageState.EditMode.None
    readonly property bool annotationModeOn: tabPageState.annotationMode !== TabPageState.AnnotationMode.None

    signal changeFSPState()
    signal gotoNextPage()
    signal gotoPreviousPage()
    signal gotoRequestedPage(int index)
    signal enterFullscreenMode()
    signal rotateLeft()
    signal rotateRight()

    height: 44
    Accessible.role: Accessible.ToolBar
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#fbfcff"
        OneSideBorder { side: "bottom"; color: "#d9d9d9" }
    }

    function available(name, type) {
        return customizationManager.getAvailable(name, type)
    }
    function visibleByCustomization(name) {
        return available(name, CommonConstants.controlAvailableTypes.visible)
    }
    function shortcut(key) {
        return " (%1)".arg(guiController.getShortcutText(key))
    }
    function focusPages() {
        if (typeof pagesView !== "undefined")
            pagesView.setFocus()
    }
    function openSearchSideBar(source) {
        statisticsController.trackShowSearch(SearchFile.ToolBar)
        contentView.setSideBarState(CommonConstants.sideBarStates.SearchSideBar)
    }
    function changeEditState(enable) {
        pagesView.deselectPageObjects()
        focusPages()
        tabPageState.editMode = enable ? TabPageState.EditMode.Edit : TabPageState.EditMode.None
    }
    function changeAnnotationState(enable) {
        pagesView.deselectPageObjects()
        focusPages()
        tabPageState.annotationMode = enable ? TabPageState.AnnotationMode.Annotation : TabPageState.AnnotationMode.None
    }
    function fileProtectedError(source) {
        var component = Qt.createComponent("ErrorDialog.qml")
        if (component.status !== Component.Ready) {
            console.debug("Error: " + component.errorString())
            return
        }
        var dialog = component.createObject(applicationWindow, { descriptionText: qsTranslate("Toolbar", "File is protected") })
        if (dialog === null) {
            console.debug("Error: can't create object ErrorDialog.qml")
            return
        }
        // The dialog shows itself when made. It belongs to the main window: made inside the
        // tab's page it would belong to the page's hidden render window and never show.
        statisticsController.trackOperationWithProtectedFileNotification(source)
    }
    function save(asNew) {
        if (isEditContentProtected) {
            fileProtectedError(OperationWithProtectedFile.Save)
            return
        }
        statisticsController.trackSaveClicked(SaveFile.ToolBar)
        focusPages()
        if (asNew)
            tabsController.saveAsCurrentTab(Invoker.Toolbar)
        else
            tabsController.saveCurrentTab(Invoker.Toolbar)
    }
    function undoOrRedo(redo) {
        if (isUndoRedoOperationProhibited) {
            fileProtectedError(OperationWithProtectedFile.UndoRedo)
            return
        }
        if (!(redo ? thisModel.isRedoAllowed : thisModel.isUndoAllowed))
            return
        focusPages()
        if (redo)
            thisModel.redo()
        else
            thisModel.undo()
    }

    AlignableRowLayout {
        id: layout
        objectName: "mainToolbarLayout"
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.topMargin: 5
        anchors.bottomMargin: 3
        focus: true

        ToolbarButton {
            id: saveButton
            objectName: "saveButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName)
            resSource: "save"
            enabled: toolbar.isEditContentProtected || thisModel.hasChanges
            fakeDisabled: toolbar.isEditContentProtected
            onClicked: toolbar.save(false)
            ToolTip {
                text: toolbar.isEditContentProtected ? qsTr("File is protected from edit")
                                                     : qsTr("Save (%1)").arg(guiController.getShortcutText(StandardKey.Save))
            }
        }
        ToolbarButton {
            id: saveAsButton
            objectName: "saveAsButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName)
            resSource: "save"
            enabled: toolbar.isEditContentProtected || thisModel.hasChanges
            fakeDisabled: toolbar.isEditContentProtected
            onClicked: toolbar.save(true)
            ToolTip {
                text: toolbar.isEditContentProtected ? qsTr("File is protected from edit")
                                                     : qsTr("Save as (%1)").arg(guiController.getShortcutText("Ctrl+Shift+S"))
            }
        }
        ToolbarButton {
            id: printButton
            objectName: "printButtonToolbar"
            readonly property bool protectedFile: thisModel.isPrintProtected()
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            resSource: "print"
            fakeDisabled: protectedFile
            onClicked: {
                if (protectedFile) {
                    toolbar.fileProtectedError(OperationWithProtectedFile.Print)
                    return
                }
                toolbar.focusPages()
                modelController.printDocument(documentId, PrintParams.Toolbar)
            }
            ToolTip {
                text: printButton.protectedFile ? qsTr("File is protected from print")
                                                : qsTr("Print (%1)").arg(guiController.getShortcutText(StandardKey.Print))
            }
        }
        ToolbarSeparator {
            objectName: "partition"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 12
            AlignableRowLayout.rightMargin: 8
            AlignableRowLayout.hidePriority: 0
        }
        ToolbarButton {
            id: undoButton
            objectName: "undoButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 4
            AlignableRowLayout.hidePriority: 0
            resSource: "undo"
            fakeDisabled: toolbar.isUndoRedoOperationProhibited || !thisModel.isUndoAllowed
            onClicked: toolbar.undoOrRedo(false)
            ToolTip {
                text: toolbar.isUndoRedoOperationProhibited ? qsTr("File is protected from edit")
                                                            : qsTr("Undo (%1)").arg(guiController.getShortcutText(StandardKey.Undo))
            }
        }
        ToolbarButton {
            id: redoButton
            objectName: "redoButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 5
            AlignableRowLayout.hidePriority: 0
            resSource: "redo"
            fakeDisabled: toolbar.isUndoRedoOperationProhibited || !thisModel.isRedoAllowed
            onClicked: toolbar.undoOrRedo(true)
            ToolTip {
                text: toolbar.isUndoRedoOperationProhibited ? qsTr("File is protected from edit")
                                                            : qsTr("Redo (%1)").arg(guiController.getShortcutText(StandardKey.Redo))
            }
        }
        ToolbarSeparator {
            objectName: "undoRedoSeparatorToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 12
            AlignableRowLayout.hidePriority: 0
        }
        ToolbarButton {
            id: turnLeftButton
            objectName: "turnLeftButtonToolbar"
            // Turning pages needs both the content and the pages editable.
            readonly property bool turnAllowed: !toolbar.isUndoRedoOperationProhibited
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 4
            AlignableRowLayout.hidePriority: 4
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName)
            resSource: visible ? "turnLeft" : ""
            fakeDisabled: !turnAllowed
            onClicked: {
                if (!turnAllowed) {
                    toolbar.fileProtectedError(OperationWithProtectedFile.ManagePage)
                    return
                }
                toolbar.focusPages()
                toolbar.rotateLeft()
            }
            ToolTip { text: turnLeftButton.turnAllowed ? qsTr("TurnLeft") : qsTr("File is protected from edit") }
        }
        ToolbarButton {
            id: turnRightButton
            objectName: "turnRightButtonToolbar"
            readonly property bool turnAllowed: !toolbar.isUndoRedoOperationProhibited
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 4
            AlignableRowLayout.hidePriority: 4
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName)
            resSource: visible ? "turnRight" : ""
            fakeDisabled: !turnAllowed
            onClicked: {
                if (!turnAllowed) {
                    toolbar.fileProtectedError(OperationWithProtectedFile.ManagePage)
                    return
                }
                toolbar.focusPages()
                toolbar.rotateRight()
            }
            ToolTip { text: turnRightButton.turnAllowed ? qsTr("TurnRight") : qsTr("File is protected from edit") }
        }
        StyledButton {
            id: backButton
            objectName: "backButtonToolbar"
            readonly property bool narrow: AlignableRowLayout.needToResize
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 4
            AlignableRowLayout.hidePriority: 0
            AlignableRowLayout.resizeInsteadHiding: true
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName) && toolbar.inFsp
            text: narrow ? "" : qsTr("Back")
            width: narrow ? 34 : backMetrics.advanceWidth + 58
            height: 34
            borderRadius: 18
            fontSize: 13
            defaultTextColor: "#2D3033"
            hoveredTextColor: "#2D3033"
            pressedTextColor: "#2D3033"
            disabledTextColor: "#b7b8b9"
            hoveredBackgroundColor: "#e8eaed"
            pressedBackgroundColor: "#dbdde1"
            onClicked: toolbar.changeFSPState()
            TextMetrics { id: backMetrics; text: qsTr("Back"); font.family: CommonConstants.defaultFont; font.pixelSize: 13 }
            backgroundComponent: Rectangle { color: backButton.currentBackgroundColor; radius: 18 }
            labelComponent: Item {
                Image {
                    x: backButton.narrow ? 0 : 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    source: backButton.visible ? "qrc:/res/backToMainWindow.png" : ""
                }
                Text {
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    text: backButton.text
                    visible: text !== ""
                    color: backButton.currentTextColor
                    font.family: CommonConstants.defaultFont
                    font.pixelSize: 13
                }
            }
            ToolTip { text: qsTr("Back to main window") }
        }
        ToolbarModeButton {
            id: editButton
            objectName: "editButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 4
            AlignableRowLayout.rightMargin: 3
            AlignableRowLayout.hidePriority: 0
            AlignableRowLayout.resizeInsteadHiding: true
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName) && !toolbar.inFsp
            label: toolbar.editTextBlocksAvailable ? qsTr("Edit") : qsTr("Signature")
            on: toolbar.editModeOn
            resSource: on ? "editModeEnabled" : "editModeDisabled"
            enabled: !toolbar.inFsp
            fakeDisabled: toolbar.isEditContentProtected
            onClicked: {
                if (toolbar.isEditContentProtected) {
                    toolbar.fileProtectedError(OperationWithProtectedFile.Edit)
                    return
                }
                toolbar.changeEditState(tabPageState.editMode === TabPageState.EditMode.None)
            }
            ToolTip {
                text: toolbar.isEditContentProtected ? qsTr("File is protected from edit")
                      : toolbar.editTextBlocksAvailable ? qsTr("Edit") + toolbar.shortcut("Ctrl+E") : qsTr("Signature")
            }
        }
        ToolbarModeButton {
            id: annotationButton
            objectName: "annotationMode"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
            AlignableRowLayout.leftMargin: 4
            AlignableRowLayout.rightMargin: 3
            AlignableRowLayout.hidePriority: 0
            AlignableRowLayout.resizeInsteadHiding: true
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName) && !toolbar.inFsp
            label: qsTr("Annotation")
            on: toolbar.annotationModeOn
            resSource: on ? "annotationModeEnabled" : "annotationModeDisabled"
            enabled: !toolbar.inFsp
            fakeDisabled: toolbar.isEditContentProtected
            onClicked: {
                if (toolbar.isEditContentProtected) {
                    toolbar.fileProtectedError(OperationWithProtectedFile.Edit)
                    return
                }
                toolbar.changeAnnotationState(tabPageState.annotationMode === TabPageState.AnnotationMode.None)
            }
            ToolTip { text: toolbar.isEditContentProtected ? qsTr("File is protected from edit") : qsTr("Annotation") }
        }
        Row {
            id: pageCounter
            objectName: "pageCounter"
            spacing: 4
            height: 34
            AlignableRowLayout.alignment: AlignableRowLayout.AlignParentCenter
            AlignableRowLayout.hidePriority: 1
            ToolbarButton {
                objectName: "previousPageButtonToolbar"
                resSource: "arrowUp"
                enabled: pageNavigator.currentPage > 1
                onClicked: {
                    statisticsController.trackTurnPage("PREVIOUS_PAGE")
                    toolbar.gotoPreviousPage()
                }
                ToolTip { text: qsTr("Previous page (%1)").arg(guiController.getShortcutText(StandardKey.MoveToPreviousChar)) }
            }
            PageNavigator {
                id: pageNavigator
                onPageRequested: {
                    statisticsController.trackChangePage()
                    toolbar.gotoRequestedPage(index)
                }
                Keys.onEscapePressed: toolbar.focusPages()
                Keys.onReturnPressed: toolbar.focusPages()
                Keys.onEnterPressed: toolbar.focusPages()
            }
            ToolbarButton {
                objectName: "nextPageButtonToolbar"
                resSource: "arrowDown"
                enabled: pageNavigator.currentPage < pageNavigator.pagesCount
                onClicked: {
                    statisticsController.trackTurnPage("NEXT_PAGE")
                    toolbar.gotoNextPage()
                }
                ToolTip { text: qsTr("Next page (%1)").arg(guiController.getShortcutText(StandardKey.MoveToNextChar)) }
            }
        }
        ToolbarButton {
            objectName: "enterFullscreenMode"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignRight
            AlignableRowLayout.leftMargin: 10
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.hidePriority: 2
            AlignableRowLayout.visible: !toolbar.inFsp
            resSource: "fullscreen"
            onClicked: {
                statisticsController.trackFullscreenOpened(SlidaraOpen.ToolBar)
                toolbar.enterFullscreenMode()
            }
            ToolTip { text: qsTr("Enter fullscreen") + toolbar.shortcut(shortcutProvider.getShortcutMainText("fullscreen")) }
        }
        ToolbarButton {
            id: fitToWidthButton
            objectName: "fitToWidthButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignRight
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.hidePriority: 3
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName) && !toolbar.inFsp
            resSource: !visible ? "" : tabPageState.zoomMode === TabPageState.ZoomMode.FitToWidth ? "fitToWidthActive" : "fitToWidth"
            onClicked: zoomItem.fitTo(TabPageState.ZoomMode.FitToWidth)
            ToolTip { text: qsTr("Fit to width") }
        }
        ToolbarButton {
            id: fitToHeightButton
            objectName: "fitToHeightButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignRight
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.hidePriority: 3
            AlignableRowLayout.visible: toolbar.visibleByCustomization(objectName) && !toolbar.inFsp
            resSource: !visible ? "" : tabPageState.zoomMode === TabPageState.ZoomMode.FitToHeight ? "fitToHeightActive" : "fitToHeight"
            onClicked: zoomItem.fitTo(TabPageState.ZoomMode.FitToHeight)
            ToolTip { text: qsTr("Fit to height") }
        }
        ZoomItem {
            id: zoomItem
            readonly property bool narrow: AlignableRowLayout.needToResize
            AlignableRowLayout.alignment: AlignableRowLayout.AlignRight
            AlignableRowLayout.rightMargin: 8
            AlignableRowLayout.hidePriority: 4
            AlignableRowLayout.resizeInsteadHiding: true
            AlignableRowLayout.visible: !toolbar.inFsp
            width: narrow ? 76 : 152
            showControlsInComboBox: toolbar.isFitToButtonsHidden
            zoomInButtonVisible: !narrow
            zoomOutButtonVisible: !narrow
        }
        ToolbarButton {
            objectName: "searchButtonToolbar"
            AlignableRowLayout.alignment: AlignableRowLayout.AlignRight
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.visible: !toolbar.activeSearch && !toolbar.inFsp
            resSource: visible ? "searchButton" : ""
            onClicked: toolbar.openSearchSideBar()
            ToolTip { text: qsTr("Search (%1)").arg(guiController.getShortcutText(StandardKey.Find)) }
        }
        // Shown while the search side bar is open, and made the first time it is.
        Loader {
            id: searchField
            objectName: "searchFieldToolbar"
            readonly property bool wanted: toolbar.activeSearch && !toolbar.inFsp
            AlignableRowLayout.alignment: AlignableRowLayout.AlignRight
            AlignableRowLayout.rightMargin: 4
            AlignableRowLayout.visible: wanted
            width: CommonConstants.toolbarActiveSearchButtonWidth
            height: 34
            active: false
            onWantedChanged: if (wanted) active = true
            source: "ToolbarSearchField.qml"
        }
    }
}
