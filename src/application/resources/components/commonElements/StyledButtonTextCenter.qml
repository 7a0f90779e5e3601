import QtQuick 2.12

// Icon at the left edge, text centred in the rest.
StyledButton {
    id: root
    backgroundComponent: Rectangle {
        color: root.currentBackgroundColor
        border.width: root.borderWidth
        border.color: root.pressed ? root.borderColorPressed
                                   : root.hovered ? root.borderColorHover : root.borderColor
        radius: root.borderRadius
    }
    labelComponent: Item {
        Image {
            id: icon
            objectName: "icon"
            source: root.iconSource
            visible: root.iconSource !== ""
            width: root.iconWidth > 0 ? root.iconWidth : implicitWidth
            height: root.iconHeight > 0 ? root.iconHeight : implicitHeight
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "label"
            anchors.left: icon.visible ? icon.right : parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.text
            textFormat: Text.PlainText
            color: root.currentTextColor
            font.family: root.fontFamily
            font.pixelSize: root.fontSize
        }
    }
}
