import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// A bar over the pages while another program's change of the document's file waits for the
// user: read the file again in this tab, or keep the document as it is open here.
Rectangle {
    id: notice
    objectName: "fileChangedNotice"

    // The model's DocumentFile.
    property var file: null
    property bool hasChanges: false

    signal reloadRequested()

    height: 44
    color: "#FFF6D5"
    border.width: 1
    border.color: "#E5C65A"

    // Clicks and the wheel stay with the bar, not the pages under it.
    MouseArea {
        anchors.fill: parent
        onWheel: wheel.accepted = true
    }
    Text {
        id: message
        objectName: "fileChangedText"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: buttons.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.family: CommonConstants.defaultFont
        font.pixelSize: 12
        color: CommonConstants.blackTextColor
        text: qsTranslate("FileChangedNotice", "\"%1\" has been changed by another program.")
                  .arg(notice.file ? notice.file.fileName : "")
              + (notice.hasChanges ? " " + qsTranslate("FileChangedNotice", "Reloading it drops your changes.") : "")
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        MessageDialogButton {
            objectName: "reloadButton"
            text: qsTranslate("FileChangedNotice", "Reload")
            isTextStretchToButton: true
            defaultTextColor: CommonConstants.whiteTextColor
            defaultBackgroundColor: CommonConstants.normalButtonColor
            borderColor: CommonConstants.normalButtonColor
            onClicked: notice.reloadRequested()
        }
        MessageDialogButton {
            objectName: "keepButton"
            text: qsTranslate("FileChangedNotice", "Keep this version")
            isTextStretchToButton: true
            onClicked: if (notice.file) notice.file.keepOpenVersion()
        }
    }
}
