import QtQuick 2.12
import "../js/CommonConstants.js" as CommonConstants

// The page-number field of the toolbar: "<page> / <count>".
Item {
    id: navigator
    objectName: "pageNavigator"

    property int currentPage: 1
    property int pagesCount: 0
    property alias input: pageInput
    signal pageRequested(int index)

    width: 80
    height: parent ? parent.height : 34

    function showCurrentPage() {
        pageInput.text = String(currentPage)
    }
    onCurrentPageChanged: showCurrentPage()
    Component.onCompleted: showCurrentPage()

    Rectangle {
        anchors.fill: pageInput
        anchors.margins: -2
        radius: 4
        color: inputHover.containsMouse || pageInput.activeFocus ? "#e8eaed" : "transparent"
    }
    TextInput {
        id: pageInput
        objectName: "pageInput"
        anchors.right: counter.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, counter.width - 10)
        height: 19
        horizontalAlignment: TextInput.AlignRight
        verticalAlignment: TextInput.AlignVCenter
        font.family: CommonConstants.defaultFont
        font.pixelSize: 12
        color: CommonConstants.blackTextColor
        selectionColor: "#4088ea"
        selectByMouse: true
        validator: IntValidator { bottom: 1; top: Math.max(1, navigator.pagesCount) }

        onActiveFocusChanged: {
            if (activeFocus) {
                selectAll()
                return
            }
            if (text !== "")
                navigator.pageRequested(parseInt(text, 10))
            navigator.showCurrentPage()
        }
        onTextChanged: if (text === "0") text = ""
        onAccepted: focus = false

        MouseArea {
            id: inputHover
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
    }
    Text {
        id: counter
        objectName: "pageCounter"
        x: 34
        anchors.verticalCenter: parent.verticalCenter
        text: " / " + navigator.pagesCount
        font.family: CommonConstants.defaultFont
        font.pixelSize: 12
        color: CommonConstants.blackTextColor

        // The field reads as one: a click on the count puts the cursor into the number.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: pageInput.forceActiveFocus()
        }
    }
}
