import QtQuick 2.12
import QtQuick.Controls 1.6
import Statistics 1.0
import "styles"

// The menu of an image object.
Menu {
    id: root
    property var pageObjectTransformControl: parent

    style: ContextMenuStyleCustom {}

    function turn(degrees) {
        var image = pageObjectTransformControl.image
        image.rotation = image.rotation + degrees
    }

    MenuItem {
        objectName: "copyImageContextMenu"
        text: qsTr("Copy")
        enabled: !thisModel.isCopyTextAndGraphicsProtected()
        onTriggered: {
            statisticsController.trackCopyImage(CopyImage.ContextMenu)
            root.pageObjectTransformControl.copy()
        }
    }
    MenuItem {
        objectName: "deleteImageContextMenu"
        text: qsTr("Delete")
        onTriggered: root.pageObjectTransformControl.remove()
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Rotate left")
        onTriggered: root.turn(-90)
    }
    MenuItem {
        text: qsTr("Rotate right")
        onTriggered: root.turn(90)
    }
    MenuItem {
        text: qsTr("Rotate 180°")
        onTriggered: root.turn(180)
    }
}
