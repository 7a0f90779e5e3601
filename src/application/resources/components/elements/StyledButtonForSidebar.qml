import QtQuick 2.12
import "../commonElements"

// Entry of the side bars of the start page and the account forms.
StyledButtonTextRight {
    readonly property color pressedColor: "#DBDDE1"
    isRatherIconLeftSide: true
    iconWidth: 24
    iconHeight: 24
    marginToIcon: 8
    marginFromIcon: 16
    borderRadius: 4
    fontSize: 13
    defaultBackgroundColor: checked ? pressedColor : "transparent"
    hoveredBackgroundColor: checked ? pressedColor : "#E8EAED"
    pressedBackgroundColor: pressedColor
    defaultTextColor: "#252C32"
    hoveredTextColor: "#252C32"
    pressedTextColor: "#252C32"
    disabledTextColor: "#B7B8B9"
}
