import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 2.12
import QtGraphicalEffects 1.12
import com.zarvel.qmlitems 1.0
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/StringUtils.js" as StringUtils

// The convert window's content: the source and target format boxes, the files to convert
// (dropped or chosen), the merge choice and Convert; a progress window while it runs. The
// controller ("windowController") holds every state; this file shows it and sends requests.
Item {
    id: convertWindow

    property bool isMergeChecked: false
    property var controller: windowController
    readonly property bool progressActive: progressLoader.active
    readonly property var filesModel: controller ? controller.model() : null

    signal windowClosing()
    signal moveWindowRequested(int dx, int dy)
    signal convertFilesRequested(bool isMergeChecked)
    signal appendFilesByDragRequested(var urls)
    signal appendFilesByFileExplorerRequested(var urls)
    signal openConvertedFilesRequested()
    signal cancelConvertationRequested()
    signal handleSourceComboboxItemSelectRequested(int index)
    signal handleDestComboboxItemSelectRequested(int index)

    width: 838
    height: 646
    visible: true

    function hasSeveralFiles() {
        return filesModel !== null && filesModel.rowCount() > 1
    }

    // While a format pop-up is open the rest of the window rests.
    function setLight() {
        setControlsEnabled(false)
        mergeCheckBox.enabled = false
    }
    function setNormal() {
        setControlsEnabled(true)
        mergeCheckBox.enabled = hasSeveralFiles()
    }
    function setControlsEnabled(enabled) {
        dropZone.enabled = enabled
        selectButton.enabled = enabled
        convertButton.enabled = enabled
        mergeLabel.enabled = enabled
        dropText.enabled = enabled
        dropArea.enabled = Qt.binding(function() { return enabled && !convertWindow.progressActive })
        fileList.enabled = Qt.binding(function() { return enabled && !convertWindow.progressActive })
    }

    function logComponentError(component) {
        if (component.status === Component.Error)
            guiLogsController.logError("Error: " + component.errorString())
    }

    function showError(message) {
        var component = Qt.createComponent("ErrorDialog.qml")
        if (component.status !== Component.Ready) {
            logComponentError(component)
            return
        }
        component.createObject(convertWindowWidget, {
            descriptionText: StringUtils.escapeMarkup(message),
            dialogType: CommonConstants.dialogType.Large
        })
    }

    function openFileDialog() {
        var component = Qt.createComponent("FileDialogCustom.qml")
        if (component.status !== Component.Ready) {
            logComponentError(component)
            return
        }
        var dialog = component.createObject(convertWindow, { modality: Qt.WindowModal })
        if (dialog === null) {
            guiLogsController.logError("Error: can't create object FileDialogCustom.qml")
            return
        }
        dialog.onAcceptedHandler = convertWindow.appendFilesByFileExplorerRequested
        dialog.setModeOpenFiles()
        dialog.setFormat(sourceBox.displayText.toLowerCase())
        dialog.open()
    }

    Connections {
        target: convertWindow.controller
        function onConvertationRunningChanged(isRunning) {
            if (isRunning)
                progressLoader.active = true
        }
        function onModelEmpty() {
            if (!convertWindow.progressActive)
                fileList.visible = false
        }
        function onShowErrorMessage(message) {
            if (message === "")
                return
            if (convertWindow.progressActive && progressLoader.item)
                progressLoader.item.showMessageDialog(message)
            else
                convertWindow.showError(message)
        }
    }

    WindowMoveArea {
        onMoveRequested: convertWindow.moveWindowRequested(dx, dy)
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: CommonConstants.dialogWindowColor
        opacity: convertWindow.progressActive ? 0.4 : 1
        border.width: 1
        border.color: convertWindow.progressActive ? CommonConstants.borderColor : "#4f9ff6"
    }

    ConvertComboBox {
        id: sourceBox
        objectName: "sourceComboBox"
        x: 30
        y: 45
        displayText: convertWindow.controller ? convertWindow.controller.sourceComboboxText : ""
        model: convertWindow.controller ? convertWindow.controller.sourceComboboxModel : []
        enabled: !convertWindow.progressActive && count > 1
        popupOpenedHandler: convertWindow.setLight
        popupClosedHandler: convertWindow.setNormal
        onActivated: convertWindow.handleSourceComboboxItemSelectRequested(index)
    }

    Image {
        objectName: "formatsLine"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: sourceBox.verticalCenter
        source: "qrc:/res/convertWindowLine.png"
    }

    ConvertComboBox {
        id: destBox
        objectName: "destComboBox"
        anchors.right: parent.right
        anchors.rightMargin: 30
        y: 45
        displayText: convertWindow.controller ? convertWindow.controller.destComboboxText : ""
        model: convertWindow.controller ? convertWindow.controller.destComboboxModel : []
        enabled: !convertWindow.progressActive && count > 1
        popupOpenedHandler: convertWindow.setLight
        popupClosedHandler: convertWindow.setNormal
        onActivated: convertWindow.handleDestComboboxItemSelectRequested(index)
    }

    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        enabled: !convertWindow.progressActive
        onEntered: {
            if (!drag.hasUrls) {
                drag.accepted = false
                return
            }
            drag.accepted = convertWindow.controller.isFilesContainsSupportedExt(drag.urls)
        }
        onDropped: convertWindow.appendFilesByDragRequested(drop.urls)
    }

    DashedBorderRect {
        id: dropZone
        objectName: "dropZone"
        anchors.fill: parent
        anchors.topMargin: 121
        anchors.rightMargin: 30
        anchors.bottomMargin: 30
        anchors.leftMargin: 30
        borderWidth: 1
        radius: 12
        color: enabled ? "#4088ea" : "#b5d9ff"
        visible: !fileList.visible

        Text {
            id: dropText
            objectName: "dropText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 216
            text: qsTr("Drop file there or")
            font.family: "Verdana"
            font.pixelSize: 13
            color: enabled ? "#414347" : "#e7e8ec"
        }
    }

    FileListView {
        id: fileList
        objectName: "fileList"
        anchors.fill: parent
        anchors.topMargin: 119
        anchors.rightMargin: 30
        anchors.bottomMargin: 82
        anchors.leftMargin: 30
        radius: 12
        model: convertWindow.filesModel
        enabled: !convertWindow.progressActive
        visible: false
        z: convertWindow.progressActive ? 0 : 1

        Connections {
            target: convertWindow.filesModel
            function onRowsInserted(parent, first, last) {
                fileList.visible = true
                mergeCheckBox.enabled = convertWindow.hasSeveralFiles()
            }
            function onRowsRemoved(parent, first, last) {
                if (!convertWindow.hasSeveralFiles()) {
                    convertWindow.isMergeChecked = false
                    mergeCheckBox.enabled = false
                }
            }
        }
        Component.onCompleted: {
            if (convertWindow.filesModel && convertWindow.filesModel.rowCount() > 0) {
                visible = true
                mergeCheckBox.enabled = convertWindow.hasSeveralFiles()
            }
        }
    }

    StyledButtonTextRight {
        id: mergeCheckBox
        objectName: "mergeCheckBox"
        anchors.top: fileList.bottom
        anchors.topMargin: 33
        anchors.left: fileList.left
        width: 33 + mergeLabel.width
        height: 18
        enabled: false
        visible: fileList.visible
        isRatherIconLeftSide: true
        iconWidth: 18
        iconHeight: 18
        resSource: convertWindow.isMergeChecked ? "convertWindowCheckBoxChecked" : "convertWindowCheckBox"
        onClicked: convertWindow.isMergeChecked = !convertWindow.isMergeChecked
    }
    Text {
        id: mergeLabel
        objectName: "mergeLabel"
        anchors.right: mergeCheckBox.right
        anchors.verticalCenter: mergeCheckBox.verticalCenter
        text: qsTr("Merge files")
        font.family: "Verdana"
        font.pixelSize: 13
        color: enabled && mergeCheckBox.enabled ? "#414347" : "#e7e8ec"
        visible: fileList.visible
    }

    CloseWindowButton {
        objectName: "closeButton"
        onClicked: {
            convertationStatisticsController.trackCloseConvertWindow()
            convertWindow.windowClosing()
        }
    }

    SelectFileButton {
        id: selectButton
        objectName: "selectButton"
        listShown: fileList.visible
        // 339 and 208 pixels from the right edge, 249 and 25 from the bottom.
        centeredPosition: Qt.point(convertWindow.width - 339 - width, convertWindow.height - 249 - height)
        movedPosition: Qt.point(convertWindow.width - 208 - width, convertWindow.height - 25 - height)
        onClicked: convertWindow.openFileDialog()
    }

    StyledButtonTextCenter {
        id: convertButton
        objectName: "convertButton"
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 25
        width: 160
        height: 28
        borderRadius: 16
        visible: fileList.visible
        text: qsTr("Convert")
        fontFamily: "Verdana"
        fontSize: 13
        defaultTextColor: CommonConstants.whiteTextColor
        hoveredTextColor: CommonConstants.whiteTextColor
        pressedTextColor: CommonConstants.whiteTextColor
        disabledTextColor: CommonConstants.whiteTextColor
        defaultBackgroundColor: CommonConstants.normalButtonColor
        hoveredBackgroundColor: CommonConstants.hoveredButtonColor
        pressedBackgroundColor: CommonConstants.pressedButtonColor
        disabledBackgroundColor: "#b5d9ff"
        onClicked: convertWindow.convertFilesRequested(convertWindow.isMergeChecked)
    }

    Loader {
        id: progressLoader
        objectName: "progressLoader"
        active: false
        sourceComponent: Component {
            ConvertProgressWindow {
                windowController: convertWindow.controller
                onOpenFilesRequested: {
                    progressLoader.active = false
                    convertWindow.windowClosing()
                    convertWindow.openConvertedFilesRequested()
                }
                // The window closes once every file converted; files that failed stay listed.
                onCloseWindowRequested: {
                    convertWindow.setNormal()
                    progressLoader.active = false
                    if (!convertWindow.controller.convertationRunning && convertWindow.controller.model().rowCount() === 0)
                        convertWindow.windowClosing()
                }
                onCancelConvertationRequested: {
                    convertWindow.cancelConvertationRequested()
                    progressLoader.active = false
                }
            }
        }
    }

    Rectangle {
        objectName: "dimming"
        anchors.fill: parent
        color: "black"
        opacity: 0.4
        visible: convertWindow.progressActive
    }
}
