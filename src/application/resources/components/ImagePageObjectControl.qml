import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "js/CommonConstants.js" as CommonConstants

// The control of an image: frame, four resize handles, a rotate handle and the angle label.
PageObjectControl {
    id: control

    property alias image: control.target
    property int minSideSize: 23
    readonly property color frameColor: "#4296f6"

    x: image ? (image.width - width) / 2 : 0
    y: image ? (image.height - height) / 2 : 0
    // The image item paints its own turn; the control turns with it about the same centre.
    rotation: image ? image.rotation : 0
    visible: tabPageState.editMode === TabPageState.EditMode.Edit
    antialiasing: true

    function updateVisibleSize() {
        var size = image.getVisibleSize()
        width = Math.max(minSideSize, size.width + 2)
        height = Math.max(minSideSize, size.height + 2)
    }

    Component.onCompleted: updateVisibleSize()

    onRightMouseButtonClicked: {
        var component = Qt.createComponent("ImageContextMenu.qml")
        if (component.status !== Component.Ready) {
            console.debug("Error: " + component.errorString())
            return
        }
        var menu = component.createObject(control, { pageObjectTransformControl: control })
        if (menu === null) {
            console.debug("Error: can't create object ImageContextMenu.qml")
            return
        }
        menu.popup()
    }

    Connections {
        target: modelController
        function onPageRotationChanged() {
            if (applicationWindow.isActiveWindow())
                control.updateVisibleSize()
        }
    }
    Connections {
        target: typeof contentView !== "undefined" ? contentView : null
        ignoreUnknownSignals: true
        function onUpdateZoom() { control.updateVisibleSize() }
    }

    Rectangle {
        objectName: "imageFrame"
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: control.frameColor
        antialiasing: true
    }
    Rectangle {
        id: stick
        width: 2
        height: 14
        color: control.frameColor
        anchors.bottom: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
    }
    RotateHandlerItem {
        id: rotateHandler
        objectName: "rotateHandler"
        control: control
        anchors.bottom: stick.top
        anchors.bottomMargin: -6
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Rectangle {
        objectName: "angleLabel"
        width: 42
        height: 20
        color: "white"
        border.width: 2
        border.color: control.frameColor
        anchors.bottom: rotateHandler.top
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        rotation: control.image ? -control.image.rotation : 0
        visible: control.isRotateStarted
        Text {
            objectName: "angleText"
            anchors.centerIn: parent
            text: Math.round(control.image ? control.image.rotation : 0) + " °"
            font.family: CommonConstants.defaultFont
            font.pixelSize: 12
        }
    }
    ResizeHandlerItem {
        objectName: "leftTopHandler"
        control: control
        basePoint: CommonConstants.resizeAction.LeftTop.basePoint
        cursorAngle: 0
        anchors.left: parent.left
        anchors.top: parent.top
    }
    ResizeHandlerItem {
        objectName: "rightTopHandler"
        control: control
        basePoint: CommonConstants.resizeAction.RightTop.basePoint
        cursorAngle: 90
        anchors.right: parent.right
        anchors.top: parent.top
    }
    ResizeHandlerItem {
        objectName: "leftBottomHandler"
        control: control
        basePoint: CommonConstants.resizeAction.LeftBottom.basePoint
        cursorAngle: 90
        anchors.left: parent.left
        anchors.bottom: parent.bottom
    }
    ResizeHandlerItem {
        objectName: "rightBottomHandler"
        control: control
        basePoint: CommonConstants.resizeAction.RightBottom.basePoint
        cursorAngle: 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
