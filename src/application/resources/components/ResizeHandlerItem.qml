import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// A corner handle of an image control; dragging it resizes the image about the opposite corner.
MouseArea {
    id: handler

    property var control
    property string basePoint
    property int cursorAngle: 0

    width: CommonConstants.rectangleHandlerSize + CommonConstants.mouseAreaCensorityCorrecting
    height: width
    anchors.margins: CommonConstants.resizerMargin
    hoverEnabled: true

    onEntered: guiController.setCustomCursor("SizeDrag", cursorAngle + control.image.rotation)
    onExited: if (!pressed) guiController.restoreDefaultCursor()
    onReleased: if (!containsMouse) guiController.restoreDefaultCursor()
    onPositionChanged: {
        if (!pressed)
            return
        control.image.resizeObj(mouse.x - width / 2, mouse.y - height / 2, basePoint)
        control.updateVisibleSize()
    }

    Rectangle {
        anchors.centerIn: parent
        width: CommonConstants.rectangleHandlerSize
        height: width
        color: "white"
        border.width: 2
        border.color: "#4296f6"
        // Smooth edges when the image control is turned.
        antialiasing: true
    }
}
