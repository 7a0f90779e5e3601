import QtQuick 2.12
import "../js/ContentHelper.js" as ContentHelper

// One bar of a ThinScrollView: the track, with a rounded handle in it. A press on the handle drags
// it; a press beside it brings the handle's middle there and drags on from it.
MouseArea {
    id: bar

    property Flickable flickable: null
    property bool horizontal: false
    property int size: 11
    property int wheelStep: 20

    // The whole scroll range, margins included: what ContentHelper's bounds allow.
    readonly property real viewLength: !flickable ? 0 : horizontal ? flickable.width : flickable.height
    readonly property real contentLength: !flickable ? 0
        : horizontal ? flickable.contentWidth + flickable.leftMargin + flickable.rightMargin
                     : flickable.contentHeight + flickable.topMargin + flickable.bottomMargin
    readonly property real range: Math.max(0, contentLength - viewLength)
    readonly property real scrolled: !flickable ? 0
        : horizontal ? flickable.contentX - flickable.originX + flickable.leftMargin
                     : flickable.contentY - flickable.originY + flickable.topMargin
    readonly property real trackLength: horizontal ? width : height
    readonly property real handleLength: Math.max(20, contentLength > 0 ? Math.min(1, viewLength / contentLength) * trackLength : trackLength)
    readonly property real handleOffset: range > 0
        ? Math.round(ContentHelper.clamp(scrolled / range, 0, 1) * Math.max(0, trackLength - handleLength)) : 0
    // How far the handle can move: never 0, on a track as short as the handle.
    readonly property real travel: Math.max(1, trackLength - handleLength)
    readonly property bool handleHovered: containsMouse
        && (horizontal ? mouseX : mouseY) >= handleOffset && (horizontal ? mouseX : mouseY) <= handleOffset + handleLength

    // Where the drag started: the mouse along the bar and the content's place then. The place,
    // not the part scrolled: the page list's top margin goes and comes under a dragging mouse.
    property real pressedAt: 0
    property real pressedPlace: 0

    function scrollBy(delta) {
        if (horizontal)
            ContentHelper.scrollX(flickable, flickable.width, delta)
        else
            ContentHelper.scrollY(flickable, flickable.height, delta)
    }
    function along(mouse) { return horizontal ? mouse.x : mouse.y }
    function place() { return horizontal ? flickable.contentX : flickable.contentY }

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    preventStealing: true
    cursorShape: Qt.ArrowCursor

    onPressed: {
        if (mouse.source !== Qt.MouseEventNotSynthesized || range <= 0) {
            mouse.accepted = false
            return
        }
        var at = along(mouse)
        if (at < handleOffset || at > handleOffset + handleLength)
            scrollBy((at - handleLength / 2) / travel * range - scrolled)
        pressedAt = at
        pressedPlace = place()
    }
    onPositionChanged: {
        if (!pressed)
            return
        var moved = (along(mouse) - pressedAt) / travel * range
        scrollBy(pressedPlace + moved - place())
    }
    // A notch moves a step along the bar, a page with Shift or Ctrl.
    onWheel: {
        var notches = -(wheel.angleDelta.x ? wheel.angleDelta.x : wheel.angleDelta.y) / 120
        var paging = (wheel.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)) !== 0
        scrollBy(notches * (paging ? trackLength : wheelStep))
    }

    Rectangle {
        x: bar.horizontal ? bar.handleOffset + 2 : 2
        y: bar.horizontal ? 2 : bar.handleOffset + 2
        width: (bar.horizontal ? bar.handleLength : bar.size) - 3
        height: (bar.horizontal ? bar.size : bar.handleLength) - 3
        radius: 4
        opacity: 0.6
        color: bar.pressed ? "#515252" : bar.handleHovered ? "#717272" : "#878888"
    }
}
