import QtQuick 2.12

// A separator line between groups of toolbar buttons.
Rectangle {
    width: 1
    height: 20
    color: "#d9d9d9"
}
