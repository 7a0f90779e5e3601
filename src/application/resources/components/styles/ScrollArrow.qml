import QtQuick 2.12
import "../commonElements"

// An arrow button of the custom scroll bars; size 0 removes it.
Rectangle {
    property string iconName
    property bool horizontal
    property bool pressed
    property bool hovered
    property int size
    property color borderColor

    visible: size > 0
    implicitWidth: size
    implicitHeight: size

    OneSideBorder { side: horizontal ? "top" : "left"; color: borderColor; opacity: 0.5 }
    Image {
        anchors.centerIn: parent
        source: size > 0 ? "qrc:/res/%1_%2.png".arg(iconName).arg(pressed ? "pressed" : hovered ? "hover" : "normal") : ""
    }
}
