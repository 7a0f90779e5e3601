import QtQuick 2.12
import QtQuick.Controls 1.6
import QtQuick.Controls.Styles 1.4
import "../js/CommonConstants.js" as CommonConstants

// Icon button: one PNG per state under qrc:/res/, colours by state.
Button {
    id: root

    property string resSource: ""
    property bool fakeDisabled: false
    property bool isTextStretchToButton: false
    property int iconWidth: 0
    property int iconHeight: 0
    property int borderWidth: 0
    property int borderRadius: 0
    property color borderColor: "transparent"
    property color borderColorHover: borderColor
    property color borderColorPressed: borderColor
    property color defaultTextColor: "#ffffff"
    property color hoveredTextColor: "#ffffff"
    property color pressedTextColor: "#ffffff"
    property color disabledTextColor: "#ffffff"
    property int fontSize: 8
    property string fontFamily: CommonConstants.defaultFont
    property color defaultBackgroundColor: "transparent"
    property color hoveredBackgroundColor: "transparent"
    property color pressedBackgroundColor: "transparent"
    property color disabledBackgroundColor: "transparent"

    // normal, hover, pressed, disabled or active: the icon file and the colours follow it.
    readonly property string buttonState: (!enabled || fakeDisabled) ? "disabled"
                                          : pressed ? "pressed"
                                          : hovered ? "hover"
                                          : (checkable && checked) ? "active" : "normal"
    readonly property string iconSource: resSource === "" ? "" : "qrc:/res/%1_%2.png".arg(resSource).arg(buttonState)
    readonly property color currentTextColor: buttonState === "disabled" ? disabledTextColor
                                              : pressed ? pressedTextColor
                                              : hovered ? hoveredTextColor : defaultTextColor
    readonly property color currentBackgroundColor: buttonState === "disabled" ? disabledBackgroundColor
                                                    : pressed ? pressedBackgroundColor
                                                    : hovered ? hoveredBackgroundColor : defaultBackgroundColor
    readonly property real paintedTextWidth: textMetrics.advanceWidth

    TextMetrics {
        id: textMetrics
        text: root.text
        font.family: root.fontFamily
        font.pixelSize: root.fontSize
    }

    onPaintedTextWidthChanged: stretchToText()
    onWidthChanged: stretchToText()
    function stretchToText() {
        if (isTextStretchToButton && width < paintedTextWidth + 40)
            width = paintedTextWidth + 40
    }

    style: ButtonStyle {
        background: Rectangle {
            color: root.currentBackgroundColor
            border.width: root.borderWidth
            border.color: root.pressed ? root.borderColorPressed
                                       : root.hovered ? root.borderColorHover : root.borderColor
            radius: root.borderRadius
        }
        label: Item {
            Image {
                id: icon
                objectName: "icon"
                anchors.centerIn: parent
                source: root.iconSource
                width: root.iconWidth > 0 ? root.iconWidth : implicitWidth
                height: root.iconHeight > 0 ? root.iconHeight : implicitHeight
                visible: root.iconSource !== ""
            }
            Text {
                objectName: "label"
                anchors.centerIn: parent
                visible: root.text !== ""
                text: root.text
                textFormat: Text.PlainText
                color: root.currentTextColor
                font.family: root.fontFamily
                font.pixelSize: root.fontSize
            }
        }
    }
}
