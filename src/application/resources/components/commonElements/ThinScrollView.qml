import QtQuick 2.12
import "../js/ContentHelper.js" as ContentHelper

// A flickable with thin bars along its right and bottom edges, each shown while the content is
// larger than the view along it and taking its room from the view; the wheel scrolls the content
// by a step a notch. The flickable given is laid into the view.
FocusScope {
    id: view

    default property Flickable flickable: null
    property bool horizontalBarAllowed: true
    property int barSize: 11
    property int wheelStep: 20

    // Laid out after the sizes change, not bound: a bar that shows narrows the view, which can
    // change the content's size and with it the other bar.
    property bool verticalBarShown: false
    property bool horizontalBarShown: false

    function layOutBars() {
        if (!flickable)
            return
        var contentHeight = flickable.contentHeight + flickable.topMargin + flickable.bottomMargin
        var contentWidth = flickable.contentWidth + flickable.leftMargin + flickable.rightMargin
        var tall = contentHeight > height
        var wide = horizontalBarAllowed && contentWidth > width
        verticalBarShown = tall || (wide && contentHeight > height - barSize)
        horizontalBarShown = wide || (horizontalBarAllowed && verticalBarShown && contentWidth > width - barSize)
    }

    onFlickableChanged: {
        if (!flickable)
            return
        flickable.parent = viewport
        flickable.anchors.fill = viewport
        Qt.callLater(layOutBars)
    }
    onWidthChanged: Qt.callLater(layOutBars)
    onHeightChanged: Qt.callLater(layOutBars)
    onHorizontalBarAllowedChanged: Qt.callLater(layOutBars)
    Connections {
        target: view.flickable
        function onContentWidthChanged() { Qt.callLater(view.layOutBars) }
        function onContentHeightChanged() { Qt.callLater(view.layOutBars) }
        function onTopMarginChanged() { Qt.callLater(view.layOutBars) }
        function onBottomMarginChanged() { Qt.callLater(view.layOutBars) }
        function onLeftMarginChanged() { Qt.callLater(view.layOutBars) }
        function onRightMarginChanged() { Qt.callLater(view.layOutBars) }
    }

    Item {
        id: viewport
        width: view.width - (view.verticalBarShown ? view.barSize : 0)
        height: view.height - (view.horizontalBarShown ? view.barSize : 0)
        clip: true

        // Beneath the flickable: the wheel reaches it past the content that does not take it.
        // Taken only when it moved the content, so that what lies below sees the wheel at a bound.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: {
                var flickable = view.flickable
                var x = flickable.contentX, y = flickable.contentY
                // A touchpad's pixels move the content by half as many.
                var pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                var dx = pixels ? -wheel.pixelDelta.x / 2 : -wheel.angleDelta.x / 120 * view.wheelStep
                var dy = pixels ? -wheel.pixelDelta.y / 2 : -wheel.angleDelta.y / 120 * view.wheelStep
                if (dx !== 0 && view.horizontalBarAllowed)
                    ContentHelper.scrollX(flickable, flickable.width, dx)
                if (dy !== 0)
                    ContentHelper.scrollY(flickable, flickable.height, dy)
                wheel.accepted = flickable.contentX !== x || flickable.contentY !== y
            }
        }
    }
    // The bars keep a pixel off the view's edges, and lie a pixel over the view's content.
    ThinScrollBar {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        anchors.bottomMargin: 1 + (view.horizontalBarShown ? view.barSize : 0)
        visible: view.verticalBarShown
        flickable: view.flickable
        size: view.barSize
        wheelStep: view.wheelStep
    }
    ThinScrollBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        anchors.rightMargin: 1 + (view.verticalBarShown ? view.barSize : 0)
        visible: view.horizontalBarShown
        horizontal: true
        flickable: view.flickable
        size: view.barSize
        wheelStep: view.wheelStep
    }
}
