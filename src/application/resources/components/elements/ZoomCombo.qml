import QtQuick 2.12
import "../js/CommonConstants.js" as CommonConstants
import "../js/StringUtils.js" as StringUtils

// The zoom box: standard percentages and, while the toolbar's fit buttons are hidden, the fit
// entries first.
CustomComboBox {
    id: combo
    objectName: "zoomCombo"

    property bool showFitEntries: false
    readonly property var standardEntries: ["25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%"]
    // Set by the zoom item: a typed or chosen value, or a fit request.
    signal zoomRequested(int value)
    signal fitToWidthRequested()
    signal fitToHeightRequested()

    width: 76
    height: 34
    editable: true
    validator: IntValidator { bottom: 1; top: 999 }

    function rebuildModel() {
        model = showFitEntries ? [fitWidthText, fitHeightText].concat(standardEntries) : standardEntries
        __updateText()
    }
    function digitMargin() {
        var length = editText.length
        return length === 1 ? 15 : length > 3 ? 10 : 13
    }

    textMargin: textInput.activeFocus ? 10 : digitMargin()

    Component.onCompleted: {
        rebuildModel()
        accept()
    }
    onShowFitEntriesChanged: rebuildModel()
    onEditTextChanged: if (editText === "0" || editText === "+") editText = ""

    Connections {
        target: combo.textInput
        function onActiveFocusChanged() {
            if (combo.textInput.activeFocus)
                combo.editText = String(combo.editText).replace("%", "")
            else
                combo.accept()
        }
    }
}
