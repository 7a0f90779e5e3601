import QtQuick 2.12
import com.zarvel.qmlitems 1.0

// Laid over a control: after the mouse rests on it for `delay` ms, the tab's shared tooltip
// shows `text`. The control beneath keeps every click. The area itself is the root: a tab has a
// few dozen of these, all made with its first screen.
TransparentMouseArea {
    id: root
    property int delay: 500
    property string text: ""
    property string type: "simple"
    // The tip stays clear of this item's top and bottom; the control's own when null.
    property Item clearOf: null

    anchors.fill: parent

    function restart() {
        if (containsMouse && applicationWindow.isActiveWindow() && tabPageState.isActiveView)
            timer.restart()
    }
    function hide() {
        timer.stop()
        mainToolTip.hideToolTip()
    }
    // An item's top-left corner in the coordinates of the tab: the offsets of every ancestor
    // added up.
    function tabOrigin(of) {
        var x = 0
        var y = 0
        for (var item = of; item; item = item.parent) {
            x += item.x
            y += item.y
        }
        return Qt.point(x, y)
    }

    onEnabledChanged: if (!enabled) hide()
    onMouseEnter: restart()
    onPositionChanged: restart()
    onMouseLeave: hide()

    Timer {
        id: timer
        interval: root.delay
        repeat: false
        onTriggered: {
            if (root.text === "" || !root.visible)
                return
            var origin = root.tabOrigin(root)
            var clear = root.clearOf ? root.clearOf : root
            var clearTop = root.tabOrigin(clear).y
            mainToolTip.type = root.type
            // The mouse position, and the top and bottom the tip stays clear of.
            mainToolTip.showToolTip(root.text, origin.x + root.mouseX, origin.y + root.mouseY,
                                    clearTop, clearTop + clear.height)
        }
    }
}
