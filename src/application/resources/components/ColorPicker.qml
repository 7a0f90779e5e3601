import QtQuick 2.12
import QtQuick.Controls 2.5 as Controls2
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants

// The colour picker popup: a sample with its hex code, a palette, the user's own colours and
// the HSV picker that adds to them.
Controls2.Popup {
    id: picker
    objectName: "colorPicker"

    property color recentColor: "#ff0000"
    property color sampleColor: recentColor
    // Alpha of the sample, per cent.
    property int alphaPercent: 100
    property var otherColors: []
    readonly property var paletteColors: [
        "#ffffff", "#e3e3e3", "#bfbfbf", "#9a9a9a", "#7d7d7d", "#6a6a6a", "#444444", "#2d2d2d", "#000000",
        "#ff0000", "#ff5d00", "#ffc000", "#f3ff00", "#00ff00", "#00ceff", "#0027ff", "#7400ff", "#ff009e",
        "#ffb4b4", "#ffccae", "#ffe9a5", "#fbffa6", "#afffb0", "#9cecff", "#93a4ff", "#d5b2ff", "#ffb4e2",
        "#ff8484", "#ffa774", "#ffd85f", "#f8ff6d", "#6cff6e", "#7ae5ff", "#7388ff", "#bc84ff", "#ff8cd3",
        "#ff5454", "#ff8a47", "#ffce38", "#f6ff3d", "#46ff49", "#42dbff", "#5771ff", "#9842ff", "#e34ba9",
        "#c70000", "#ca4a00", "#cf9c00", "#b7c000", "#03c705", "#0191b4", "#001cb7", "#5a00c5", "#a10064",
        "#760000", "#833000", "#8b6900", "#6f7400", "#007601", "#025b71", "#00106a", "#3c0085", "#62003d",
        "#380000", "#421800", "#493700", "#3e4100", "#003801", "#00303b", "#00093c", "#1e0043", "#390023"]
    readonly property int otherCount: 8

    signal colorsSelected(color rgbaColor)

    width: 260
    height: 333
    padding: 24
    modal: true
    Controls2.Overlay.modal: Item {}
    closePolicy: Controls2.Popup.CloseOnEscape | Controls2.Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 8
        border.width: 1
        border.color: "#878888"
    }

    // A colour value from a colour or a colour string: a fully transparent tint leaves it as
    // it is (Qt 5 has no Qt.color()).
    function toColor(value) {
        return Qt.tint(value, "transparent")
    }
    function hexOf(colour) {
        var c = toColor(colour)
        function part(v) {
            var text = Math.round(v * 255).toString(16)
            return text.length < 2 ? "0" + text : text
        }
        return "#" + part(c.r) + part(c.g) + part(c.b)
    }
    function setSample(colour) {
        var c = toColor(colour)
        sampleColor = Qt.rgba(c.r, c.g, c.b, alphaPercent / 100)
    }
    function applyHexField() {
        var text = hexField.text
        if (text.charAt(0) !== "#")
            text = "#" + text
        if (text.length >= 7)
            setSample(text)
    }
    function addOtherColor(colour) {
        for (var i = 0; i < otherRepeater.count; ++i) {
            var button = otherRepeater.itemAt(i)
            if (button.enabled && Qt.colorEqual(button.backgroundColor, colour)) {
                button.checked = true
                return
            }
        }
        var colours = [String(colour)].concat(otherColors).slice(0, otherCount)
        otherColors = colours
        setSample(colour)
        otherRepeater.itemAt(0).checked = true
    }
    function openHsvPicker() {
        var component = Qt.createComponent("HsvColorPickerItem.qml")
        if (component.status !== Component.Ready) {
            guiLogsController.logError("Error: " + component.errorString())
            return
        }
        var hsv = component.createObject(addButton, { colorOnColorPlane: picker.sampleColor })
        if (hsv === null) {
            guiLogsController.logError("Error: can't create object HsvColorPickerItem.qml")
            return
        }
        alphaPercent = 100
        hsv.colorChanged.connect(function(rgbColor) { picker.setSample(rgbColor) })
        hsv.closed.connect(function() {
            picker.addOtherColor(hsv.colorOnColorPlane)
            hsv.destroy()
        })
        hsv.open()
    }

    // The loader sets the recent colour after creating the picker, then opens it.
    onAboutToShow: {
        var c = toColor(recentColor)
        alphaPercent = Math.round(c.a * 100)
        var stored = settingsController.getHighlightColorSettings().getUserGeneratedCustomColors()
        var others = []
        for (var i = 0; i < otherCount; ++i)
            others.push(stored && i < stored.length ? stored[i] : "transparent")
        otherColors = others
        for (var j = 0; j < paletteRepeater.count; ++j)
            if (Qt.colorEqual(paletteRepeater.itemAt(j).backgroundColor, recentColor))
                paletteRepeater.itemAt(j).checked = true
    }
    onAlphaPercentChanged: sampleColor = Qt.rgba(sampleColor.r, sampleColor.g, sampleColor.b, alphaPercent / 100)
    onClosed: {
        applyHexField()
        colorsSelected(sampleColor)
    }

    Controls2.ButtonGroup { id: group }

    Column {
        spacing: 0
        Row {
            spacing: 12
            Rectangle {
                objectName: "sample"
                width: 28
                height: 28
                radius: 14
                color: picker.sampleColor
                border.width: 1
                border.color: "#878888"
            }
            Rectangle {
                width: 80
                height: 22
                radius: 11
                anchors.verticalCenter: parent.verticalCenter
                border.width: 1
                border.color: "#2d3033"
                TextInput {
                    id: hexField
                    objectName: "hexField"
                    anchors.fill: parent
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    text: picker.hexOf(picker.sampleColor).toUpperCase()
                    font.family: CommonConstants.defaultFont
                    font.pixelSize: 13
                    font.capitalization: Font.AllUppercase
                    selectionColor: "#bbd6f8"
                    selectByMouse: true
                    validator: RegExpValidator { regExp: /#?[0-9a-fA-F]{0,6}/ }
                    onTextEdited: {
                        var text = hexField.text.charAt(0) === "#" ? hexField.text : "#" + hexField.text
                        if (text.length >= 7)
                            picker.setSample(text)
                    }
                    onEditingFinished: picker.applyHexField()
                }
            }
        }
        Item { width: 1; height: 16 }
        Grid {
            objectName: "paletteGrid"
            columns: 9
            rowSpacing: 0
            columnSpacing: 0
            width: 220
            height: 190
            Repeater {
                id: paletteRepeater
                model: picker.paletteColors
                Item {
                    width: 220 / 9
                    height: 190 / 8
                    property alias checked: swatch.checked
                    property alias backgroundColor: swatch.backgroundColor
                    ColorButton {
                        id: swatch
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        backgroundColor: modelData
                        borderColor: modelData === "#ffffff" ? "#b1b1b1" : "transparent"
                        Controls2.ButtonGroup.group: group
                        onCheckedChanged: if (checked) picker.setSample(backgroundColor)
                    }
                }
            }
        }
        Text {
            topPadding: 7
            text: qsTranslate("ColorPicker", "Others:")
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
            color: "#2d3033"
        }
        Item { width: 1; height: 5 }
        Row {
            spacing: 0
            StyledButton {
                id: addButton
                objectName: "addColorButton"
                width: 24
                height: 24
                iconWidth: 24
                iconHeight: 24
                resSource: "addColor"
                onClicked: picker.openHsvPicker()
            }
            Repeater {
                id: otherRepeater
                model: picker.otherColors
                ColorButton {
                    objectName: "otherColor" + index
                    width: 24
                    height: 24
                    backgroundColor: modelData
                    enabled: modelData !== "transparent"
                    borderColor: enabled ? "transparent" : "#2d3033"
                    Controls2.ButtonGroup.group: group
                    onCheckedChanged: if (checked) picker.setSample(backgroundColor)
                }
            }
        }
    }
}
