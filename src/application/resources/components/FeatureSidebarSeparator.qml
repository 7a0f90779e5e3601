import QtQuick 2.12

// A line between groups of the start page's side (FeatureSidebar).
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
Item {
    width: 216
    height: 25
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: "#E5E9EB"
    }
}
