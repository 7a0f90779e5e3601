import QtQuick 2.12
import Statistics 1.0
import "js/PageItemHelper.js" as PageItemHelper

// The overlay through which one object of a page is selected and dragged. A child of the
// object's item; the item's parent is the page item, which bounds the drag.
Item {
    id: control

    property Item target: parent
    property var page: target ? target.parent : null
    property var selectFunctor
    property var copyFunctor
    property bool selected: false
    property int cursor: Qt.ArrowCursor
    property int index: 0
    property bool isTransformStarted: false
    property bool isRotateStarted: false
    property bool inputEnabled: false
    // At least this much of a dragged object stays on the page.
    readonly property int keptOnPage: 10
    property alias dragArea: dragArea

    signal rightMouseButtonClicked(real mouseX, real mouseY)
    signal leftMouseButtonClicked()
    signal doubleClicked()
    signal unmoved(real mouseX, real mouseY)

    width: target ? target.width : 0
    height: target ? target.height : 0

    function remove() {
        target.remove()
    }
    function select() {
        if (selectFunctor)
            selectFunctor(control)
        selected = true
    }
    function cut() {
        copy()
        remove()
    }
    function copy() {
        if (copyFunctor)
            copyFunctor(control)
    }
    function clamp(value, low, high) {
        return Math.max(low, Math.min(high, value))
    }

    MouseArea {
        id: dragArea
        objectName: "dragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        propagateComposedEvents: true
        cursorShape: control.cursor

        property point pressedScenePoint
        property point startPosition
        property bool leftPressed: false

        function insideInput(mouse) {
            return control.inputEnabled && inputArea.contains(mapToItem(inputArea, mouse.x, mouse.y))
        }

        onEntered: if (!pressed) guiController.setCustomCursor("Drag")
        onExited: if (!pressed) guiController.restoreDefaultCursor()
        onPressed: {
            if (insideInput(mouse)) {
                mouse.accepted = false
                return
            }
            guiController.setCustomCursor("Hand")
            control.select()
            leftPressed = mouse.button === Qt.LeftButton
            if (leftPressed) {
                control.isTransformStarted = true
                startPosition = Qt.point(control.target.x, control.target.y)
                pressedScenePoint = mapToItem(null, mouse.x, mouse.y)
            }
        }
        onPositionChanged: {
            if (!leftPressed || mouse.buttons !== Qt.LeftButton || !control.isTransformStarted)
                return
            if (!guiController.isCustomCursorSet())
                guiController.setCustomCursor("Drag")
            var scenePoint = mapToItem(null, mouse.x, mouse.y)
            var target = control.target
            target.x = control.clamp(startPosition.x + scenePoint.x - pressedScenePoint.x,
                                     -target.width + control.keptOnPage, control.page.width - control.keptOnPage)
            target.y = control.clamp(startPosition.y + scenePoint.y - pressedScenePoint.y,
                                     -target.height + control.keptOnPage, control.page.height - control.keptOnPage)
        }
        onReleased: {
            if (!insideInput(mouse))
                guiController.setCustomCursor("Drag")
            if (mouse.button !== Qt.LeftButton || !leftPressed)
                return
            leftPressed = false
            control.isTransformStarted = false
            var dX = control.target.x - startPosition.x
            var dY = control.target.y - startPosition.y
            if (dX !== 0 || dY !== 0) {
                if (PageItemHelper.isTextTransformItem(control.target))
                    statisticsController.trackTextBlockAction(TextBlockActions.Move, TextBlockActions.None)
                control.target.translateObj(dX, dY)
            }
            if (Math.abs(dX) <= 3 && Math.abs(dY) <= 3) {
                control.unmoved(mouse.x, mouse.y)
                mouse.accepted = false
            }
        }
        onClicked: {
            if (mouse.button === Qt.RightButton)
                control.rightMouseButtonClicked(mouse.x, mouse.y)
            else
                control.leftMouseButtonClicked()
        }
        onDoubleClicked: if (mouse.button === Qt.LeftButton) control.doubleClicked()

        // While typing, presses here go to the text beneath.
        MouseArea {
            id: inputArea
            objectName: "inputArea"
            anchors.fill: parent
            anchors.margins: 5
            anchors.bottomMargin: 10
            enabled: control.inputEnabled
            hoverEnabled: true
            cursorShape: Qt.IBeamCursor
            onPressed: mouse.accepted = false
            onExited: guiController.setCustomCursor("Drag")
        }
    }
}
