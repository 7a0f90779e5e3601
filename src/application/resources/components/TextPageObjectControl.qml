import QtQuick 2.12
import com.zarvel.qmlitems 1.0

// The control of a text block: a frame while selected; a press without a move starts typing.
PageObjectControl {
    id: control
    objectName: "textPageObjectControl"

    property alias textObject: control.target
    property real contextMenuPosX: 0
    property real contextMenuPosY: 0

    visible: tabPageState.editMode !== TabPageState.EditMode.None
    opacity: selected ? 1 : 0

    function edit() {
        unmoved(contextMenuPosX, contextMenuPosY)
    }

    onUnmoved: {
        inputEnabled = true
        textObject.clicked(Qt.point(mouseX, mouseY))
        guiController.restoreDefaultCursor()
    }
    onRightMouseButtonClicked: {
        contextMenuPosX = mouseX
        contextMenuPosY = mouseY
        var component = Qt.createComponent("TextObjectContextMenu.qml")
        if (component.status !== Component.Ready) {
            console.debug("Error: " + component.errorString())
            return
        }
        var menu = component.createObject(control, { pageObjectTransformControl: control })
        if (menu === null) {
            console.debug("Error: can't create object TextObjectContextMenu.qml")
            return
        }
        menu.popup()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: "#4f9ff6"
        visible: control.width > 1
    }
}
