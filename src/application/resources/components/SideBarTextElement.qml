import QtQuick 2.12
import QtQuick.Controls 2.5 as Controls2
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/PageItemHelper.js" as PageItemHelper

// Font, style and size of the text being added or edited.
Column {
    id: element
    objectName: "sideBarTextElement"

    property bool blockStyleUpdate: false
    readonly property var standardSizes: [6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 36, 48, 72]
    property var sizes: standardSizes
    // Families tried first for the default font; else the first family listed.
    readonly property var defaultFamilies: ["Ubuntu", "Liberation Sans", "DejaVu Sans"]
    property alias fontBox: fontBox
    property alias styleBox: styleBox
    property alias sizeBox: sizeBox

    width: 182
    spacing: 16

    function getFontFamily() {
        return fontBox.currentIndex >= 0 ? fontsModel.get(fontBox.currentIndex).text : ""
    }
    function getFontStyle() {
        var styles = fontsModel.getStyleModel(fontBox.currentIndex)
        return styleBox.currentIndex >= 0 && styleBox.currentIndex < styles.length ? styles[styleBox.currentIndex] : ""
    }
    function getFontPointSizeF() {
        return Number(sizeBox.currentText)
    }
    function getFontIndex(name) {
        for (var row = 0; row < fontsModel.rowCount(); ++row)
            if (fontsModel.get(row).text === name)
                return row
        return -1
    }
    function getFontStyleIndex(style) {
        var index = styleBox.model ? styleBox.model.indexOf(style) : -1
        return index >= 0 ? index : 0
    }
    // The size rounded to two decimals; a size not listed joins the list in order.
    function getFontSizeIndex(size) {
        var rounded = Math.round(size * 100) / 100
        var list = sizes.slice()
        var at = list.indexOf(rounded)
        if (at >= 0)
            return at
        var insertAt = list.length
        for (var i = 0; i < list.length; ++i) {
            if (list[i] > rounded) {
                insertAt = i
                break
            }
        }
        list.splice(insertAt, 0, rounded)
        sizes = list
        return insertAt
    }
    function changeFont() {
        if (typeof pagesView === "undefined" || !pagesView.isTextTransformItemSelected())
            return
        pagesView.setFocus()
        pagesView.selectedPageObject.textObject.setFont(getFontFamily(), getFontStyle(), getFontPointSizeF())
    }
    function defaultFontIndex() {
        for (var i = 0; i < defaultFamilies.length; ++i) {
            var row = getFontIndex(defaultFamilies[i])
            if (row >= 0)
                return row
        }
        return fontsModel.rowCount() > 0 ? 0 : -1
    }
    function clampIndex(index, count) {
        return Math.max(-1, Math.min(count - 1, index))
    }
    function updateStyles() {
        var previous = getFontStyleForList(styleBox.model)
        blockStyleUpdate = true
        var styles = fontsModel.getStyleModel(fontBox.currentIndex)
        styleBox.model = styles
        var kept = styles.indexOf(previous)
        styleBox.currentIndex = kept >= 0 ? kept : (styles.length > 0 ? 0 : -1)
        blockStyleUpdate = false
        changeFont()
    }
    function getFontStyleForList(list) {
        return list && styleBox.currentIndex >= 0 ? list[styleBox.currentIndex] : ""
    }

    Component.onCompleted: {
        fontBox.currentIndex = defaultFontIndex()
        if (fontsModel.rowCount() === 0) {
            sizes = []
            sizeBox.currentIndex = -1
        } else {
            sizeBox.currentIndex = 5
        }
        updateStyles()
    }

    // The font of the selected text: its family, or the installed one that draws it.
    function setFont(fontName, styleName, fontSizeF) {
        var row = fontsModel.familyRow(fontName)
        if (row >= 0)
            fontBox.currentIndex = row
        element.blockStyleUpdate = true
        styleBox.currentIndex = element.getFontStyleIndex(styleName)
        element.blockStyleUpdate = false
        sizeBox.currentIndex = element.getFontSizeIndex(fontSizeF)
        element.changeFont()
    }

    Connections {
        target: thisModel
        function onSetFont(fontName, styleName, fontSizeF) { element.setFont(fontName, styleName, fontSizeF) }
    }

    Text {
        text: qsTranslate("SideBarTextElement", "Text Formatting")
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        font.bold: true
        color: CommonConstants.blackTextColor
    }
    Text {
        text: qsTr("Font:")
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        color: CommonConstants.blackTextColor
    }
    ComboBoxWithInputField {
        id: fontBox
        objectName: "fontComboBox"
        width: 177
        height: 28
        asFontsCombobox: true
        model: fontsModel
        textRole: "text"
        onCurrentIndexChanged: {
            var clamped = element.clampIndex(currentIndex, count)
            if (clamped !== currentIndex) {
                currentIndex = clamped
                return
            }
            element.updateStyles()
        }
    }
    Row {
        spacing: 8
        SideBarComboBox {
            id: styleBox
            objectName: "styleComboBox"
            width: 99
            popupWidth: 138
            popupX: -16
            popupHeight: 25 * count + 15
            onCurrentIndexChanged: if (!element.blockStyleUpdate) element.changeFont()
        }
        SideBarComboBox {
            id: sizeBox
            objectName: "sizeComboBox"
            width: 70
            popupWidth: 74
            popupX: -110
            popupHeight: 292
            model: element.sizes
            onCurrentIndexChanged: element.changeFont()
        }
    }
}
