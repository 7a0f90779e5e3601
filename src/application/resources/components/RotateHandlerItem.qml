import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// The handle above an image control that turns the image about its centre.
MouseArea {
    id: handler

    property var control
    // Angles closer than this snap to the nearest magnetic angle.
    readonly property real snapDistance: 2

    width: CommonConstants.rotateHandlerSize + 6
    height: width
    hoverEnabled: true

    // Degrees of the point about the image's centre, both in page coordinates: 0 points up,
    // clockwise positive.
    function angleAt(mouse) {
        var image = control.image
        var page = image.parent
        var centre = image.mapToItem(page, image.width / 2, image.height / 2)
        var point = mapToItem(page, mouse.x, mouse.y)
        var angle = Math.atan2(point.x - centre.x, -(point.y - centre.y)) * 180 / Math.PI
        var magnetic = CommonConstants.magneticAngles
        for (var i = 0; i < magnetic.length; ++i)
            if (Math.abs(angle - magnetic[i]) < snapDistance)
                return magnetic[i]
        return angle
    }

    onEntered: if (!pressed) guiController.setCustomCursor("Rotate")
    onPressed: control.isRotateStarted = true
    onReleased: {
        control.isRotateStarted = false
        if (!containsMouse)
            guiController.restoreDefaultCursor()
    }
    onPositionChanged: if (pressed) control.image.rotation = angleAt(mouse)

    Rectangle {
        anchors.centerIn: parent
        width: CommonConstants.rotateHandlerSize
        height: width
        radius: width / 2
        color: "white"
        border.width: 1
        border.color: "#4296f6"
    }
}
