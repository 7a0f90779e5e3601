import QtQuick 2.12
import QtQuick.Controls 1.6
import QtQuick.Controls.Styles 1.4
import "../commonElements"

// Thin rounded scroll bars; the arrow buttons only while controlsVisible.
ScrollViewStyle {
    id: style
    property color borderColor: "#455d7c"
    property color backgroundColor: "#ffffff"
    property int scrollBarSize: 11
    property bool controlsVisible: true

    transientScrollBars: false
    frame: Item {}
    corner: Item {}
    handleOverlap: 0
    minimumHandleLength: 20

    handle: Item {
        implicitWidth: style.scrollBarSize
        implicitHeight: style.scrollBarSize
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 2
            anchors.topMargin: 2
            anchors.rightMargin: 1
            anchors.bottomMargin: 1
            radius: 4
            opacity: 0.6
            color: styleData.pressed ? "#515252" : styleData.hovered ? "#717272" : "#878888"
        }
    }
    scrollBarBackground: Rectangle {
        implicitWidth: style.scrollBarSize
        implicitHeight: style.scrollBarSize
        color: style.backgroundColor
        OneSideBorder {
            side: styleData.horizontal ? "top" : "left"
            color: style.borderColor
            opacity: 0.5
        }
    }
    incrementControl: ScrollArrow {
        iconName: styleData.horizontal ? "scrollRight" : "scrollDown"
        horizontal: styleData.horizontal
        pressed: styleData.pressed
        hovered: styleData.hovered
        size: style.controlsVisible ? style.scrollBarSize : 0
        color: style.backgroundColor
        borderColor: style.borderColor
    }
    decrementControl: ScrollArrow {
        iconName: styleData.horizontal ? "scrollLeft" : "scrollUp"
        horizontal: styleData.horizontal
        pressed: styleData.pressed
        hovered: styleData.hovered
        size: style.controlsVisible ? style.scrollBarSize : 0
        color: style.backgroundColor
        borderColor: style.borderColor
    }
}
