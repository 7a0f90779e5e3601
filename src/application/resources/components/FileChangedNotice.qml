import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// A bar over the pages while another program's change of the document's file waits for the
// user: read the file again in this tab, or keep the document as it is open here. A file that
// is gone cannot be read again; a version the program no longer has whole (the file rewritten
// in place, without a private copy) cannot be kept, only saved elsewhere as it is.
Rectangle {
    id: notice
    objectName: "fileChangedNotice"

    // The model's DocumentFile.
    property var file: null
    property bool hasChanges: false

    signal reloadRequested()
    signal saveAsRequested()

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
        readonly property string name: notice.file ? notice.file.fileName : ""
        text: notice.file && notice.file.gone
              ? qsTranslate("FileChangedNotice", "\"%1\" has been moved or deleted. Saving writes it anew.").arg(name)
              : notice.file && notice.file.versionLost
                ? qsTranslate("FileChangedNotice", "\"%1\" has been rewritten by another program, and pages not read yet are lost from this version. Save what is shown under another name, or reload.").arg(name)
                : qsTranslate("FileChangedNotice", "\"%1\" has been changed by another program.").arg(name)
                  + (notice.hasChanges ? " " + qsTranslate("FileChangedNotice", "Reloading it drops your changes.") : "")
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        MessageDialogButton {
            objectName: "saveAsButton"
            visible: notice.file !== null && notice.file.versionLost
            text: qsTranslate("FileChangedNotice", "Save As…")
            isTextStretchToButton: true
            onClicked: notice.saveAsRequested()
        }
        MessageDialogButton {
            objectName: "reloadButton"
            visible: notice.file === null || !notice.file.gone
            text: qsTranslate("FileChangedNotice", "Reload")
            isTextStretchToButton: true
            defaultTextColor: CommonConstants.whiteTextColor
            defaultBackgroundColor: CommonConstants.normalButtonColor
            borderColor: CommonConstants.normalButtonColor
            onClicked: notice.reloadRequested()
        }
        MessageDialogButton {
            objectName: "keepButton"
            visible: notice.file === null || !notice.file.versionLost
            text: qsTranslate("FileChangedNotice", "Keep this version")
            isTextStretchToButton: true
            onClicked: if (notice.file) notice.file.keepOpenVersion()
        }
    }
}
