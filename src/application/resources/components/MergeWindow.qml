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
Item {
    id: root

    signal closeWindowRequested()
    signal translateWindowRequested(int dx, int dy)
    signal appendFilesByFileExplorerRequested()
    signal appendFilesByDropRequested(var urls)
    signal mergeFilesRequested()

    width: 838
    height: 562

    function hasSupportedFile(urls) {
        var names = String(urls).split(",")
        for (var i = 0; i < names.length; ++i)
            if (StringUtils.isExtensionSupported(fileUtils.fileExtension(names[i])))
                return true
        return false
    }

    MouseArea {
        // The pressed point, once the press has been taken (positions change before that).
        property point pressPoint
        property bool moving: false
        anchors.fill: parent
        onPressed: {
            pressPoint = Qt.point(mouse.x, mouse.y)
            moving = true
        }
        onReleased: moving = false
        onCanceled: moving = false
        onMouseXChanged: if (moving) root.translateWindowRequested(mouseX - pressPoint.x, 0)
        onMouseYChanged: if (moving) root.translateWindowRequested(0, mouseY - pressPoint.y)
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

        Connections {
            target: filesListModel
            function onRowsInserted(parent, first, last) { fileList.visible = true }
            function onRowsRemoved(parent, first, last) {
                if (filesListModel.rowCount() === 0)
                    fileList.visible = false
            }
        }
    }

    StyledButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.topMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: 6
        width: 20
        height: 20
        iconWidth: 20
        iconHeight: 20
        resSource: "closeWindowButton"
        onClicked: root.closeWindowRequested()
    }

    StyledButtonTextCenter {
        id: selectButton
        objectName: "selectButton"
        width: 160
        height: 28
        borderRadius: 16
        text: qsTr("Select file")
        fontFamily: "Verdana"
        fontSize: 13
        hoveredTextColor: CommonConstants.whiteTextColor
        pressedTextColor: CommonConstants.whiteTextColor
        hoveredBackgroundColor: CommonConstants.hoveredButtonColor
        pressedBackgroundColor: CommonConstants.pressedButtonColor
        state: fileList.visible ? "movedDown" : "centered"
        states: [
            State {
                name: "centered"
                PropertyChanges {
                    target: selectButton
                    x: 339
                    y: 281
                    defaultTextColor: CommonConstants.whiteTextColor
                    disabledTextColor: CommonConstants.whiteTextColor
                    defaultBackgroundColor: CommonConstants.normalButtonColor
                    disabledBackgroundColor: "#b5d9ff"
                    borderWidth: 0
                }
            },
            State {
                name: "movedDown"
                PropertyChanges {
                    target: selectButton
                    x: 472
                    y: 509
                    defaultTextColor: CommonConstants.blackTextColor
                    disabledTextColor: "#b5d9ff"
                    defaultBackgroundColor: CommonConstants.dialogWindowColor
                    disabledBackgroundColor: CommonConstants.dialogWindowColor
                    borderColor: CommonConstants.borderColor
                    borderColorHover: CommonConstants.hoveredButtonColor
                    borderColorPressed: CommonConstants.pressedButtonColor
                    borderWidth: selectButton.enabled ? 2 : 0
                }
            }
        ]
        onClicked: root.appendFilesByFileExplorerRequested()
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
        visible: fileList.visible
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
}
