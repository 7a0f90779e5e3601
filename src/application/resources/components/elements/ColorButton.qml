import QtQuick 2.12
import QtQuick.Controls 2.5

// A round colour swatch; a blue ring shows while it is hovered, pressed or checked.
Button {
    id: button
    property color backgroundColor: "transparent"
    property color borderColor: "transparent"
    readonly property bool ringShown: hovered || pressed || checked

    checkable: true
    implicitWidth: 24
    implicitHeight: 24
    padding: 0

    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: button.ringShown ? 2 : 0
        border.color: "#4088ea"
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - (button.ringShown ? 8 : 4)
            height: width
            radius: width / 2
            color: button.backgroundColor
            border.width: 1
            border.color: button.borderColor
        }
    }
    contentItem: Item {}
}
