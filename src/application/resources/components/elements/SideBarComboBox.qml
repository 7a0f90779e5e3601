import QtQuick 2.12
import QtQuick.Controls 2.5 as Controls2
import "../js/CommonConstants.js" as CommonConstants

// The style and size boxes of the text side bar.
Controls2.ComboBox {
    id: box
    property int popupWidth: 100
    property int popupX: 0
    property int popupHeight: 100
    height: 28
    background: Rectangle {
        radius: 14
        color: box.pressed ? "#fbfcff" : box.hovered ? "#d8dfe8" : "#e8eaed"
        border.width: box.pressed ? 2 : 0
        border.color: "#4088EA"
    }
    indicator: Image {
        x: box.width - width - 5
        y: (box.height - height) / 2
        width: 14
        height: 14
        source: "qrc:/res/dropDown_normal.png"
    }
    contentItem: Text {
        leftPadding: 12
        rightPadding: 20
        text: box.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        color: CommonConstants.blackTextColor
    }
    delegate: Controls2.ItemDelegate {
        width: box.popupWidth - 2
        height: 25
        highlighted: box.highlightedIndex === index
        contentItem: Text {
            leftPadding: 14
            text: modelData
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
            color: highlighted ? "white" : CommonConstants.blackTextColor
        }
        background: Rectangle { color: highlighted ? "#4088EA" : "#fefefe" }
        Image {
            x: 5
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 13
            visible: index === box.currentIndex
            source: highlighted ? "qrc:/res/menuCheck_hover.png" : "qrc:/res/menuCheck_normal.png"
        }
    }
    popup: Controls2.Popup {
        x: box.popupX
        y: box.height + 2
        width: box.popupWidth
        height: box.popupHeight
        modal: true
        Controls2.Overlay.modal: Item {}
        topPadding: 8
        bottomPadding: 8
        leftPadding: 1
        rightPadding: 1
        background: Rectangle { radius: 8; border.width: 1; border.color: "#4088EA" }
        contentItem: ListView {
            clip: true
            model: box.popup.visible ? box.delegateModel : null
            currentIndex: box.highlightedIndex
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: {
            if (wheel.angleDelta.y > 0)
                box.currentIndex = Math.max(0, box.currentIndex - 1)
            else
                box.currentIndex = Math.min(box.count - 1, box.currentIndex + 1)
        }
    }
}
