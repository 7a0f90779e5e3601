import QtQuick 2.12
import "qrc:/components"
import "qrc:/components/js/CommonConstants.js" as CommonConstants
import "qrc:/components/js/StringUtils.js" as StringUtils

// The root of every tab page: the start page or the document view, the tab's dialogs, its
// dimming while a merge or convert window of its window is open, and the shared tooltip.
Item {
    id: tabPageContent

    property var currentModel: (typeof pagesModel !== "undefined" && pagesModel) ? pagesModel : null
    property int documentId: currentModel ? currentModel.getDocumentId() : -1
    property bool isPageClipboardEmpty: modelController.isPagesClipboardEmpty
    property var sideBarState: CommonConstants.sideBarStates.Disabled

    signal setZoomValue(int zoomValue)

    QtObject {
        id: internal
        property bool isMergeOpenedInCurrentWindow: false
        property bool isConvertOpenedInCurrentWindow: false
        property var openFailuresDialog: null
    }

    function setDark() { tabPageDarkening.brightness = -0.4 }
    function setLight() { tabPageDarkening.brightness = 0.0 }

    // Exactly one tab shows each dialog: the active tab of the window that owns dialogs (the
    // active window, or the last active one while the program is in the background).
    function mayShowDialog() {
        return windowsController.isDialogOwner(applicationWindow) && tabPageState.isActiveView
    }

    function shortenedPath(path) {
        var text = String(path)
        if (text.length <= 40)
            return text
        return text.substring(0, 30) + "..." + text.substring(text.lastIndexOf(".") + 1)
    }

    function showDialog(file, properties) {
        if (!mayShowDialog())
            return null
        var component = Qt.createComponent(file)
        if (component.status !== Component.Ready) {
            if (component.status === Component.Error)
                console.debug("Error: " + component.errorString())
            return null
        }
        return component.createObject(applicationWindow, properties)
    }

    function couldNotOpen() { return qsTranslate("TabPageContent", "Could not open the file.") + "<br>" }

    Connections {
        target: modelController
        // Open errors come together: while their box is open, it tells the later ones too.
        function onOpenFailuresReported(lines) {
            var escaped = []
            for (var i = 0; i < lines.length; ++i)
                escaped.push(StringUtils.escapeMarkup(lines[i]))
            var text = escaped.join("<br>")
            if (internal.openFailuresDialog) {
                internal.openFailuresDialog.descriptionText = text
                return
            }
            var dialog = showDialog("ErrorDialog.qml", { descriptionText: text,
                                                         dialogType: CommonConstants.dialogType.Large })
            if (!dialog)
                return
            internal.openFailuresDialog = dialog
            dialog.closing.connect(function() {
                internal.openFailuresDialog = null
                modelController.openFailuresSeen()
            })
        }
        function onErrorDialogRequested(text) {
            showDialog("ErrorDialog.qml", { descriptionText: text, dialogType: CommonConstants.dialogType.Large })
        }
        function onFileExistsError(text, filePath, idx) {
            var model = currentModel
            showDialog("MessageDialog.qml", {
                messageText: text,
                visibleButtons: "OkCancel",
                okButtonTextGetter: function() { return qsTranslate("TabPageContent", "Overwrite") },
                okHandler: function() { modelController.savePagesToImages(model.getDocumentId(), [idx], filePath, true) }
            })
        }
        function onAppendError(filePath) {
            var dialog = showDialog("ErrorDialog.qml", {
                descriptionText: couldNotOpen() + StringUtils.escapeMarkup(shortenedPath(filePath)),
                dialogType: CommonConstants.dialogType.Large })
            if (dialog)
                dialog.closing.connect(function() { modelController.processUnopenedFiles() })
        }
        function onAppendErrors(filePaths) {
            var names = []
            for (var i = 0; i < filePaths.length; ++i)
                names.push(StringUtils.escapeMarkup(shortenedPath(filePaths[i])))
            var dialog = showDialog("ErrorDialog.qml", {
                descriptionText: qsTranslate("TabPageContent", "Could not open these files:") + "<br>" + names.join(", "),
                dialogType: CommonConstants.dialogType.Large })
            if (dialog)
                dialog.closing.connect(function() { modelController.processUnopenedFiles() })
        }
        function onPrintError() {
            showDialog("ErrorDialog.qml", { descriptionText: qsTranslate("TabPageContent", "Printer is not set."),
                                            dialogType: CommonConstants.dialogType.Large })
        }
        function onCreateNewFileError() {
            showDialog("ErrorDialog.qml", { descriptionText: qsTranslate("TabPageContent", "Could not create new file.") })
        }
    }

    Connections {
        target: applicationController
        function onShowDefaultAppDialog() {
            showDialog("SetDefaultApplicationDialog.qml", {
                yesHandler: function() { applicationController.setDefaultApp() },
                hideHandler: function(hide) { applicationController.hideDefaultAppDialog(hide) }
            })
        }
        function onErrorDialogRequested(text) {
            showDialog("ErrorDialog.qml", { descriptionText: text })
        }
    }

    Connections {
        target: windowsController
        function onMergeWindowShown() {
            if (applicationWindow.isActiveWindow()) {
                internal.isMergeOpenedInCurrentWindow = true
                setDark()
            }
        }
        function onMergeWindowClosing() {
            if (internal.isMergeOpenedInCurrentWindow) {
                internal.isMergeOpenedInCurrentWindow = false
                setLight()
            }
        }
        function onConvertWindowShown() {
            if (applicationWindow.isActiveWindow()) {
                internal.isConvertOpenedInCurrentWindow = true
                setDark()
            }
        }
        function onConvertWindowClosing() {
            if (internal.isConvertOpenedInCurrentWindow) {
                internal.isConvertOpenedInCurrentWindow = false
                setLight()
            }
        }
    }

    Rectangle {
        id: tabPageRoot
        anchors.fill: parent

        ContentLoader {
            id: rootLayout
            objectName: "rootLayout"
            anchors.fill: parent
            documentId: tabPageContent.documentId
        }

        Item {
            id: mainToolTip
            objectName: "mainToolTip"
            property string type: "simple"
            anchors.fill: parent
            visible: false

            // (x, y) is the mouse; controlTop and controlBottom bound the control it rests on.
            function showToolTip(text, x, y, controlTop, controlBottom) {
                toolTipLoader.active = true
                toolTipLoader.item.setText(text)
                toolTipLoader.item.setPositionAndSize(x, controlTop, controlBottom)
                visible = true
            }
            function hideToolTip() { visible = false }

            Loader {
                id: toolTipLoader
                anchors.fill: parent
                // Made with the first tip.
                active: false
                asynchronous: false
                sourceComponent: mainToolTip.type === "simple" ? simpleToolTip : balloonToolTip
            }
        }
    }

    // Drawn only while dimmed: shown, the effect renders the whole page into a layer of its own
    // in every frame, twice the cost of the page itself. It is made by address the first time the
    // page dims where OpenGL draws the scene: until then a tab does not read QtGraphicalEffects.
    Item {
        id: tabPageDarkening
        objectName: "tabPageDarkening"
        property real brightness: 0.0
        anchors.fill: tabPageRoot
        visible: brightness !== 0
        ShownOnce {
            anchors.fill: parent
            shown: tabPageDarkening.visible && GraphicsInfo.api === GraphicsInfo.OpenGL
            source: "TabPageDarkening.qml"
        }
    }

    // Qt's software renderer draws no shader effects: there a translucent black cover dims the
    // page as much.
    Rectangle {
        objectName: "tabPageDarkeningCover"
        anchors.fill: tabPageRoot
        color: "black"
        opacity: -tabPageDarkening.brightness
        visible: tabPageDarkening.visible && GraphicsInfo.api === GraphicsInfo.Software
    }

    // While the document is written, on the engine's thread, the page says so; clicks and keys
    // wait until it is written.
    Rectangle {
        objectName: "savingNotice"
        visible: !!tabPageContent.currentModel && tabPageContent.currentModel.saving === true
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: savingLabel.width + 24
        height: savingLabel.height + 12
        radius: 4
        color: "#323232"
        Text {
            id: savingLabel
            anchors.centerIn: parent
            color: "white"
            textFormat: Text.PlainText
            font.pixelSize: 13
            text: qsTranslate("TabPageContent", "Saving…")
        }
    }

    Component {
        id: simpleToolTip
        Item {
            function setText(text) { label.text = text }
            // Below the control, or above it where the tab ends; never over it.
            function setPositionAndSize(x, controlTop, controlBottom) {
                box.width = label.width + 20
                box.height = label.height + 3
                var gap = 4
                var left = Math.max(0, Math.min(x - box.width / 2, applicationWindow.width - box.width))
                var top = controlBottom + gap
                if (top + box.height > applicationWindow.height)
                    top = Math.max(0, controlTop - gap - box.height)
                box.x = left
                box.y = top
            }
            Rectangle {
                id: box
                objectName: "simpleToolTip"
                color: "#f8f8f8"
                border.width: 1
                border.color: "gray"
                Text {
                    id: label
                    anchors.centerIn: parent
                    color: "#000000"
                    textFormat: Text.PlainText
                    font.family: "Lucida Sans Unicode Regular"
                    font.pixelSize: 11
                }
            }
        }
    }

    Component {
        id: balloonToolTip
        Item {
            function setText(text) { label.text = text }
            // Above the control, its arrow pointing at it.
            function setPositionAndSize(x, controlTop, controlBottom) {
                baloon.width = label.width + 32
                baloon.height = label.height > 24 ? label.height + baloon.arrowHeight : 24 + baloon.arrowHeight
                var left = x - baloon.width / 2
                var top = controlTop - baloon.height
                var shifted = false
                if (left + baloon.width > applicationWindow.width) {
                    left = applicationWindow.width - baloon.width
                    shifted = true
                }
                if (left < 0) {
                    left = 0
                    shifted = true
                }
                if (top + baloon.height > applicationWindow.height)
                    top = applicationWindow.height - baloon.height
                if (top < 0)
                    top = controlBottom
                baloon.x = left
                baloon.y = top
                baloon.customArrowPosition = !shifted
                if (shifted)
                    baloon.arrowPosX = x - left
            }
            BaloonToolTip {
                id: baloon
                objectName: "balloonToolTip"
                arrowHeight: 8
                arrowWidth: 12
                radius: 9
                backGroundColor: "black"
                Text {
                    id: label
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -baloon.arrowHeight / 2
                    color: "white"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                }
            }
        }
    }
}
