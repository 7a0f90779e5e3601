import QtQuick 2.12
import "../js/CommonConstants.js" as CommonConstants

// The edit field of the product's combo boxes: gaining the active focus selects all its text.
TextInput {
    id: input
    font.family: CommonConstants.defaultFont
    font.pixelSize: 13
    clip: true
    onActiveFocusChanged: if (activeFocus) selectAll()
}
