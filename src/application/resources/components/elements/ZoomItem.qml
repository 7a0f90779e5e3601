import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "../commonElements"
import "../js/CommonConstants.js" as CommonConstants
import "../js/StringUtils.js" as StringUtils
import "../js/ZoomHelper.js" as ZoomHelper
import ".."

// The zoom control of a tab: owns the zoom value and applies it to the document.
Item {
    id: zoomItem
    objectName: "zoomItem"

    property int zoomValue: 100
    property bool showControlsInComboBox: false
    property bool isFitToWidth: false
    property bool isFitToHeight: false
    // A fit asked for while no page was current, made once one is.
    property bool fitPending: false
    // The zoom the tab opens with (its zoom mode) is in force: the page view holds its page
    // images until then, so that the first page is asked for once, at the scale it is shown at.
    property bool zoomSettled: false
    property bool zoomInButtonVisible: true
    property bool zoomOutButtonVisible: true
    property bool zoomComboVisible: true
    property alias combo: zoomCombo

    width: 152
    height: 34

    function focusPages() {
        if (typeof pagesView !== "undefined")
            pagesView.setFocus()
    }
    function zoomIn() {
        focusPages()
        zoomValue = ZoomHelper.zoomIn(zoomValue)
    }
    function zoomOut() {
        focusPages()
        zoomValue = ZoomHelper.zoomOut(zoomValue)
    }
    function fitToWidth() {
        zoomValue = ZoomHelper.calcFitWidth()
    }
    function fitToHeight() {
        zoomValue = ZoomHelper.calcFitHeight()
    }
    function refreshText() {
        if (zoomValue >= 0)
            zoomCombo.editText = StringUtils.addPercent(zoomValue)
        zoomCombo.__updateText()
    }
    function updateSizeMode() {
        isFitToWidth = false
        isFitToHeight = false
        if (zoomValue === ZoomHelper.calcFitWidth()) {
            isFitToWidth = true
            tabPageState.zoomMode = TabPageState.ZoomMode.FitToWidth
        } else if (zoomValue === ZoomHelper.calcFitHeight()) {
            isFitToHeight = true
            tabPageState.zoomMode = TabPageState.ZoomMode.FitToHeight
        } else if (zoomValue === 100) {
            tabPageState.zoomMode = TabPageState.ZoomMode.ActualSize
        } else {
            tabPageState.zoomMode = TabPageState.ZoomMode.FreeSize
        }
        refreshText()
    }
    // The fit buttons and entries: a fit already in force is computed again for the view as it
    // is now, as choosing it anew does.
    function fitTo(mode) {
        if (tabPageState.zoomMode !== mode)
            tabPageState.zoomMode = mode
        else if (mode === TabPageState.ZoomMode.FitToWidth)
            fitToWidth()
        else if (mode === TabPageState.ZoomMode.FitToHeight)
            fitToHeight()
    }
    // Applies the tab's zoom mode once the view has its size and a current page to fit.
    function settleZoom() {
        if (zoomSettled || typeof pagesView === "undefined" || pagesView.width <= 0 || pagesView.height <= 0
                || pagesView.getCurrentPageWidth() <= 0)
            return
        switch (tabPageState.zoomMode) {
        case TabPageState.ZoomMode.ActualSize:
            zoomValue = 100
            break
        case TabPageState.ZoomMode.FitToWidth:
            fitToWidth()
            break
        case TabPageState.ZoomMode.FitToHeight:
            fitToHeight()
            break
        }
        // A zoom value that did not change has not set the mode's flags and the text.
        updateSizeMode()
        zoomSettled = true
    }
    // A fit mode in force follows the view's size.
    function recomputeFit(widthOnly) {
        // Without a current page (just deleted, say) there is nothing to fit yet: the fit waits
        // for the next current page.
        fitPending = false
        if (isFitToWidth) {
            if (ZoomHelper.calcFitWidth() > 0)
                fitToWidth()
            else
                fitPending = true
        } else if (isFitToHeight && !widthOnly) {
            if (ZoomHelper.calcFitHeight() > 0)
                fitToHeight()
            else
                fitPending = true
        }
    }
    // The text and highlight side bars take room from the view: fitting to width stops.
    function leaveFitToWidth() {
        if (!isFitToWidth)
            return
        isFitToWidth = false
        tabPageState.zoomMode = TabPageState.ZoomMode.FreeSize
        refreshText()
    }

    onZoomValueChanged: {
        if (zoomValue < 0)
            return
        zoomCombo.editText = StringUtils.addPercent(zoomValue)
        pagesView.rememberZoomAnchor()
        modelController.changeContentZoomRequested(documentId, zoomValue)
        pagesView.restoreZoomAnchor()
        updateSizeMode()
        if (typeof contentView !== "undefined")
            contentView.updateZoom()
        guiLogsController.logDebug("Zoom value: " + zoomValue)
    }

    Connections {
        target: tabPageState
        function onZoomModeChanged() {
            if (!zoomItem.zoomSettled) {
                zoomItem.settleZoom()
                return
            }
            switch (tabPageState.zoomMode) {
            case TabPageState.ZoomMode.ActualSize:
                zoomItem.zoomValue = 100
                statisticsController.trackFitTo("MENU", "ACTUAL_SIZE")
                break
            case TabPageState.ZoomMode.FitToWidth:
                zoomItem.fitToWidth()
                statisticsController.trackFitTo("MENU", "WIDTH")
                break
            case TabPageState.ZoomMode.FitToHeight:
                zoomItem.fitToHeight()
                statisticsController.trackFitTo("MENU", "HEIGHT")
                break
            }
        }
        function onIsActiveViewChanged() { zoomItem.recomputeFit(false) }
    }
    Connections {
        target: typeof contentView !== "undefined" ? contentView : null
        ignoreUnknownSignals: true
        function onUpdateZoom() { zoomItem.recomputeFit(false) }
        function onUpdateSizeMode() {
            if (zoomItem.zoomSettled)
                zoomItem.updateSizeMode()
            else
                zoomItem.settleZoom()
        }
        function onDocumentZoomIn() { zoomItem.zoomIn() }
        function onDocumentZoomOut() { zoomItem.zoomOut() }
        function onViewModeChanged() {
            if (tabPageState.previewMode !== TabPageState.PreviewMode.FSP && zoomItem.isFitToWidth)
                zoomItem.fitToWidth()
        }
    }
    Connections {
        target: typeof pagesView !== "undefined" ? pagesView : null
        ignoreUnknownSignals: true
        function onRequestZoomIn() { zoomItem.zoomIn() }
        function onRequestZoomOut() { zoomItem.zoomOut() }
        // A side bar opened or closed, or the window resized: the fit follows the view.
        function onWidthChanged() {
            zoomItem.settleZoom()
            zoomItem.recomputeFit(true)
        }
        function onHeightChanged() {
            zoomItem.settleZoom()
            if (zoomItem.isFitToHeight)
                zoomItem.fitToHeight()
        }
    }
    // A page turned, added or removed can change the current page's size: a fit in force is
    // computed again once the view has taken the change.
    Connections {
        target: typeof thisModel !== "undefined" ? thisModel : null
        ignoreUnknownSignals: true
        function onDataChanged() { Qt.callLater(zoomItem.recomputeFit, false) }
        function onRowsInserted() { Qt.callLater(zoomItem.recomputeFit, false) }
        function onRowsRemoved() { Qt.callLater(zoomItem.recomputeFit, false) }
    }
    Connections {
        target: typeof pagesView !== "undefined" && pagesView.getFlickable ? pagesView.getFlickable() : null
        ignoreUnknownSignals: true
        function onCurrentItemChanged() {
            zoomItem.settleZoom()
            if (zoomItem.fitPending)
                zoomItem.recomputeFit(false)
        }
    }
    Connections {
        target: typeof tabPageContent !== "undefined" ? tabPageContent : null
        ignoreUnknownSignals: true
        function onSetZoomValue(zoomValue) { zoomItem.zoomValue = zoomValue }
    }

    ZoomCombo {
        id: zoomCombo
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: zoomItem.zoomComboVisible
        isFitToWidth: zoomItem.isFitToWidth
        isFitToHeight: zoomItem.isFitToHeight
        onAccepted: {
            if (editText === fitWidthText) {
                editText = StringUtils.addPercent(ZoomHelper.calcFitWidth())
                zoomItem.fitTo(TabPageState.ZoomMode.FitToWidth)
            } else if (editText === fitHeightText) {
                editText = StringUtils.addPercent(ZoomHelper.calcFitHeight())
                zoomItem.fitTo(TabPageState.ZoomMode.FitToHeight)
            } else if (editText !== "") {
                zoomItem.zoomValue = StringUtils.removePercent(editText)
            }
            zoomItem.refreshText()
            zoomItem.focusPages()
        }
    }
    Binding {
        target: zoomCombo
        property: "showFitEntries"
        value: zoomItem.showControlsInComboBox
        when: customizationManager.getAvailable("changeFitToConnection", CommonConstants.controlAvailableTypes.enabled)
    }
    StyledButton {
        id: zoomInButton
        objectName: "zoomInButton"
        width: CommonConstants.toolbarButtonWidth
        height: CommonConstants.toolbarButtonHeight
        iconWidth: CommonConstants.toolbarIconWidth
        iconHeight: CommonConstants.toolbarIconHeight
        anchors.right: zoomCombo.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: zoomItem.zoomInButtonVisible
        resSource: visible ? "zoomIn" : ""
        onClicked: zoomItem.zoomIn()
        ToolTip { text: qsTr("Zoom in") + " (%1)".arg(guiController.getShortcutText(StandardKey.ZoomIn)) }
    }
    StyledButton {
        id: zoomOutButton
        objectName: "zoomOutButton"
        width: CommonConstants.toolbarButtonWidth
        height: CommonConstants.toolbarButtonHeight
        iconWidth: CommonConstants.toolbarIconWidth
        iconHeight: CommonConstants.toolbarIconHeight
        anchors.right: zoomInButton.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: zoomItem.zoomOutButtonVisible
        resSource: visible ? "zoomOut" : ""
        onClicked: zoomItem.zoomOut()
        ToolTip { text: qsTr("Zoom out") + " (%1)".arg(guiController.getShortcutText(StandardKey.ZoomOut)) }
    }
}
