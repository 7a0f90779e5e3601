import QtQuick 2.12
import QtQuick.Controls 2.5 as Controls2
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants

// A colour table of the right side bar: the palette, the picker, the reset button and the
// recently used colours, all one exclusive group whose checked button is the current colour.
Column {
    id: table

    property alias isTitleToolTextVisible: title.visible
    property alias titleToolText: title.text
    property alias colorText: label.text
    property alias isResetColorButtonVisible: resetButton.visible
    property var colorSettings
    property var predefinedColorsModel: []
    property var recentColors: []
    readonly property int recentLimit: 6

    signal clearRequested()
    signal colorChangeRequested(color selectedColor)
    signal addToRecentColorRequested(color recentColor)

    width: 182
    spacing: 0

    function buttons() {
        return group.buttons
    }
    function getCurrentColor() {
        return group.checkedButton ? group.checkedButton.backgroundColor : "transparent"
    }
    function selectButtonByColor(colour) {
        var all = group.buttons
        for (var i = 0; i < all.length; ++i) {
            if (all[i].enabled && Qt.colorEqual(all[i].backgroundColor, colour)) {
                all[i].checked = true
                return true
            }
        }
        return false
    }
    function addRecent(colour) {
        var opaque = Qt.rgba(colour.r, colour.g, colour.b, 1)
        if (selectButtonByColor(opaque))
            return
        var recent = [String(opaque)].concat(recentColors)
        if (recent.length > recentLimit)
            recent = recent.slice(0, recentLimit)
        recentColors = recent
        colorSettings.setRecentUsedColors(recent)
        recentList.forceLayout()
        selectButtonByColor(opaque)
    }

    onAddToRecentColorRequested: addRecent(recentColor)

    Component.onCompleted: {
        recentColors = colorSettings ? colorSettings.getRecentUsedColors() : []
        var last = colorSettings ? colorSettings.getLastSelectedColor() : ""
        if (last === "" || !selectButtonByColor(last)) {
            if (paletteRepeater.count > 0)
                paletteRepeater.itemAt(0).checked = true
        }
    }

    Controls2.ButtonGroup {
        id: group
        exclusive: true
        onCheckedButtonChanged: {
            if (!checkedButton)
                return
            var colour = checkedButton.backgroundColor
            if (table.colorSettings)
                table.colorSettings.setLastSelectedColor(String(colour))
            table.colorChangeRequested(colour)
        }
    }

    Text {
        id: title
        visible: false
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        font.bold: true
        color: "#2d3033"
        bottomPadding: visible ? 8 : 0
    }
    Text {
        id: label
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        color: "#2d3033"
        bottomPadding: 6
    }
    Row {
        spacing: 8
        Repeater {
            id: paletteRepeater
            model: table.predefinedColorsModel
            ColorButton {
                objectName: "paletteColor" + index
                width: 24
                height: 24
                backgroundColor: modelData
                borderColor: Qt.colorEqual(modelData, "#ffffff") ? "#b1b1b1" : "transparent"
                Controls2.ButtonGroup.group: group
            }
        }
        StyledButton {
            id: pickerButton
            objectName: "colorPickerButton"
            width: 24
            height: 24
            iconWidth: 24
            iconHeight: 24
            resSource: "choiseColor"
            onClicked: {
                pickerLoader.active = false
                pickerLoader.active = true
            }
        }
        StyledButton {
            id: resetButton
            objectName: "resetColorButton"
            width: 24
            height: 24
            iconWidth: 24
            iconHeight: 24
            resSource: visible ? "resetColorSelection" : ""
            onClicked: table.clearRequested()
            ToolTip { text: qsTranslate("SideBarColorElement", "Reset color") }
        }
    }
    ListView {
        id: recentList
        objectName: "recentColors"
        width: table.width
        height: 27
        topMargin: 3
        orientation: ListView.Horizontal
        spacing: 8
        interactive: false
        model: table.recentColors
        delegate: ColorButton {
            objectName: "recentColor" + index
            width: 24
            height: 24
            backgroundColor: modelData
            borderColor: Qt.colorEqual(modelData, "#ffffff") ? "#b1b1b1" : "transparent"
            Controls2.ButtonGroup.group: group
        }
    }

    Loader {
        id: pickerLoader
        objectName: "colorPickerLoader"
        active: false
        x: table.x - table.width
        source: "ColorPicker.qml"
        onLoaded: {
            item.parent = table
            item.x = pickerLoader.x
            item.recentColor = table.getCurrentColor()
            item.colorsSelected.connect(function(colour) {
                if (!table.selectButtonByColor(colour))
                    table.addRecent(colour)
            })
            item.open()
        }
        onStatusChanged: {
            if (status === Loader.Error)
                guiLogsController.logError("Error while " + objectName + " loading " + source)
        }
    }
}
