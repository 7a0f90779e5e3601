import QtQuick 2.12

// A sheet of the thumbnails' drag image (Thumbnail): one pixel beyond the page on each side.
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
Rectangle {
    width: parent ? parent.width + 2 : 0
    height: parent ? parent.height + 2 : 0
    color: "white"
    border.width: 1
    border.color: "#adadad"
}
