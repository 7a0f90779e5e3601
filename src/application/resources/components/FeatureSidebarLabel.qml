import QtQuick 2.12

// A section heading of the start page's side (FeatureSidebar).
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
Text {
    topPadding: 22
    bottomPadding: 16
    leftPadding: 10
    textFormat: Text.PlainText
    font.family: "Verdana"
    font.pixelSize: 13
    font.bold: true
    color: "#2D3033"
}
