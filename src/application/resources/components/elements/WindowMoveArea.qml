import QtQuick 2.12

// Fills a frameless window and asks to move it while the mouse is dragged: each request is
// the distance of the mouse from the point where it was pressed.
MouseArea {
    id: root

    signal moveRequested(int dx, int dy)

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
    onMouseXChanged: if (moving) root.moveRequested(mouseX - pressPoint.x, 0)
    onMouseYChanged: if (moving) root.moveRequested(0, mouseY - pressPoint.y)
}
