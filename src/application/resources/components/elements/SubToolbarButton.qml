import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "../commonElements"
import "../js/CommonConstants.js" as CommonConstants
import ".."

// A button of the edit sub-toolbar: icon, and its label while there is room.
StyledButton {
    id: button
    property string label
    property bool active: false
    readonly property bool narrow: AlignableRowLayout.needToResize
    AlignableRowLayout.alignment: AlignableRowLayout.AlignCenter
    AlignableRowLayout.hidePriority: 0
    AlignableRowLayout.resizeInsteadHiding: true
    text: narrow ? "" : label
    width: narrow ? 22 : CommonConstants.buttonTextLeftMargin + 22 + 40 + labelMetrics.advanceWidth
    height: 22
    fontSize: 13
    iconWidth: CommonConstants.subToolbarIconWidth
    iconHeight: CommonConstants.subToolbarIconHeight
    defaultTextColor: active ? "#3577D1" : "#2D3033"
    hoveredTextColor: "#1C73E8"
    pressedTextColor: "#3577D1"
    disabledTextColor: "#b7b8b9"
    TextMetrics { id: labelMetrics; text: button.label; font.family: CommonConstants.defaultFont; font.pixelSize: 13 }
    backgroundComponent: Item {}
    labelComponent: Item {
        Image {
            x: button.narrow ? 0 : CommonConstants.buttonTextLeftMargin
            anchors.verticalCenter: parent.verticalCenter
            width: CommonConstants.subToolbarIconWidth
            height: CommonConstants.subToolbarIconHeight
            source: button.iconSource
            visible: button.iconSource !== ""
        }
        Text {
            x: CommonConstants.buttonTextLeftMargin + 22 + 8
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: button.text
            color: button.currentTextColor
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
        }
    }
    ToolTip { text: button.label; enabled: button.narrow }
}
