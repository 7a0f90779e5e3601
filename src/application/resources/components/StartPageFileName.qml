import QtQuick 2.12

// A document name as plain, read-only text with the first match of the search selected.
// The text takes no clicks: they belong to the delegate underneath.
Item {
    id: root
    property string fullText: ""
    property string searchText: ""
    property bool dimmed: false
    property alias font: input.font
    property alias wrapMode: input.wrapMode
    property alias selectedText: input.selectedText

    implicitWidth: input.implicitWidth
    implicitHeight: input.implicitHeight
    clip: true

    function markSearch() {
        input.deselect()
        if (searchText === "")
            return
        var at = fullText.toLowerCase().indexOf(searchText.toLowerCase())
        if (at >= 0)
            input.select(at, at + searchText.length)
    }
    onSearchTextChanged: markSearch()
    onFullTextChanged: markSearch()
    Component.onCompleted: markSearch()

    TextEdit {
        id: input
        anchors.fill: parent
        enabled: false
        readOnly: true
        textFormat: TextEdit.PlainText
        font.family: "Verdana"
        color: root.dimmed ? "#B7B8B9" : "#39434C"
        selectionColor: "#FFCA87"
        selectedTextColor: color
        text: root.fullText
    }
    ToolTip {
        text: root.fullText
    }
}
