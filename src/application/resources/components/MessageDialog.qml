import QtQuick 2.12
import QtQuick.Window 2.12
import "js/CommonConstants.js" as CommonConstants
import "commonElements"

// A question with up to three buttons; each runs its handler, then the box closes.
ActiveDialogWindow {
    id: root

    property string messageText: ""
    property string visibleButtons: ""
    property var okHandler: function() { root.close() }
    property var noHandler: function() { root.close() }
    property var cancelHandler: function() { root.close() }
    property var okButtonTextGetter: function() { return qsTranslate("MessageDialog", "OK") }
    property var noButtonTextGetter: function() { return qsTranslate("MessageDialog", "No") }
    property var cancelButtonTextGetter: function() { return qsTranslate("MessageDialog", "Cancel") }
    property bool okVisible: false
    property bool noVisible: false
    property bool cancelVisible: false
    property bool isTextStretchToButton: true

    function updateButtons() {
        okVisible = visibleButtons.indexOf("Ok") !== -1
        noVisible = visibleButtons.indexOf("No") !== -1
        cancelVisible = visibleButtons.indexOf("Cancel") !== -1
    }
    onVisibleButtonsChanged: updateButtons()
    Component.onCompleted: updateButtons()

    function run(handler) {
        handler()
        root.close()
    }
    function pressOk() {
        if (okVisible)
            run(okHandler)
    }

    title: " "
    width: 425
    height: 132
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal
    visible: true

    Rectangle {
        anchors.fill: parent
        color: CommonConstants.dialogWindowColor
        focus: true
        // Return, Enter and Space press OK; Escape is Cancel where there is one, else the close box.
        Keys.onReturnPressed: root.pressOk()
        Keys.onEnterPressed: root.pressOk()
        Keys.onSpacePressed: root.pressOk()
        Keys.onEscapePressed: root.run(root.cancelVisible ? root.cancelHandler : function() {})

        Text {
            objectName: "message"
            x: 28
            y: 32
            text: root.messageText
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 12
            color: CommonConstants.blackTextColor
            lineHeight: 1.4
        }

        MessageDialogButton {
            objectName: "noButton"
            anchors.left: parent.left
            anchors.leftMargin: 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            visible: root.noVisible
            text: root.noButtonTextGetter()
            isTextStretchToButton: root.isTextStretchToButton
            onClicked: root.run(root.noHandler)
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 12
            layoutDirection: Qt.platform.os === "osx" ? Qt.RightToLeft : Qt.LeftToRight

            MessageDialogButton {
                objectName: "okButton"
                visible: root.okVisible
                text: root.okButtonTextGetter()
                defaultTextColor: CommonConstants.whiteTextColor
                defaultBackgroundColor: CommonConstants.normalButtonColor
                borderColor: CommonConstants.normalButtonColor
                isTextStretchToButton: root.isTextStretchToButton
                onClicked: root.run(root.okHandler)
            }
            MessageDialogButton {
                objectName: "cancelButton"
                visible: root.cancelVisible
                text: root.cancelButtonTextGetter()
                isTextStretchToButton: root.isTextStretchToButton
                onClicked: root.run(root.cancelHandler)
            }
        }
    }
}
