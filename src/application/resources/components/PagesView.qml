import QtQuick 2.12
import QtQuick.Window 2.12
import com.zarvel.qmlitems 1.0
import com.zarvel.qmlannotations 1.0
import Statistics 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants
import "js/ContentHelper.js" as ContentHelper
import "js/FormHelper.js" as FormHelper
import "js/PageItemHelper.js" as PageItemHelper

// The page area of a document tab: the rendered pages one below the other, with text
// selection, links, form fields and the editing of page objects.
FocusScope {
    id: root
    objectName: "pagesView"

    property bool mustCallGotToOnPageSizeUpdate: true
    property bool blockYHandler: false
    property alias currentIndex: pagesList.currentIndex
    property alias currentItem: pagesList.currentItem
    readonly property alias pagesCount: pagesList.count
    property int lastItem: pagesList.count - 1
    property Item selectedPageObject: null
    property var selectedPageObjectIndex: ({ pageIndex: -1, objectIndex: -1 })
    property int cursor: Qt.ArrowCursor
    property var pageObjectFrame: null
    // The page and place kept over a zoom change (rememberZoomAnchor), null otherwise.
    property var zoomAnchor: null
    // Room left of the pages, which keeps them in place when a side bar narrows the view
    // (keepPlaceOverWidthChange); 0 centres them.
    property real pageShift: 0
    // The page under the mouse at the last click.
    property int mousePageIndex: 0
    // A pointer text selection: where its press started it ({ row, x, y } in the page item),
    // null when no drag selects; and the page whose part follows the mouse.
    property var selectionAnchor: null
    property int selectionMousePage: -1
    // The last click put the key focus into a form field.
    property bool formFieldFocused: false
    // The options of the combo box that the last click focused, while they are shown.
    property Item formChoiceList: null
    readonly property bool editTextBlocksAvailable: customizationManager.getAvailable("editTextBlocks", CommonConstants.controlAvailableTypes.enabled)
    property alias scrollView: scrollView
    // While set, the pages take their sizes but ask for no image: the zoom is not known yet.
    property bool imagesHeld: false
    // Set once a page is on screen with its image, and kept.
    property bool pageShown: false
    property alias list: pagesList

    signal requestZoomIn()
    signal requestZoomOut()
    signal deselectPreviews()
    signal hideTextMenu()

    state: "Continuous"
    states: [State { name: "Continuous" }, State { name: "SingleView" }]

    // Focus and navigation

    function setFocus() {
        formFieldFocused = false
        root.forceActiveFocus()
    }
    function closeFormChoices() {
        if (formChoiceList)
            formChoiceList.destroy()
        formChoiceList = null
    }
    // Shows the options of the focused combo box below the click on it.
    function openFormChoices(hit) {
        closeFormChoices()
        var choices = thisModel.formFieldChoices()
        if (!choices.options || choices.options.length === 0)
            return
        var list = createControl("FormChoiceList.qml", hit.page,
                                 { x: hit.x, y: hit.y + 8, options: choices.options, chosen: choices.chosen })
        if (!list)
            return
        list.picked.connect(function(index) {
            thisModel.chooseFormFieldOption(index)
            root.closeFormChoices()
            scrollView.forceActiveFocus()
        })
        formChoiceList = list
    }
    function gotoPage(index) {
        if (pagesList.count === 0)
            return
        var page = Math.max(0, Math.min(index, pagesList.count - 1))
        blockYHandler = true
        pagesList.currentIndex = page
        pagesList.positionViewAtIndex(page, ListView.Beginning)
        blockYHandler = false
    }
    // Keeps the current page and the part of it at the view's top edge in place over a zoom
    // change: remember before the page sizes change, restore once they have.
    function rememberZoomAnchor() {
        var item = pagesList.currentItem
        if (!item || item.height <= 0) {
            zoomAnchor = null
            return
        }
        var offset = pagesList.contentY - item.y
        // Space above the page stays as it is; a position inside the page scales with it.
        zoomAnchor = { page: pagesList.currentIndex, fraction: Math.max(0, offset) / item.height,
                       gap: Math.min(0, offset) }
    }
    // Keeps the current page where it is on screen while change() narrows the view (a side bar
    // opening on the right), so that what is under the mouse stays there; a wider view centres
    // the pages again.
    function keepPlaceOverWidthChange(change) {
        var item = getCurrentPageItemInstance()
        var before = item ? item.mapToItem(root, 0, 0).x : 0
        var width = pagesList.width
        change()
        if (!item || pagesList.width >= width) {
            pageShift = 0
            return
        }
        // The delegates take their width from the list at once; the page moves with it.
        var room = Math.max(0, pagesList.width - item.width)
        var shift = before >= 0 ? (before <= room ? 2 * before - room : before) : 0
        pageShift = Math.max(0, shift)
        pagesList.contentX = pagesList.originX
        var after = item.mapToItem(root, 0, 0).x
        if (after !== before)
            pagesList.contentX = Math.max(pagesList.originX, pagesList.contentX + after - before)
    }
    function restoreZoomAnchor() {
        pageShift = 0
        var anchor = zoomAnchor
        zoomAnchor = null
        if (!anchor || anchor.page >= pagesList.count)
            return
        blockYHandler = true
        pagesList.forceLayout()
        pagesList.currentIndex = anchor.page
        pagesList.positionViewAtIndex(anchor.page, ListView.Beginning)
        var item = pagesList.currentItem
        if (item)
            ContentHelper.scrollY(pagesList, pagesList.height,
                                  item.y + anchor.fraction * item.height + anchor.gap - pagesList.contentY)
        blockYHandler = false
    }
    function showDestination(pageIndex, posX, posY, targetZoom) {
        if (targetZoom !== undefined && targetZoom !== 0)
            return
        gotoPage(pageIndex)
        ContentHelper.scrollY(pagesList, pagesList.height, posY)
    }
    // A scroll takes the keys, but not from a text field outside the pages (the search field, the
    // page number): a scroll that a zoom or a search result makes must leave the cursor there.
    function takeFocusOnScroll() {
        var focused = root.Window.activeFocusItem
        if (focused && "cursorPosition" in focused) {
            var inside = false
            for (var item = focused; item && !inside; item = item.parent)
                inside = item === root
            if (!inside)
                return
        }
        root.forceActiveFocus()
    }
    function contentWidthExceeded() {
        return ContentHelper.widthExceeded(root, getCurrentPageItemInstance())
    }
    function contentHeightExceeded() {
        return ContentHelper.heightExceeded(root, getCurrentPageItemInstance())
    }
    function contentScrollPageUp() { ContentHelper.pageUp(pagesList, root.height) }
    function contentScrollPageDown() { ContentHelper.pageDown(pagesList, root.height) }
    function contentScrollUp() { ContentHelper.up(pagesList, root.height) }
    function contentScrollDown() { ContentHelper.down(pagesList, root.height) }
    function contentScrollLeft() { ContentHelper.left(pagesList, root.width) }
    function contentScrollRight() { ContentHelper.right(pagesList, root.width) }

    function pageItemOf(delegate) {
        if (!delegate)
            return null
        for (var i = 0; i < delegate.children.length; ++i)
            if (delegate.children[i].objectName === "page")
                return delegate.children[i]
        return null
    }
    function getCurrentPageItemInstance() {
        return pageItemOf(pagesList.currentItem)
    }
    // -1 while no page is current, or while the current delegate still names a page that a
    // deletion has just taken away.
    function currentPageRow() {
        var page = thisModel ? getCurrentPageItemInstance() : null
        return page && page.delegateIndex >= 0 && page.delegateIndex < thisModel.rowCount() ? page.delegateIndex : -1
    }
    function getCurrentPageWidth() {
        var row = currentPageRow()
        return row >= 0 ? thisModel.getPageWidth(row) : -1
    }
    function getCurrentPageHeight() {
        var row = currentPageRow()
        return row >= 0 ? thisModel.getPageHeight(row) : -1
    }
    function getFlickable() {
        return pagesList
    }
    function getTransformItem(page, objectName, objectId) {
        if (!page)
            return null
        for (var i = 0; i < page.children.length; ++i) {
            var child = page.children[i]
            if (child.objectName === objectName && child.id === objectId)
                return child
        }
        return null
    }

    // Page-object controls

    function createControl(file, parentItem, properties) {
        var component = Qt.createComponent(file)
        if (component.status !== Component.Ready) {
            console.debug("Error: " + component.errorString())
            return null
        }
        var control = component.createObject(parentItem, properties)
        if (control === null)
            console.debug("Error: can't create object " + file)
        return control
    }
    function selectFunctorFor(page, takeFocus) {
        return function(control) {
            if (takeFocus)
                root.setFocus()
            if (control.selected)
                return
            root.deselectPreviews()
            root.deselectObjects()
            root.selectedPageObject = control
            root.selectedPageObjectIndex = { pageIndex: page.delegateIndex, objectIndex: control.index }
        }
    }
    function createHighlightControlComponent(page, id) {
        var item = getTransformItem(page, "TextHighlightItem", id)
        if (!item)
            return null
        var control = createControl("HighlightPageObjectControl.qml", item, { highlightObject: item })
        if (control === null)
            return null
        control.selectFunctor = selectFunctorFor(page, true)
        rootLayout.changeSideBarState(CommonConstants.sideBarStates.HighlightSideBar)
        return control
    }
    // The image's control; an image has one, which the page may have made already: a second
    // over it kept the old size and its own rotation knob after a resize.
    function createImageControlComponent(page, id) {
        var item = getTransformItem(page, "ImageTransformItem", id)
        if (!item)
            return null
        var made = controlOf(item)
        if (made)
            return made
        var control = createControl("ImagePageObjectControl.qml", item, { image: item, index: id })
        if (control === null)
            return null
        control.copyFunctor = copyObject
        control.selectFunctor = selectFunctorFor(page, true)
        return control
    }
    function createTextControlComponent(page, id) {
        var item = getTransformItem(page, "TextTransformItem", id)
        if (!item)
            return null
        var control = createControl("TextPageObjectControl.qml", item, { textObject: item, index: id })
        if (control === null)
            return null
        control.copyFunctor = copyObject
        control.selectFunctor = selectFunctorFor(page, false)
        rootLayout.changeSideBarState(CommonConstants.sideBarStates.TextSideBar)
        control.select()
        return control
    }
    function controlOf(item) {
        for (var i = 0; i < item.children.length; ++i)
            if (item.children[i].selectFunctor !== undefined)
                return item.children[i]
        return null
    }
    function hasControl(item) { return controlOf(item) !== null }
    function createPageObjectControls(page, index) {
        if (!page)
            return
        var remembered = selectedPageObjectIndex.pageIndex === index
        for (var i = 0; i < page.children.length; ++i) {
            var child = page.children[i]
            if (child.objectName === "ImageTransformItem" && !hasControl(child)) {
                var control = createImageControlComponent(page, child.id)
                if (control && remembered && child.id === selectedPageObjectIndex.objectIndex)
                    control.select()
            }
        }
        if (remembered && selectedPageObject === null) {
            var text = getTransformItem(page, "TextTransformItem", selectedPageObjectIndex.objectIndex)
            if (text && text.visible && !hasControl(text))
                createTextControlComponent(page, text.id)
        }
    }
    function deselectPageObjects() {
        var control = selectedPageObject
        if (control) {
            if (isTextTransformItemSelected())
                control.target.deselected()
            control.selected = false
        }
        selectedPageObject = null
        selectedPageObjectIndex = { pageIndex: -1, objectIndex: -1 }
    }
    function deselectText() {
        thisModel.deselectText()
    }
    function deselectObjects() {
        deselectPageObjects()
        deselectText()
    }
    function selectedItem() {
        if (!selectedPageObject)
            return null
        return selectedPageObject.highlightObject !== undefined ? selectedPageObject.highlightObject
                                                                : selectedPageObject.target
    }
    function isImageTransformItemSelected() { return PageItemHelper.isImageTransformItem(selectedItem()) }
    function isTextTransformItemSelected() { return PageItemHelper.isTextTransformItem(selectedItem()) }
    function isHighlightItemSelected() { return PageItemHelper.isHighlightItem(selectedItem()) }
    function hasTextEditing() {
        return isTextTransformItemSelected() && selectedItem().isFocused === true
    }
    function fileProtectedError(source) {
        if (typeof contentView !== "undefined")
            contentView.fileProtectedError(source)
    }

    // Keyboard edits

    function deleteSelectedObjectByHotkey() {
        var control = selectedPageObject
        if (!control || !control.selected)
            return
        if (isTextTransformItemSelected())
            statisticsController.trackTextBlockAction(TextBlockActions.Delete, TextBlockActions.Hotkey)
        else if (isHighlightItemSelected())
            statisticsController.trackHighlightDeleted(HighlightDeletedParams.Hotkey)
        control.remove()
        deselectPageObjects()
    }
    function cutSelectedContentByHotkey() {
        var control = selectedPageObject
        if (!control || isHighlightItemSelected())
            return
        if (thisModel.isCopyTextAndGraphicsProtected()) {
            fileProtectedError(OperationWithProtectedFile.Edit)
            return
        }
        if (isTextTransformItemSelected())
            statisticsController.trackTextBlockAction(TextBlockActions.Cut, TextBlockActions.Hotkey)
        control.cut()
        deselectPageObjects()
    }
    function copySelectedContentByHotkey() {
        var textSelected = thisModel.isAnyTextSelected()
        var control = selectedPageObject
        if (!textSelected && (!control || isHighlightItemSelected()))
            return
        if (thisModel.isCopyTextAndGraphicsProtected()) {
            fileProtectedError(OperationWithProtectedFile.Edit)
            return
        }
        if (textSelected) {
            statisticsController.trackCopyText(CopyText.Hotkey)
            thisModel.copySelectedTextToClipboard()
            return
        }
        if (isImageTransformItemSelected())
            statisticsController.trackCopyImage(CopyImage.Hotkey)
        else if (isTextTransformItemSelected())
            statisticsController.trackTextBlockAction(TextBlockActions.Copy, TextBlockActions.Hotkey)
        control.copy()
    }
    function copyObject(pageObject) {
        if (thisModel.isCopyTextAndGraphicsProtected())
            return
        thisModel.copyObjectToClipboard(pageObject.page.delegateIndex, pageObject.index)
    }
    function isClipboardEmpty() {
        return modelController.isClipboardEmpty()
    }
    function pasteObjectFromClipboard(isHotkeySource) {
        if (isHotkeySource === undefined)
            isHotkeySource = true
        if (!customizationManager.getAvailable("pasteObjectFromClipboard", CommonConstants.controlAvailableTypes.enabled)
                || thisModel.isEditContentProtected() || isClipboardEmpty())
            return
        var page = getCurrentPageItemInstance()
        if (page === null)
            return
        var point = isHotkeySource ? ContentHelper.getCurrentPageVisibleAreaCenter(root)
                                   : pageArea.mapToItem(page, pageArea.mouseX, pageArea.mouseY)
        var id = thisModel.pasteObjectFromClipboard(pagesList.currentIndex, point.x, point.y, isHotkeySource)
        if (id === -1)
            return
        tabPageState.editMode = TabPageState.EditMode.Edit
        destroyObjectFrame()
        if (getTransformItem(page, "ImageTransformItem", id)) {
            var image = createImageControlComponent(page, id)
            if (image)
                image.select()
            statisticsController.trackAddImage("CLIPBOARD")
        } else {
            if (createTextControlComponent(page, id))
                statisticsController.trackTextBlockAction(TextBlockActions.Paste,
                    isHotkeySource ? TextBlockActions.Hotkey : TextBlockActions.ContextMenu)
        }
    }

    // Objects made or parsed at a point of the current page

    function addTextObject(x, y) {
        var page = getCurrentPageItemInstance()
        if (page === null)
            return null
        var id = thisModel.addText(pagesList.currentIndex, sideBar.getFontFamily(), sideBar.getFontStyle(),
                                   sideBar.getFontPointSizeF(), "black", x, y)
        if (id === -1)
            return null
        var control = createTextControlComponent(page, id)
        if (control === null)
            return null
        control.unmoved(0, 0)
        control.textObject.fontColor = sideBar.getCurrentColor()
        return control
    }
    function addTextObjectForEdit(x, y) {
        var page = getCurrentPageItemInstance()
        var id = thisModel.parseTextObject(pagesList.currentIndex, x, y)
        if (id === -1 || page === null)
            return null
        var control = createTextControlComponent(page, id)
        if (control === null) {
            guiLogsController.logError("Failed to create text page object control")
            return null
        }
        sideBar.addToRecentColor(control.textObject.fontColor)
        return control
    }
    function addAndSelectAnnotation(type, data) {
        var page = getCurrentPageItemInstance()
        if (page === null) {
            console.debug("Error: invalid page!")
            return
        }
        var id = thisModel.addAnnotation(type, data)
        if (id < 0) {
            console.debug("Error: invalid id!")
            return
        }
        if (type !== AnnotationType.Highlight) {
            console.debug("Error: this annotation type is not implemented!")
            return
        }
        var control = createHighlightControlComponent(page, id)
        if (control) {
            control.select()
            sideBar.addToRecentColor(control.getColor())
        }
    }
    function addHighlight(source) {
        if (thisModel.isEditContentProtected())
            return
        var colour = sideBar.getCurrentColor()
        addAndSelectAnnotation(AnnotationType.Highlight, { "color": String(colour) })
        statisticsController.trackTextHighlighted(source, colour)
        deselectText()
    }
    function createObjectFrame(pageIndex, pageItem, x, y, objectType) {
        if (pageObjectFrame !== null)
            return
        var info = thisModel.getObjectFrameInfo(pageIndex, x, y, objectType)
        if (!info || Object.keys(info).length === 0)
            return
        pageObjectFrame = createControl("PageObjectFrame.qml", pageItem, { frameInfo: info })
    }
    function destroyObjectFrame() {
        if (pageObjectFrame !== null)
            pageObjectFrame.destroy()
        pageObjectFrame = null
    }
    function selectAllTextInPage() {
        if (tabPageState.editMode === TabPageState.EditMode.Edit)
            return
        var hit = pageArea.hitAt(pageArea.mouseX, pageArea.mouseY)
        thisModel.selectAllTextInPage(hit ? hit.row : pagesList.currentIndex)
    }

    // Side-bar requests

    Connections {
        target: typeof sideBar !== "undefined" ? sideBar : null
        ignoreUnknownSignals: true
        function onHighlightClearRequested() {
            if (!root.isHighlightItemSelected())
                return
            root.selectedPageObject.remove()
            root.deselectPageObjects()
            statisticsController.trackHighlightDeleted(HighlightDeletedParams.Sidebar)
        }
        function onHighlightColorChangeRequested(rgbColor) {
            if (root.isHighlightItemSelected())
                root.selectedPageObject.setColor(rgbColor)
        }
        function onFontColorChangeRequested(selectedColor) {
            if (root.isTextTransformItemSelected())
                root.selectedPageObject.textObject.fontColor = selectedColor
        }
    }
    Connections {
        target: thisModel
        function onHasChangesChanged() {
            if (!thisModel.hasChanges)
                root.deselectPageObjects()
        }
    }
    // A mode that ends has its pending edits written (by the tab's loader): its selected object
    // keeps no control.
    Connections {
        target: tabPageState
        function onEditModeChanged() {
            if (tabPageState.editMode === TabPageState.EditMode.None)
                root.deselectPageObjects()
        }
        function onAnnotationModeChanged() {
            if (tabPageState.annotationMode === TabPageState.AnnotationMode.None)
                root.deselectPageObjects()
        }
    }
    Connections {
        target: typeof annotationSubToolbar !== "undefined" ? annotationSubToolbar.item : null
        ignoreUnknownSignals: true
        function onApplyHighlightToSelectedTextRequested(source) {
            if (thisModel.isAnyTextSelected())
                root.addHighlight(source)
        }
    }

    // The mouse in the page area. Lies beneath the pages, so that object controls take their
    // presses first.
    MouseArea {
        id: pageArea
        objectName: "pageArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        cursorShape: root.cursor

        readonly property int editMode: tabPageState.editMode
        readonly property int annotationMode: tabPageState.annotationMode

        // The page under a point of the area: its row, item, the point in its coordinates and
        // whether the point lies on it; null outside every page.
        function hitAt(x, y) {
            var content = mapToItem(pagesList.contentItem, x, y)
            var row = pagesList.indexAt(content.x, content.y)
            if (row < 0)
                return null
            var page = root.pageItemOf(pagesList.itemAt(content.x, content.y))
            if (page === null)
                return null
            var point = mapToItem(page, x, y)
            return { row: row, page: page, x: point.x, y: point.y,
                     inside: point.x >= 0 && point.y >= 0 && point.x <= page.width && point.y <= page.height }
        }
        // The selection runs from the anchor to the mouse. On the mouse's page only its moving
        // end follows (the start, on a page above the anchor's); the mouse on another page
        // rebuilds it from the anchor, so that pages the mouse has left lose their part.
        function continueTextSelection(hit) {
            var anchor = root.selectionAnchor
            if (anchor === null)
                return
            var up = hit.row < anchor.row
            if (hit.row === root.selectionMousePage) {
                if (up)
                    thisModel.changeTextSelectionStart(hit.row, hit.x, hit.y)
                else
                    thisModel.changeTextSelection(hit.row, hit.x, hit.y)
                return
            }
            thisModel.deselectText()
            root.selectionMousePage = -1
            thisModel.startTextSelection(anchor.row, anchor.x, anchor.y)
            if (hit.row === anchor.row) {
                thisModel.changeTextSelection(hit.row, hit.x, hit.y)
                root.selectionMousePage = hit.row
                return
            }
            if (up) {
                thisModel.extendTextSelectionToBegin(anchor.row)
                thisModel.changeTextSelection(anchor.row, anchor.x, anchor.y)
            } else {
                thisModel.extendTextSelectionToEnd(anchor.row)
            }
            for (var p = Math.min(anchor.row, hit.row) + 1; p < Math.max(anchor.row, hit.row); ++p)
                thisModel.selectAllTextInPage(p)
            // Between symbols the mouse's page gets its part on a later move.
            if (!thisModel.startTextSelection(hit.row, hit.x, hit.y))
                return
            if (up) {
                thisModel.extendTextSelectionToEnd(hit.row)
            } else {
                thisModel.extendTextSelectionToBegin(hit.row)
                thisModel.changeTextSelection(hit.row, hit.x, hit.y)
            }
            root.selectionMousePage = hit.row
        }

        onEntered: {
            if (guiController.isCustomCursorSet())
                guiController.restoreDefaultCursor()
            if (editMode === TabPageState.EditMode.AddText && !(pressedButtons & Qt.LeftButton))
                guiController.setCustomCursor("Beam")
        }
        onExited: {
            guiController.restoreDefaultCursor()
            root.destroyObjectFrame()
        }
        onPressed: {
            root.closeFormChoices()
            root.deselectPreviews()
            root.setFocus()
            if (mouse.button === Qt.RightButton)
                return
            root.selectionAnchor = null
            var hit = hitAt(mouse.x, mouse.y)
            if (hit === null || !hit.inside) {
                root.deselectObjects()
                return
            }
            pagesList.currentIndex = hit.row
            if (editMode !== TabPageState.EditMode.None && root.editTextBlocksAvailable
                    && thisModel.isInsideObject(hit.row, hit.x, hit.y, CommonConstants.textPageObject)) {
                mouse.accepted = false
                root.destroyObjectFrame()
                root.deselectObjects()
                guiLogsController.logDebug("Attempt to parse text")
                var line = root.addTextObjectForEdit(hit.x, hit.y)
                // The Text tool types into the line at once, where the press fell; the Edit
                // tool keeps the first press for choosing and moving the block.
                if (line !== null && editMode === TabPageState.EditMode.AddText) {
                    var at = hit.page.mapToItem(line, hit.x, hit.y)
                    line.unmoved(at.x, at.y)
                }
                return
            }
            if (editMode === TabPageState.EditMode.AddText) {
                if (root.selectedPageObject !== null) {
                    thisModel.applyChangesToPdf()
                    root.deselectObjects()
                } else {
                    guiLogsController.logDebug("Attempt to add text")
                    root.addTextObject(hit.x, hit.y)
                }
                return
            }
            if (editMode === TabPageState.EditMode.Edit) {
                root.deselectObjects()
                root.destroyObjectFrame()
                var imageId = thisModel.parseImageObject(hit.row, hit.x, hit.y)
                if (imageId !== -1) {
                    var image = root.createImageControlComponent(hit.page, imageId)
                    if (image)
                        image.select()
                    return
                }
            } else if (annotationMode !== TabPageState.AnnotationMode.None
                       && thisModel.checkIfInsideAnnotationAndGetType(hit.row, hit.x, hit.y) !== AnnotationType.None) {
                var annotationId = thisModel.parseAnnotationObject(hit.row, hit.x, hit.y)
                if (annotationId < 0)
                    return
                var highlight = root.createHighlightControlComponent(hit.page, annotationId)
                if (highlight) {
                    highlight.select()
                    sideBar.addToRecentColor(highlight.getColor())
                    return
                }
            } else {
                root.deselectText()
                var started = thisModel.startTextSelection(hit.row, hit.x, hit.y)
                root.selectionAnchor = started ? { row: hit.row, x: hit.x, y: hit.y } : null
                root.selectionMousePage = hit.row
                if (!started && annotationMode === TabPageState.AnnotationMode.None)
                    return
            }
            thisModel.applyChangesToPdf()
            root.deselectPageObjects()
        }
        onClicked: {
            if (editMode === TabPageState.EditMode.AddText)
                return
            root.setFocus()
            var hit = hitAt(mouse.x, mouse.y)
            if (hit === null)
                return
            root.mousePageIndex = hit.row
            if (mouse.button === Qt.RightButton) {
                if (thisModel.isAnyTextSelected()) {
                    var textMenu = root.createControl("TextContextMenu.qml", hit.page, {})
                    if (textMenu) {
                        textMenu.applyHighlightToSelectedTextRequested.connect(root.addHighlight)
                        textMenu.popup()
                    }
                } else if (!thisModel.isEditPagesProtected() && !root.hasTextEditing()) {
                    var pageMenu = root.createControl("PageViewContextMenu.qml", hit.page, { currentPageIndex: hit.row })
                    if (pageMenu)
                        pageMenu.popup()
                }
                return
            }
            if (!hit.inside)
                return
            var fieldType = thisModel.typeInsideFormField(hit.row, hit.x, hit.y)
            if (thisModel.focusFormField(hit.row, hit.x, hit.y, mouse.modifiers)) {
                root.formFieldFocused = true
                scrollView.forceActiveFocus()
                if (fieldType === FormHelper.formFieldType.comboBoxType)
                    root.openFormChoices(hit)
            }
            if (thisModel.isInsideLinkArea(hit.row, hit.x, hit.y))
                thisModel.handleLink(hit.row, hit.x, hit.y)
        }
        onDoubleClicked: {
            if (editMode === TabPageState.EditMode.Edit || thisModel.isEditContentProtected() || !root.editTextBlocksAvailable)
                return
            var hit = hitAt(mouse.x, mouse.y)
            if (hit && hit.inside)
                thisModel.extendTextSelectionToWord(pagesList.currentIndex, hit.x, hit.y)
        }
        onReleased: {
            if (mouse.button !== Qt.LeftButton)
                return
            root.selectionAnchor = null
            var hit = hitAt(mouse.x, mouse.y)
            if (hit === null || !hit.inside)
                return
            thisModel.stopTextSelection()
            if (annotationMode === TabPageState.AnnotationMode.AddHighlight && thisModel.isAnyTextSelected())
                root.addHighlight(TextHighlightedParams.MouseMoving)
        }
        onPositionChanged: {
            var hit = hitAt(mouse.x, mouse.y)
            if (hit === null || !hit.inside) {
                root.cursor = Qt.ArrowCursor
                root.destroyObjectFrame()
                return
            }
            if (editMode !== TabPageState.EditMode.Edit && thisModel.isInsideLinkArea(hit.row, hit.x, hit.y)) {
                root.cursor = Qt.PointingHandCursor
                return
            }
            var fieldType = thisModel.typeInsideFormField(hit.row, hit.x, hit.y)
            if (fieldType !== FormHelper.formFieldType.noField) {
                root.cursor = FormHelper.getFormFieldCursor(fieldType, Qt.ArrowCursor)
                return
            }
            if (thisModel.isInsideObject(hit.row, hit.x, hit.y, CommonConstants.textPageObject)) {
                root.cursor = annotationMode !== TabPageState.AnnotationMode.None
                        && thisModel.checkIfInsideAnnotationAndGetType(hit.row, hit.x, hit.y) !== AnnotationType.None
                        ? Qt.ArrowCursor : Qt.IBeamCursor
                if (editMode !== TabPageState.EditMode.None && root.editTextBlocksAvailable) {
                    root.createObjectFrame(hit.row, hit.page, hit.x, hit.y, CommonConstants.textPageObject)
                    return
                }
                if (mouse.buttons & Qt.LeftButton)
                    continueTextSelection(hit)
                else
                    thisModel.stopTextSelection()
                return
            }
            if (editMode === TabPageState.EditMode.Edit
                    && thisModel.isInsideObject(hit.row, hit.x, hit.y, CommonConstants.imagePageObject)) {
                root.cursor = Qt.ArrowCursor
                root.createObjectFrame(hit.row, hit.page, hit.x, hit.y, CommonConstants.imagePageObject)
                return
            }
            root.cursor = Qt.ArrowCursor
            root.destroyObjectFrame()
        }
        onWheel: {
            if (editMode !== TabPageState.EditMode.AddText)
                root.setFocus()
            wheel.accepted = false
        }
    }

    ThinScrollView {
        id: scrollView
        objectName: "pagesScrollView"
        anchors.fill: parent

        // Keys go to the form field that the last click focused.
        Keys.onPressed: {
            if (!root.formFieldFocused) {
                event.accepted = false
                return
            }
            event.accepted = true
            var mods = [event.isAutoRepeat, (event.modifiers & Qt.ShiftModifier) !== 0,
                        (event.modifiers & Qt.ControlModifier) !== 0, (event.modifiers & Qt.AltModifier) !== 0,
                        (event.modifiers & Qt.MetaModifier) !== 0, (event.modifiers & Qt.KeypadModifier) !== 0]
            var mapped = FormHelper.mapKeyQtToEngine(event.key)
            thisModel.formFieldOnKeyDown(mapped, mods[0], mods[1], mods[2], mods[3], mods[4], mods[5])
            if (event.matches(StandardKey.Copy)) {
                thisModel.formFieldOnCopy(root.mousePageIndex)
                return
            }
            if (event.matches(StandardKey.Paste)) {
                thisModel.formFieldOnPaste()
                return
            }
            if (event.matches(StandardKey.Cut)) {
                thisModel.formFieldOnCut(root.mousePageIndex)
                return
            }
            var text = event.matches(StandardKey.SelectAll) ? String.fromCharCode(1) : event.text
            if (FormHelper.isRemapped(event.key)) {
                if (!FormHelper.shouldOnCharBeCalled(event.key))
                    return
                text = String.fromCharCode(mapped)
            }
            thisModel.formFieldOnChar(text, mods[0], mods[1], mods[2], mods[3], mods[4], mods[5])
        }
        Keys.onReleased: {
            if (!root.formFieldFocused) {
                event.accepted = false
                return
            }
            event.accepted = true
            thisModel.formFieldOnKeyUp(FormHelper.mapKeyQtToEngine(event.key), event.isAutoRepeat,
                                       (event.modifiers & Qt.ShiftModifier) !== 0, (event.modifiers & Qt.ControlModifier) !== 0,
                                       (event.modifiers & Qt.AltModifier) !== 0, (event.modifiers & Qt.MetaModifier) !== 0,
                                       (event.modifiers & Qt.KeypadModifier) !== 0)
        }

        ListView {
            id: pagesList
            objectName: "pagesList"
            model: thisModel
            spacing: 10
            currentIndex: 0
            interactive: false
            highlightFollowsCurrentItem: false
            boundsBehavior: Flickable.StopAtBounds
            topMargin: CommonConstants.pagesViewToolbarTopMargin
            contentWidth: currentItem ? currentItem.width : width
            cacheBuffer: 0

            // The pages just outside the view are made and drawn ahead, after those in view: at
            // least a screen and the whole next page, which a PgDn brings to the top. Set, not
            // bound: a new buffer lays the delegates out again, which can change the current item.
            function keepNextPageDrawn() {
                var wanted = Math.max(0, height, currentItem ? currentItem.height + spacing : 0)
                if (cacheBuffer !== wanted)
                    cacheBuffer = wanted
            }
            onHeightChanged: Qt.callLater(keepNextPageDrawn)
            onCurrentItemChanged: Qt.callLater(keepNextPageDrawn)

            property real previousContentY: contentY

            onContentYChanged: {
                var delta = contentY - previousContentY
                previousContentY = contentY
                // The margin shows only at the beginning. It goes and comes while the view lies
                // a margin deep inside the content, where the bound it moves does not reach the view.
                var margin = CommonConstants.pagesViewToolbarTopMargin
                topMargin = contentY < originY + margin ? margin : 0
                if (tabPageState.editMode !== TabPageState.EditMode.AddText)
                    root.takeFocusOnScroll()
                root.hideTextMenu()
                var selected = root.selectedPageObject
                if (selected && selected.isTransformStarted)
                    selected.target.y += delta
                if (!root.blockYHandler) {
                    var row = indexAt(0, contentY + height / 2)
                    if (row >= 0 && row !== currentIndex)
                        currentIndex = row
                }
            }
            onContentWidthChanged: {
                if (contentX + width > contentWidth)
                    contentX = Math.max(originX - leftMargin, contentWidth - width)
            }
            onCurrentIndexChanged: {
                thisModel.setCurrentPageIndex(currentIndex)
                if (typeof thumbnailList !== "undefined")
                    thumbnailList.currentIndex = currentIndex
            }

            delegate: Item {
                id: pageDelegate
                width: Math.max(pageItem.width + root.pageShift, pagesList.width)
                height: pageItem.height

                Shadow {
                    target: pageItem
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: {
                        root.destroyObjectFrame()
                        ContentHelper.handleWheelEvent(wheel, scrollView, root.requestZoomIn, root.requestZoomOut)
                    }
                }
                PageItem {
                    id: pageItem
                    objectName: "page"
                    property int delegateIndex: index
                    anchors.verticalCenter: parent.verticalCenter
                    x: root.pageShift + Math.max(0, (parent.width - root.pageShift - width) / 2)
                    page: pageData
                    holdImage: root.imagesHeld
                    onSizeChanged: {
                        if (delegateIndex === pagesList.currentIndex)
                            Qt.callLater(pagesList.keepNextPageDrawn)
                        if (delegateIndex === pagesList.currentIndex && root.mustCallGotToOnPageSizeUpdate) {
                            root.mustCallGotToOnPageSizeUpdate = false
                            root.gotoPage(pagesList.currentIndex)
                        }
                        update()
                    }
                    onShownChanged: root.pageShown = true
                    onCreateControls: root.createPageObjectControls(pageItem, delegateIndex)
                }
                Component.onCompleted: root.createPageObjectControls(pageItem, index)
                Component.onDestruction: {
                    if (root.selectedPageObjectIndex.pageIndex === index)
                        root.selectedPageObject = null
                }
            }
        }
    }

    FileDropArea {
        anchors.fill: parent
    }
    // A faint shade under the tool bar, by address and only where OpenGL draws the scene (see
    // Shadow.qml).
    Loader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        active: GraphicsInfo.api === GraphicsInfo.OpenGL
        source: "PagesViewTopGlow.qml"
    }
}
