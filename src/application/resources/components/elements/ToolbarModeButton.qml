import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "../commonElements"
import "../js/CommonConstants.js" as CommonConstants

// The edit and annotation switches of the toolbar: icon and label, blue while on, narrow when
// space runs out.
StyledButton {
    id: modeButton
    property bool on: false
    property int textLeftMargin: 48
    readonly property bool narrow: AlignableRowLayout.needToResize
    text: narrow ? "" : label
    property string label
    width: narrow ? 34 : Math.max(92, labelMetrics.advanceWidth + 58)
    height: 34
    borderRadius: 18
    fontSize: 13
    defaultTextColor: on ? "white" : "#2D3033"
    hoveredTextColor: defaultTextColor
    pressedTextColor: defaultTextColor
    disabledTextColor: "#b7b8b9"
    defaultBackgroundColor: on ? "#4088EA" : "transparent"
    hoveredBackgroundColor: on ? "#1C73E8" : "#e8eaed"
    pressedBackgroundColor: on ? "#3577D1" : "#dbdde1"
    iconWidth: CommonConstants.toolbarIconWidth
    iconHeight: CommonConstants.toolbarIconHeight
    TextMetrics { id: labelMetrics; text: modeButton.label; font.family: CommonConstants.defaultFont; font.pixelSize: 13 }
    backgroundComponent: Rectangle {
        color: modeButton.currentBackgroundColor
        radius: modeButton.borderRadius
    }
    labelComponent: Item {
        Image {
            x: modeButton.narrow ? 0 : 6
            anchors.verticalCenter: parent.verticalCenter
            width: CommonConstants.toolbarIconWidth
            height: CommonConstants.toolbarIconHeight
            source: modeButton.iconSource
            visible: modeButton.iconSource !== ""
        }
        Text {
            x: modeButton.textLeftMargin - 4
            anchors.verticalCenter: parent.verticalCenter
            text: modeButton.text
            visible: text !== ""
            color: modeButton.currentTextColor
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
        }
    }
}
