import QtQuick 2.12

// A border line along one side of the parent: "top", "bottom", "left" or "right".
Rectangle {
    property string side: "top"
    property int borderSize: 1
    readonly property bool horizontal: side === "top" || side === "bottom"

    width: horizontal ? parent.width : borderSize
    height: horizontal ? borderSize : parent.height
    anchors.top: side === "bottom" ? undefined : parent.top
    anchors.bottom: side === "top" ? undefined : parent.bottom
    anchors.left: side === "right" ? undefined : parent.left
    anchors.right: side === "left" ? undefined : parent.right
}
