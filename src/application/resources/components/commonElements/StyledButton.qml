import QtQuick 2.12
import "../js/CommonConstants.js" as CommonConstants

// Icon button: one PNG per state under qrc:/res/, colours by state. Plain Qt Quick items that
// behave as a Controls 1 button does (a click is a release over it, a checkable one toggles,
// Space clicks it when it has the focus): the tool bars make a few dozen of them, and a
// Controls 1 button with its style was some forty objects.
Item {
    id: root

    signal clicked()

    property string text: ""
    property bool checkable: false
    property bool checked: false
    property bool activeFocusOnPress: false
    readonly property alias pressed: behavior.effectivePressed
    readonly property alias hovered: behavior.containsMouse
    // What the button shows instead of its own icon and text: the background fills it, the label
    // lies inside a margin of 4.
    property Component backgroundComponent: null
    property Component labelComponent: null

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

    implicitWidth: Math.max(labelLoader.implicitWidth + 8, backgroundLoader.implicitWidth)
    implicitHeight: Math.max(labelLoader.implicitHeight + 8, backgroundLoader.implicitHeight)
    activeFocusOnTab: true

    function toggle() {
        if (checkable)
            checked = !checked
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && !behavior.pressed) {
            behavior.keyPressed = true
            event.accepted = true
        }
    }
    Keys.onReleased: {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && behavior.keyPressed) {
            behavior.keyPressed = false
            root.toggle()
            root.clicked()
            event.accepted = true
        }
    }
    onFocusChanged: if (!focus) behavior.keyPressed = false

    MouseArea {
        id: behavior
        property bool keyPressed: false
        readonly property bool effectivePressed: pressed && containsMouse || keyPressed
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled && !keyPressed
        onPressed: if (root.activeFocusOnPress) root.forceActiveFocus()
        onReleased: {
            if (containsMouse) {
                root.toggle()
                root.clicked()
            }
        }
    }
    // The button's own look is made in place, loaders only for a look given to it: a tool bar has
    // a few dozen buttons, and an item loaded from a component costs three objects more.
    Rectangle {
        anchors.fill: parent
        visible: !root.backgroundComponent
        color: root.currentBackgroundColor
        border.width: root.borderWidth
        border.color: root.pressed ? root.borderColorPressed
                                   : root.hovered ? root.borderColorHover : root.borderColor
        radius: root.borderRadius
    }
    Loader {
        id: backgroundLoader
        anchors.fill: parent
        active: !!root.backgroundComponent
        sourceComponent: root.backgroundComponent
    }
    Item {
        anchors.fill: parent
        anchors.margins: 4
        visible: !root.labelComponent
        Image {
            objectName: "icon"
            anchors.centerIn: parent
            source: root.labelComponent ? "" : root.iconSource
            width: root.iconWidth > 0 ? root.iconWidth : implicitWidth
            height: root.iconHeight > 0 ? root.iconHeight : implicitHeight
            visible: root.iconSource !== ""
        }
        Text {
            objectName: "label"
            anchors.centerIn: parent
            visible: root.text !== ""
            text: root.labelComponent ? "" : root.text
            textFormat: Text.PlainText
            color: root.currentTextColor
            font.family: root.fontFamily
            font.pixelSize: root.fontSize
        }
    }
    Loader {
        id: labelLoader
        anchors.fill: parent
        anchors.margins: 4
        active: !!root.labelComponent
        sourceComponent: root.labelComponent
    }
}
