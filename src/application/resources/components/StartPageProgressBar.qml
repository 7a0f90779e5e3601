import QtQuick 2.12

// The progress of a document's upload or download, 0 to 100.
Rectangle {
    id: root
    property real value: 0
    radius: 4
    color: "#D6D6D9"
    Rectangle {
        width: root.width * Math.max(0, Math.min(100, root.value)) / 100
        height: root.height
        radius: root.radius
        color: "#4088EA"
    }
}
