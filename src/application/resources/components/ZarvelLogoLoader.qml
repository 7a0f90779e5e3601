import QtQuick 2.12

// Four dots around the parent's centre that cycle through the brand's blues while visible.
// One animation moves all four: every thumbnail shows the dots until its preview comes, and a
// tab makes its first thumbnails together with its first page.
Item {
    id: root
    property int circleWidth: 10
    property int circleHeight: 10
    property int distanceBetweenCircles: 6
    // The blues, from #1C73E8 through #BFD7F8 and #8CB7F2 to #4088EA, as red, green and blue.
    readonly property var colors: [[0x1C, 0x73, 0xE8], [0xBF, 0xD7, 0xF8], [0x8C, 0xB7, 0xF2], [0x40, 0x88, 0xEA]]
    // From 0 to 4 in a second: at each whole step every dot has the next blue.
    property real phase: 0

    anchors.fill: parent

    // The colour of the dot that starts at blue `first`, on its way to the next one.
    function dotColor(first) {
        var step = Math.floor(phase), along = phase - step
        var from = colors[(first + step) % 4], to = colors[(first + step + 1) % 4]
        return Qt.rgba((from[0] + (to[0] - from[0]) * along) / 255, (from[1] + (to[1] - from[1]) * along) / 255,
                       (from[2] + (to[2] - from[2]) * along) / 255, 1)
    }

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

    NumberAnimation on phase {
        objectName: "dotAnimation"
        running: root.visible
        from: 0
        to: 4
        duration: 1000
        loops: Animation.Infinite
    }

    Rectangle { id: top; width: root.circleWidth; height: root.circleHeight; radius: width / 2; color: root.dotColor(0) }
    Rectangle { id: left; width: root.circleWidth; height: root.circleHeight; radius: width / 2; color: root.dotColor(1) }
    Rectangle { id: bottom; width: root.circleWidth; height: root.circleHeight; radius: width / 2; color: root.dotColor(2) }
    Rectangle { id: right; width: root.circleWidth; height: root.circleHeight; radius: width / 2; color: root.dotColor(3) }
}
