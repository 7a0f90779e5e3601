import QtQuick 2.12
import "../commonElements"

// One row of the file list: number, name, size and a remove button. Press and hold drags it;
// another row dragged over this one asks the list to swap them.
Rectangle {
    id: root

    property string name: ""
    property int size: 0
    property int position: 0
    property bool dim: false
    readonly property bool held: dragArea.held
    // Lets a drop area tell a dragged row from other drags.
    readonly property bool isFileListViewItem: true

    signal removeItemRequested()
    signal dragged(int drag)
    signal dragStarted()
    signal dragFinished()
    signal moved()

    readonly property color textColor: dim ? "#d6d8e1" : held ? "#aeb2bf" : "#5c647e"
    readonly property color sizeColor: dim ? "#d2e0ff" : held ? "#89bbff" : "#1377ff"

    width: 746
    height: 52
    color: "white"
    radius: 4

    onXChanged: if (held) moved()
    onYChanged: if (held) moved()

    Drag.active: held
    Drag.source: root
    Drag.hotSpot.x: width / 2
    Drag.hotSpot.y: height / 2

    OpenGLDropShadow {
        z: -1
        anchors.fill: parent
        source: shadowSource
        color: Qt.rgba(0, 0, 0, 0.09)
        radius: 15
        samples: 41
        verticalOffset: 3
    }
    Rectangle {
        id: shadowSource
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    MouseArea {
        id: dragArea
        objectName: "dragArea"

        property bool held: false
        property point pressPoint

        anchors.fill: parent
        drag.target: root
        pressAndHoldInterval: 0
        onPressAndHold: {
            held = true
            pressPoint = Qt.point(mouse.x, mouse.y)
            root.dragStarted()
        }
        onReleased: {
            if (!held)
                return
            held = false
            root.dragFinished()
        }
        onCanceled: {
            if (!held)
                return
            held = false
            root.dragFinished()
        }
    }

    Text {
        objectName: "positionText"
        x: 12
        y: 18
        text: root.position + "."
        textFormat: Text.PlainText
        font.family: "Verdana"
        font.pixelSize: 13
        font.bold: true
        color: root.textColor
    }
    Text {
        objectName: "nameText"
        anchors.fill: parent
        anchors.topMargin: 11
        anchors.rightMargin: 50
        anchors.bottomMargin: 26
        anchors.leftMargin: 40
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "Verdana"
        font.pixelSize: 12
        font.bold: true
        color: root.textColor
    }
    Text {
        objectName: "sizeText"
        x: 39
        y: 30
        text: root.size + " KB"
        textFormat: Text.PlainText
        font.family: "Verdana"
        font.pixelSize: 11
        color: root.sizeColor
    }

    StyledButton {
        objectName: "removeButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        iconWidth: 14
        iconHeight: 14
        resSource: "closeButton"
        fakeDisabled: root.held
        onClicked: root.removeItemRequested()
    }

    DropArea {
        anchors.fill: parent
        enabled: !dragArea.pressed
        onEntered: {
            var source = drag.source
            if (source && source !== root && source.isFileListViewItem === true)
                root.dragged(source.position)
            else
                drag.accepted = false
        }
    }
}
