import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// One card of the start page's document grid.
StartPageDocumentDelegate {
    id: root
    objectName: "recentFilesDelegate"

    signal removeFromCloudRequested()
    onCloudRemovalRequested: removeFromCloudRequested()

    width: 180
    height: 208
    radius: 8
    color: isDisabled ? "#F2F3F5" : (documentSelected || pressed) ? "#F0F5FE" : hovered ? "#E8EAED" : "#F2F3F5"
    border.width: documentSelected && !isDisabled ? 2 : 0
    border.color: "#1C73E8"

    Image {
        objectName: "recentFileGridCheckBox"
        x: 10
        y: 10
        width: 18
        height: 18
        visible: root.hovered
        source: "qrc:/res/StartPageCheckBox_" + (root.documentSelected ? "checked_" : "")
                + (root.isDisabled ? "disabled" : root.pressed ? "pressed" : "hover") + ".png"
    }
    StyledButton {
        objectName: "recentFileGridMoreButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        width: 20
        height: 20
        iconWidth: 20
        iconHeight: 20
        resSource: "moreVertical"
        visible: root.hovered || hovered
        enabled: !root.isDisabled
        onClicked: root.showContextMenu()
    }
    StartPagePreview {
        objectName: "recentFileGridPreview"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        width: 100
        height: 100
        source: root.previewSource
        Rectangle {
            anchors.fill: parent
            color: root.color
            opacity: 0.4
            visible: root.isDisabled
        }
    }
    StartPageFileName {
        x: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 25
        width: 108
        height: 32
        font.pixelSize: 13
        lines: 2
        fullText: root.filename
        searchText: root.selectedSearchText
        dimmed: root.isDisabled
    }
    StartPageDocumentBadge {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 25
        documentState: root.documentState
        onUpload: root.upload()
        onDownload: root.download()
        onSync: root.sync()
        onCancel: root.cancel()
    }
    StartPageProgressBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 9
        width: parent.width - 16
        height: 6
        value: root.syncingProgressValue
        visible: root.documentState === CommonConstants.documentStates.Syncing
    }
}
