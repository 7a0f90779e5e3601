import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// One page operation of the FSP side bar: icon, and its label while the bar is maximized.
StyledButtonTextRight {
    id: element
    property string label
    property string toolTipText
    property bool maximized: true

    width: maximized ? 203 : 40
    height: 40
    text: maximized ? label : ""
    isRatherIconLeftSide: true
    marginToIcon: 7
    marginFromIcon: 8
    iconWidth: 34
    iconHeight: 34
    fontSize: 13
    defaultTextColor: "#2D3033"
    hoveredTextColor: "white"
    pressedTextColor: "white"
    disabledTextColor: "#b7b8b9"
    hoveredBackgroundColor: "#4088EA"
    pressedBackgroundColor: "#3577D1"

    ToolTip { text: element.toolTipText }
}
