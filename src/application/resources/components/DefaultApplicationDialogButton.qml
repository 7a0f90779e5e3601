import QtQuick 2.12
import "commonElements"

// A button of the default-application question (SetDefaultApplicationDialog).
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
StyledButtonTextCenter {
    width: 108
    height: 28
    borderRadius: 14
    borderWidth: 2
    borderColor: "#4088EA"
    fontSize: 12
    hoveredTextColor: "white"
    pressedTextColor: "white"
    hoveredBackgroundColor: "#1C73E8"
    pressedBackgroundColor: "#3577D1"
}
