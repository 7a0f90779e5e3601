import QtQuick 2.12

// One of the logo loader's dots (ZarvelLogoLoader), cycling through its colours from `first`.
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
Rectangle {
    property int first: 0
    readonly property Item logo: parent

    width: logo ? logo.circleWidth : 0
    height: logo ? logo.circleHeight : 0
    radius: width / 2
    color: logo ? logo.colors[first] : "transparent"
    SequentialAnimation on color {
        objectName: "dotAnimation"
        running: logo !== null && logo.visible
        loops: Animation.Infinite
        ColorAnimation { to: logo.colors[(first + 1) % 4] }
        ColorAnimation { to: logo.colors[(first + 2) % 4] }
        ColorAnimation { to: logo.colors[(first + 3) % 4] }
        ColorAnimation { to: logo.colors[first] }
    }
}
