import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// One row of the start page's document list.
StartPageDocumentDelegate {
    id: root

    property real filesListWidth: 0
    property string fileSizeStr: ""
    property bool isLastElement: false
    readonly property real dateXPosition: dateText.x
    readonly property real sizeXPosition: sizeShown ? sizeText.x : -1
    // Every row of the list has the same width, so these, and with them the columns, are the
    // same in every row whatever its name and path.
    readonly property real otherColumnsWidth: 10 + 18 + 20 + 40 + 14 + 32 + 24 + 125 + 24 + 20 + 16
    readonly property real sizeColumnWidth: 90 + 24
    readonly property real minimumNamesWidth: 160
    readonly property real minimumGapWidth: 24
    // The size column goes when the row gets too narrow for it.
    readonly property bool sizeShown: filesListWidth >= otherColumnsWidth + sizeColumnWidth + minimumNamesWidth
                                                        + minimumGapWidth
    readonly property real columnsWidth: otherColumnsWidth + (sizeShown ? sizeColumnWidth : 0)
    readonly property real namesWidth: Math.max(minimumNamesWidth,
                                                Math.min(filesListWidth - columnsWidth - minimumGapWidth, 400))

    signal removeFileFromCloudRequested()
    onCloudRemovalRequested: removeFileFromCloudRequested()

    height: 66
    implicitWidth: columnsWidth + namesWidth + minimumGapWidth
    width: Math.max(filesListWidth, implicitWidth)
    color: isDisabled ? "transparent" : (documentSelected || pressed) ? "#F0F5FE" : hovered ? "#F2F3F5" : "transparent"

    Rectangle {
        width: parent.width
        height: 1
        color: "#39434C"
        opacity: 0.1
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#39434C"
        opacity: 0.1
        visible: root.isLastElement
    }

    Row {
        id: row
        height: parent.height

        Item { width: 10; height: 1 }
        Image {
            objectName: "recentFileListCheckBox"
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            source: "qrc:/res/StartPageCheckBox_" + (root.documentSelected ? "checked_" : "")
                    + (root.isDisabled ? "disabled" : root.pressed ? "pressed" : root.hovered ? "hover" : "normal") + ".png"
        }
        Item { width: 20; height: 1 }
        StartPagePreview {
            objectName: "recentFileListPreview"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            source: root.previewSource
        }
        Item { width: 14; height: 1 }
        Column {
            id: names
            anchors.verticalCenter: parent.verticalCenter
            width: root.namesWidth
            StartPageFileName {
                id: nameField
                width: names.width - 5
                font.pixelSize: 13
                fullText: root.filename
                searchText: root.selectedSearchText
                dimmed: root.isDisabled
                toolTipClearOf: root
            }
            Text {
                id: pathText
                width: names.width
                text: root.fileSource
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: "Verdana"
                font.pixelSize: 12
                color: "#84909A"
                ToolTip {
                    text: root.fileSource
                    clearOf: root
                }
            }
        }
        Item {
            width: Math.max(root.minimumGapWidth, root.filesListWidth - root.columnsWidth - root.namesWidth)
            height: 1
        }
        StartPageDocumentBadge {
            anchors.verticalCenter: parent.verticalCenter
            documentState: root.documentState
            onUpload: root.upload()
            onDownload: root.download()
            onSync: root.sync()
            onCancel: root.cancel()
        }
        Item { width: 24; height: 1 }
        Text {
            id: dateText
            anchors.verticalCenter: parent.verticalCenter
            width: 125
            text: root.lastModifiedDateStr
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 13
            color: "#84909A"
        }
        Item { width: 24; height: 1 }
        Text {
            id: sizeText
            anchors.verticalCenter: parent.verticalCenter
            visible: root.sizeShown
            width: 90
            text: root.fileSizeStr
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 13
            color: "#84909A"
        }
        Item { width: 24; height: 1; visible: root.sizeShown }
        StyledButton {
            objectName: "recentFileListMoreButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            iconWidth: 20
            iconHeight: 20
            resSource: "moreVertical"
            enabled: !root.isDisabled
            onClicked: root.showContextMenu()
        }
        Item { width: 16; height: 1 }
    }

    StartPageProgressBar {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 6
        value: root.syncingProgressValue
        visible: root.documentState === CommonConstants.documentStates.Syncing
    }
}
