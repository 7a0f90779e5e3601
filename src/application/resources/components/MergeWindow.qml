import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 1.6
import com.zarvel.qmlitems 1.0
import com.zarvel.qmlmodels 1.0
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/StringUtils.js" as StringUtils

// The merge window's content: the files to merge (dropped or chosen), in the order the user
// gives them, and Merge. The controller checks and merges; this file only reports requests.
// While a merge runs the list holds still, its progress shows and Cancel stops it.
Item {
    id: root

    // Set by the host while a merge runs: the images converted so far, of how many.
    property bool merging: false
    property int imagesConverted: 0
    property int imagesTotal: 0

    signal closeWindowRequested()
    signal translateWindowRequested(int dx, int dy)
    signal appendFilesByFileExplorerRequested()
    signal appendFilesByDropRequested(var urls)
    signal mergeFilesRequested()
    signal cancelMergeRequested()

    width: 838
    height: 562

    function hasSupportedFile(urls) {
        var names = String(urls).split(",")
        for (var i = 0; i < names.length; ++i)
            if (StringUtils.isExtensionSupported(fileUtils.fileExtension(names[i])))
                return true
        return false
    }

    WindowMoveArea {
        onMoveRequested: root.translateWindowRequested(dx, dy)
    }

    Rectangle {
        anchors.fill: parent
        color: CommonConstants.dialogWindowColor
        border.color: CommonConstants.borderColor
        border.width: 1
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        enabled: !root.merging
        onEntered: drag.accepted = drag.hasUrls && root.hasSupportedFile(drag.urls)
        onDropped: root.appendFilesByDropRequested(drop.urls)
    }

    DashedBorderRect {
        objectName: "dropZone"
        anchors.fill: parent
        anchors.topMargin: 38
        anchors.rightMargin: 30
        anchors.bottomMargin: 30
        anchors.leftMargin: 30
        borderWidth: 1
        radius: 12
        color: enabled ? "#4088ea" : "#b5d9ff"
        visible: !fileList.visible

        Text {
            objectName: "dropText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 215
            text: qsTr("Drop file there or")
            font.family: "Verdana"
            font.pixelSize: 13
            color: "#5c647e"
        }
    }

    FileListView {
        id: fileList
        objectName: "fileList"
        z: 1
        anchors.fill: parent
        anchors.topMargin: 53
        anchors.rightMargin: 30
        anchors.bottomMargin: 82
        anchors.leftMargin: 30
        radius: 12
        model: filesListModel
        visible: filesListModel.rowCount() > 0
        enabled: !root.merging

        Connections {
            target: filesListModel
            function onRowsInserted(parent, first, last) { fileList.visible = true }
            function onRowsRemoved(parent, first, last) {
                if (filesListModel.rowCount() === 0)
                    fileList.visible = false
            }
        }
    }

    CloseWindowButton {
        objectName: "closeButton"
        onClicked: root.closeWindowRequested()
    }

    SelectFileButton {
        objectName: "selectButton"
        listShown: fileList.visible
        centeredPosition: Qt.point(339, 281)
        movedPosition: Qt.point(472, 509)
        enabled: !root.merging
        onClicked: root.appendFilesByFileExplorerRequested()
    }

    Text {
        objectName: "mergeProgressText"
        anchors.left: parent.left
        anchors.leftMargin: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 31
        width: 420
        visible: root.merging
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: root.imagesTotal > 0 ? qsTr("Preparing images: %1 of %2").arg(root.imagesConverted).arg(root.imagesTotal)
                                   : qsTr("Merging...")
        font.family: "Verdana"
        font.pixelSize: 13
        color: "#5c647e"
    }

    Rectangle {
        objectName: "mergeProgressBar"
        anchors.left: parent.left
        anchors.leftMargin: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        width: 420
        height: 4
        radius: 2
        visible: root.merging && root.imagesTotal > 0
        color: "#e8eaed"

        Rectangle {
            width: root.imagesTotal > 0 ? parent.width * root.imagesConverted / root.imagesTotal : 0
            height: parent.height
            radius: parent.radius
            color: CommonConstants.normalButtonColor
        }
    }

    StyledButtonTextCenter {
        objectName: "mergeButton"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 25
        width: 160
        height: 28
        borderRadius: 16
        visible: fileList.visible && !root.merging
        text: qsTr("Merge")
        fontFamily: "Verdana"
        fontSize: 14
        defaultTextColor: CommonConstants.whiteTextColor
        hoveredTextColor: CommonConstants.whiteTextColor
        pressedTextColor: CommonConstants.whiteTextColor
        defaultBackgroundColor: CommonConstants.normalButtonColor
        hoveredBackgroundColor: CommonConstants.hoveredButtonColor
        pressedBackgroundColor: CommonConstants.pressedButtonColor
        onClicked: root.mergeFilesRequested()
    }

    StyledButtonTextCenter {
        objectName: "cancelMergeButton"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 25
        width: 160
        height: 28
        borderRadius: 16
        visible: root.merging
        text: qsTr("Cancel")
        fontFamily: "Verdana"
        fontSize: 14
        defaultTextColor: CommonConstants.whiteTextColor
        hoveredTextColor: CommonConstants.whiteTextColor
        pressedTextColor: CommonConstants.whiteTextColor
        defaultBackgroundColor: CommonConstants.normalButtonColor
        hoveredBackgroundColor: CommonConstants.hoveredButtonColor
        pressedBackgroundColor: CommonConstants.pressedButtonColor
        onClicked: root.cancelMergeRequested()
    }
}
