import QtQuick 2.12

// The options of a combo box field, opened at the click that focused it: a click on one
// chooses it. The page view closes the list at the next press elsewhere.
Rectangle {
    id: list
    objectName: "formChoiceList"

    property var options: []
    property int chosen: -1

    signal picked(int index)

    width: 200
    height: column.height + 2
    z: 100
    color: "white"
    border.color: "#8A8A8A"

    Column {
        id: column
        x: 1
        y: 1
        Repeater {
            model: list.options
            delegate: Rectangle {
                objectName: "formChoice" + index
                width: list.width - 2
                height: 24
                color: index === list.chosen ? "#BBD6F8" : area.containsMouse ? "#E8F0FB" : "white"
                Text {
                    x: 8
                    width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: "#2D3033"
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: list.picked(index)
                }
            }
        }
    }
}
