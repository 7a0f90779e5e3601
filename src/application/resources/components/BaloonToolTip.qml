import QtQuick 2.12

// A rounded balloon with an arrow at its bottom edge.
Item {
    id: root
    property int arrowHeight: 6
    property int arrowWidth: 12
    property color backGroundColor: "black"
    property int radius: 5
    property bool customArrowPosition: false
    property real arrowPosX: width / 2

    opacity: 0.75

    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()
    onArrowPosXChanged: canvas.requestPaint()
    onCustomArrowPositionChanged: canvas.requestPaint()
    onArrowWidthChanged: canvas.requestPaint()
    onArrowHeightChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            var context = getContext("2d")
            context.reset()
            context.fillStyle = root.backGroundColor
            var bodyHeight = height - root.arrowHeight
            var r = Math.min(root.radius, bodyHeight / 2, width / 2)
            context.beginPath()
            context.roundedRect(0, 0, width, bodyHeight, r, r)
            context.fill()
            var tip = root.customArrowPosition ? width / 2 : root.arrowPosX
            context.beginPath()
            context.moveTo(tip - root.arrowWidth / 2, bodyHeight)
            context.lineTo(tip + root.arrowWidth / 2, bodyHeight)
            context.lineTo(tip, height)
            context.closePath()
            context.fill()
        }
    }
}
