import QtQuick 2.12

// Icon at one edge, text beside it.
StyledButton {
    id: root

    property bool isRatherIconLeftSide: false
    property int marginFromIcon: 0
    property int marginToIcon: 0
    property int marginFromTextToButton: 0
    property real textVerticalCenterOffset: 0.0
    readonly property int shownIconWidth: iconWidth > 0 ? iconWidth : 0

    defaultTextColor: "#D5D7E0"
    hoveredTextColor: "#ffffff"
    pressedTextColor: "#4C9EF6"
    disabledTextColor: "#84888F"

    function stretchToText() {
        if (!isTextStretchToButton)
            return
        if (text === "")
            width = paintedTextWidth + shownIconWidth
        else if (implicitWidth < paintedTextWidth + marginFromTextToButton)
            width = paintedTextWidth + shownIconWidth + marginFromTextToButton
    }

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
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: root.isRatherIconLeftSide ? parent.left : undefined
            anchors.right: root.isRatherIconLeftSide ? undefined : parent.right
            anchors.leftMargin: root.marginToIcon
            anchors.rightMargin: root.marginToIcon
        }
        Text {
            objectName: "label"
            text: root.text
            textFormat: Text.PlainText
            color: root.currentTextColor
            font.family: root.fontFamily
            font.pixelSize: root.fontSize
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: root.textVerticalCenterOffset
            anchors.left: root.isRatherIconLeftSide ? icon.right : parent.left
            anchors.right: root.isRatherIconLeftSide ? parent.right : icon.left
            anchors.leftMargin: root.isRatherIconLeftSide ? root.marginFromIcon : 0
            anchors.rightMargin: root.isRatherIconLeftSide ? 0 : root.marginFromIcon
            horizontalAlignment: root.isRatherIconLeftSide ? Text.AlignLeft : Text.AlignRight
            elide: Text.ElideRight
        }
    }
}
