import QtQuick 2.12
import QtQuick.Window 2.12
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/StringUtils.js" as StringUtils

// The progress of a conversion: a busy mark and the status while it runs, then the finished
// mark and the button that opens the results. Errors of the conversion are shown from here.
Window {
    id: root

    property var windowController: null
    readonly property bool running: windowController ? windowController.convertationRunning : false
    readonly property bool converted: windowController ? windowController.hasConvertedFiles : false
    readonly property bool failed: windowController ? windowController.hasFailedFiles : false

    signal openFilesRequested()
    signal closeWindowRequested()
    signal cancelConvertationRequested()

    function reportError(text) {
        guiLogsController.logError(text)
    }

    function createDialog(file, properties) {
        var component = Qt.createComponent(file)
        if (component.status !== Component.Ready) {
            if (component.status === Component.Error)
                reportError("Error: " + component.errorString())
            return null
        }
        var dialog = component.createObject(root, properties)
        if (dialog === null)
            reportError("Error: can't create object " + file)
        return dialog
    }

    function showMessageDialog(msg) {
        var dialog = createDialog("ErrorDialog.qml", {
            descriptionText: StringUtils.escapeMarkup(msg),
            dialogType: CommonConstants.dialogType.ConvertDialog
        })
        if (dialog === null)
            return
        // After an error with no results the list is shown again; results stay on show.
        dialog.closing.connect(function() {
            if (!root.running && !root.converted)
                root.closeWindowRequested()
        })
    }

    function askToCancel() {
        createDialog("MessageDialog.qml", {
            messageText: qsTr("Are you sure to cancel convertation?"),
            visibleButtons: "OkCancel",
            okHandler: function() { root.cancelConvertationRequested() },
            okButtonTextGetter: function() { return qsTr("Abort convertation") },
            cancelButtonTextGetter: function() { return qsTr("Continue convertation") }
        })
    }

    title: " "
    width: 414
    height: 132
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Window | Qt.WindowTitleHint | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    visible: true

    Component.onCompleted: {
        openButton.text = windowController && windowController.destComboboxText === "PDF"
                ? qsTr("Open file") : qsTr("Open folder")
    }

    Rectangle {
        anchors.fill: parent
        color: CommonConstants.dialogWindowColor
        border.width: 1
        border.color: CommonConstants.borderColor

        Item {
            x: 30
            y: 30
            width: 46
            height: 46
            visible: root.running

            ZarvelLogoLoader {
                id: loader
                objectName: "busyMark"
                circleWidth: 17
                circleHeight: 17
                distanceBetweenCircles: 12
                Component.onCompleted: placePreview()
            }
        }

        Image {
            objectName: "finishedMark"
            x: 28
            y: 28
            width: 48
            height: 48
            // A batch that left files behind does not end under the success tick.
            source: root.failed ? "qrc:/Icons/red_exclamation.png" : "qrc:/Icons/circle_checked.png"
            fillMode: Image.PreserveAspectFit
            visible: !root.running
        }

        Text {
            id: status
            objectName: "status"
            x: 100
            y: text.indexOf("\n") >= 0 ? 36 : 44
            width: parent.width - x - 32
            text: root.windowController ? root.windowController.progressStatus : ""
            textFormat: Text.PlainText
            // Two lines fit above the button; a long list of files that failed is cut short.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: "Verdana"
            font.pixelSize: 13
            lineHeight: 1.4
            color: CommonConstants.blackTextColor
        }

        // Pages done of pages, for conversions that go a page at a time.
        Text {
            objectName: "pages"
            x: 100
            y: 84
            width: parent.width - x - 32
            visible: root.running && text !== ""
            text: {
                var c = root.windowController
                if (!c || c.pagesTotal <= 0)
                    return ""
                return qsTr("%1 of %2 pages").arg(Number(c.pagesDone).toLocaleString(Qt.locale(), "f", 0))
                                             .arg(Number(c.pagesTotal).toLocaleString(Qt.locale(), "f", 0))
            }
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 12
            color: CommonConstants.blackTextColor
        }

        CloseWindowButton {
            objectName: "closeButton"
            onClicked: {
                if (root.running)
                    root.askToCancel()
                else
                    root.closeWindowRequested()
            }
        }

        StyledButton {
            id: openButton
            objectName: "openButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: 108
            height: 28
            visible: !root.running
            fontFamily: "Verdana"
            fontSize: 13
            isTextStretchToButton: true
            defaultTextColor: CommonConstants.whiteTextColor
            hoveredTextColor: CommonConstants.whiteTextColor
            pressedTextColor: CommonConstants.whiteTextColor
            defaultBackgroundColor: CommonConstants.normalButtonColor
            hoveredBackgroundColor: CommonConstants.hoveredButtonColor
            pressedBackgroundColor: CommonConstants.pressedButtonColor
            borderRadius: 14
            borderWidth: 2
            borderColor: CommonConstants.normalButtonColor
            borderColorHover: CommonConstants.hoveredButtonColor
            borderColorPressed: CommonConstants.pressedButtonColor
            onClicked: root.openFilesRequested()
        }
    }
}
