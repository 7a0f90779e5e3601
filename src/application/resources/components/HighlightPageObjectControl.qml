import QtQuick 2.12

// The control of a highlight: selection, colour and removal; it keeps clicks from the page.
Item {
    id: control

    property var highlightObject: parent
    property bool selected: false
    property var selectFunctor

    anchors.fill: parent

    function setColor(rgbColor) {
        highlightObject.setColor(rgbColor)
    }
    function getColor() {
        return highlightObject.getColor()
    }
    function remove() {
        highlightObject.remove()
    }
    function select() {
        if (selectFunctor)
            selectFunctor(control)
        selected = true
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
    }
}
