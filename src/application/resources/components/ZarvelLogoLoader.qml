import QtQuick 2.12

// Four dots around the parent's centre that cycle through the brand's blues while visible.
Item {
    id: root
    property int circleWidth: 10
    property int circleHeight: 10
    property int distanceBetweenCircles: 6
    readonly property var colors: ["#1C73E8", "#BFD7F8", "#8CB7F2", "#4088EA"]

    anchors.fill: parent

    // The owner calls this when its size changes.
    function placePreview() {
        var w = width, h = height, cw = circleWidth, ch = circleHeight, d = distanceBetweenCircles
        top.x = w / 2 - cw / 2
        top.y = h / 2 - (ch + d / 2)
        left.x = w / 2 - (cw + d / 2)
        left.y = h / 2 - ch / 2
        bottom.x = w / 2 - cw / 2
        bottom.y = h - ch - (h / 2 - (ch + d / 2))
        right.x = w - cw - (w / 2 - (cw + d / 2))
        right.y = h / 2 - ch / 2
    }
    Component.onCompleted: placePreview()

    LogoDot { id: top; first: 0 }
    LogoDot { id: left; first: 1 }
    LogoDot { id: bottom; first: 2 }
    LogoDot { id: right; first: 3 }
}
