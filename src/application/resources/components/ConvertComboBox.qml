import QtQuick 2.12
import QtQuick.Controls 2.12
import "commonElements"

// The format box of the convert window. It keeps no selection of its own: it shows the text
// the window gives it and reports the entry the user picks through activated(index).
ComboBox {
    id: root

    // Set by the window: run when the pop-up opens and closes.
    property var popupOpenedHandler: null
    property var popupClosedHandler: null

    width: 336
    height: 52
    font.family: "Verdana"
    font.pixelSize: 13
    currentIndex: -1

    onModelChanged: {
        if (count > 1)
            currentIndex = -1
    }
    onActivated: currentIndex = -1

    contentItem: Text {
        objectName: "displayText"
        leftPadding: 20
        rightPadding: 40
        verticalAlignment: Text.AlignVCenter
        text: root.displayText
        textFormat: Text.PlainText
        font: root.font
        color: "#414347"
        elide: Text.ElideRight
    }

    indicator: Image {
        objectName: "indicator"
        x: root.width - width - 16
        y: (root.height - height) / 2
        width: 14
        height: 14
        source: "qrc:/res/dropDown_normal.png"
        visible: root.enabled
    }

    // Shadows lie beside their shapes, so a scene graph without effects still draws the shapes.
    background: Item {
        OpenGLDropShadow {
            anchors.fill: parent
            source: boxShape
            visible: root.popup.visible
            color: "#c0bdc1"
            radius: 12
            samples: 25
            verticalOffset: 6
            transparentBorder: true
        }
        Rectangle {
            id: boxShape
            anchors.fill: parent
            color: "white"
        }
        Rectangle {
            objectName: "frame"
            anchors.fill: parent
            anchors.margins: 8
            radius: 4
            border.width: 1
            border.color: root.pressed || root.hovered ? "#1c73e8" : "#4088ea"
        }
    }

    delegate: ItemDelegate {
        id: entry
        width: root.width
        height: 36
        padding: 0
        highlighted: root.highlightedIndex === index
        contentItem: Text {
            leftPadding: 20
            verticalAlignment: Text.AlignVCenter
            text: modelData
            textFormat: Text.PlainText
            font: root.font
            color: entry.hovered ? "white" : "#414347"
        }
        background: Item {
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                color: entry.hovered ? "#4088ea" : "white"
            }
            Image {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 13
                visible: modelData === root.displayText
                source: entry.hovered ? "qrc:/res/menuCheck_hover.png" : "qrc:/res/menuCheck_normal.png"
            }
        }
        onPressed: root.currentIndex = -1
    }

    popup: Popup {
        objectName: "popup"
        y: root.height
        width: root.width
        implicitHeight: list.contentHeight + 10
        padding: 1
        onOpened: if (root.popupOpenedHandler) root.popupOpenedHandler()
        onClosed: if (root.popupClosedHandler) root.popupClosedHandler()

        contentItem: ListView {
            id: list
            clip: true
            interactive: false
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
        }

        background: Item {
            OpenGLDropShadow {
                anchors.fill: parent
                source: popupShape
                color: "#c0bdc1"
                radius: 12
                samples: 25
                verticalOffset: 6
                transparentBorder: true
            }
            Rectangle {
                id: popupShape
                anchors.fill: parent
                color: "white"
            }
        }
    }
}
