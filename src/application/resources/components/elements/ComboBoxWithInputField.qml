import QtQuick 2.12
import QtQuick.Controls 2.5 as Controls2
import "../js/CommonConstants.js" as CommonConstants

// An editable combo box that completes typed text to the first entry starting with it.
Controls2.ComboBox {
    id: combo

    property bool asFontsCombobox: false
    property bool showFoundElementOnTop: true
    property bool listWasClosed: true
    property string lastTyped: ""
    readonly property alias inputField: field

    editable: true
    implicitWidth: 177
    implicitHeight: 28

    // Shows the current entry; typing then starts afresh.
    function resetText() {
        lastTyped = ""
        field.text = currentIndex >= 0 ? textAt(currentIndex) : ""
        field.cursorPosition = 0
    }
    // Completes the typed text unless it did not grow (a deletion, or a prefix typed again).
    function complete(typed) {
        var grew = typed.length > lastTyped.length && typed.indexOf(lastTyped) === 0
        lastTyped = typed
        if (!grew || typed === "")
            return
        var found = find(typed, Qt.MatchStartsWith)
        if (found < 0)
            return
        var full = textAt(found)
        lastTyped = typed
        field.text = full
        field.select(typed.length, full.length)
        if (popup.opened) {
            while (highlightedIndex < found)
                incrementCurrentIndex()
            while (highlightedIndex > found)
                decrementCurrentIndex()
            if (showFoundElementOnTop)
                listView.positionViewAtIndex(found, ListView.Beginning)
        }
    }

    onCurrentIndexChanged: resetText()
    onActiveFocusChanged: {
        field.focus = activeFocus
        resetText()
    }
    Component.onCompleted: resetText()
    onAccepted: {
        var found = find(field.text)
        if (found >= 0)
            currentIndex = found
        resetText()
    }

    background: Rectangle {
        radius: 14
        color: combo.pressed || combo.popup.opened || field.activeFocus ? "#fbfcff" : combo.hovered ? "#d8dfe8" : "#e8eaed"
        border.width: combo.pressed || combo.popup.opened || field.activeFocus ? 2 : 0
        border.color: "#4088EA"
    }
    indicator: Image {
        x: combo.width - width - 5
        y: (combo.height - height) / 2
        width: 14
        height: 14
        source: "qrc:/res/dropDown_normal.png"
    }
    contentItem: TextInput {
        id: field
        objectName: "fontInputField"
        leftPadding: 12
        rightPadding: 24
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        color: CommonConstants.blackTextColor
        selectionColor: "#bbd6f8"
        selectByMouse: true
        onTextEdited: combo.complete(text)
        onActiveFocusChanged: if (activeFocus && combo.listWasClosed) selectAll()
        Keys.onReturnPressed: combo.accepted()
        Keys.onEnterPressed: combo.accepted()
        MouseArea {
            anchors.fill: parent
            onPressed: {
                combo.listWasClosed = !combo.popup.opened
                field.forceActiveFocus()
                mouse.accepted = true
            }
            onReleased: combo.popup.open()
        }
    }
    delegate: Controls2.ItemDelegate {
        width: 181
        height: 25
        highlighted: combo.highlightedIndex === index
        contentItem: Text {
            leftPadding: 14
            text: modelData !== undefined ? modelData : model.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.family: combo.asFontsCombobox ? text : CommonConstants.defaultFont
            font.pixelSize: 13
            color: highlighted ? "white" : CommonConstants.blackTextColor
        }
        background: Rectangle { color: highlighted ? "#4088EA" : "#fefefe" }
    }
    property alias listView: popupList
    popup: Controls2.Popup {
        x: -21
        y: combo.height + 2
        width: 192
        height: 240
        modal: true
        Controls2.Overlay.modal: Item {}
        padding: 8
        onOpened: field.selectAll()
        onClosed: {
            field.focus = false
            combo.focus = false
        }
        background: Rectangle {
            radius: 8
            border.width: 1
            border.color: "#4088EA"
        }
        contentItem: ListView {
            id: popupList
            implicitHeight: 176
            clip: true
            interactive: false
            model: combo.popup.visible ? combo.delegateModel : null
            currentIndex: combo.highlightedIndex
            Controls2.ScrollBar.vertical: Controls2.ScrollBar {
                size: 0.3
                minimumSize: 0.3
                stepSize: 0.025
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: {
                    if (wheel.angleDelta.y > 0)
                        popupList.Controls2.ScrollBar.vertical.decrease()
                    else
                        popupList.Controls2.ScrollBar.vertical.increase()
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: {
            if (wheel.angleDelta.y > 0)
                combo.decrementCurrentIndex()
            else
                combo.incrementCurrentIndex()
        }
    }
}
