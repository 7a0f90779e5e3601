import QtQuick 2.12
import "../js/StringUtils.js" as StringUtils

// An editable combo box with a menu list; the zoom box is built on it.
FocusScope {
    id: combo

    property var model: []
    property int currentIndex: -1
    property alias editText: input.text
    property alias validator: input.validator
    property string textRole: ""
    property color textColor: "#2D3033"
    property color selectionColor: "#bbd6f8"
    property color selectedTextColor: "#2D3033"
    property string fontName: "Verdana"
    property int pixelSize: 13
    property int textMargin: 10
    property bool editable: true
    property bool activeFocusOnPress: true
    property bool selectByMouse: true
    property bool isFitToWidth: false
    property bool isFitToHeight: false
    property string fitHeightText: qsTr("Fit height")
    property string fitWidthText: qsTr("Fit width")
    readonly property string separator: "separator"
    readonly property bool acceptableInput: input.acceptableInput
    readonly property string currentText: currentIndex >= 0 && currentIndex < count ? entryText(currentIndex) : ""
    readonly property int count: model ? model.length : 0
    readonly property bool pressed: arrowArea.pressed
    readonly property bool hovered: frameArea.containsMouse
    property alias textInput: input
    // The list, made by address the first time it opens (CustomComboBoxMenu.qml): a tab's first
    // screen then reads neither Controls 1's menu nor its style.
    property QtObject popup: null

    signal accepted()
    signal activated(int index)

    implicitWidth: 72
    implicitHeight: 34

    function entryText(index) {
        var entry = model[index]
        return textRole !== "" && entry !== undefined ? entry[textRole] : String(entry)
    }
    function indexOfText(text) {
        for (var i = 0; i < count; ++i)
            if (entryText(i) !== separator && entryText(i) === text)
                return i
        return -1
    }
    function __updateText() {
        currentIndex = indexOfText(editText)
        if (isFitToHeight)
            currentIndex = indexOfText(fitHeightText)
        else if (isFitToWidth)
            currentIndex = indexOfText(fitWidthText)
    }
    function accept() {
        accepted()
    }
    function choose(index) {
        var text = entryText(index)
        if (text === separator)
            return
        if (text === fitWidthText || text === fitHeightText) {
            editText = text
            accept()
            return
        }
        if (text !== editText || index !== currentIndex) {
            editText = text
            currentIndex = index
            accept()
        }
    }
    function percentOf(index) {
        var text = entryText(index)
        return text.indexOf("%") < 0 ? NaN : StringUtils.removePercent(text)
    }
    // The nearest entry below (up) or above the current value; entries without "%" are skipped.
    function step(up) {
        var value = StringUtils.removePercent(editText)
        if (up) {
            for (var i = count - 1; i >= 0; --i)
                if (percentOf(i) < value)
                    return choose(i)
        } else {
            for (var j = 0; j < count; ++j)
                if (percentOf(j) > value)
                    return choose(j)
        }
    }
    function togglePopup() {
        if (!popup) {
            var component = Qt.createComponent("CustomComboBoxMenu.qml")
            popup = component.createObject(combo, { combo: combo })
            if (!popup) {
                console.warn("CustomComboBoxMenu.qml: " + component.errorString())
                return
            }
        }
        if (popup.__popupVisible)
            popup.__dismissMenu()
        else
            popup.__popup(Qt.rect(-43, combo.height, 0, 0), 0)
    }

    Keys.onUpPressed: step(true)
    Keys.onDownPressed: step(false)
    Keys.onEscapePressed: accept()
    Keys.onReturnPressed: accept()
    Keys.onEnterPressed: accept()
    Keys.onSpacePressed: if (!editable) togglePopup()

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 18
        border.width: 2
        color: "#fbfcff"
        border.color: !combo.enabled ? "#b7b8b9"
                      : (input.activeFocus || arrowArea.containsMouse) ? "#4088EA"
                      : frameArea.containsMouse ? "#596881" : "#878888"
    }
    MouseArea {
        id: frameArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onWheel: combo.step(wheel.angleDelta.y > 0)
    }
    CustomTextInput {
        id: input
        objectName: "comboTextInput"
        anchors.left: parent.left
        anchors.leftMargin: combo.textMargin
        anchors.right: arrowArea.left
        anchors.verticalCenter: parent.verticalCenter
        readOnly: !combo.editable
        color: combo.textColor
        selectionColor: combo.selectionColor
        selectedTextColor: combo.selectedTextColor
        font.family: combo.fontName
        font.pixelSize: combo.pixelSize
        selectByMouse: combo.selectByMouse
        activeFocusOnPress: combo.activeFocusOnPress
        focus: true
    }
    Image {
        x: 55
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/res/dropDown_normal.png"
    }
    MouseArea {
        id: arrowArea
        objectName: "comboArrowArea"
        x: 51
        width: Math.max(0, combo.width - 51)
        height: combo.height
        hoverEnabled: true
        onClicked: combo.togglePopup()
    }

    onActivated: choose(index)
}
