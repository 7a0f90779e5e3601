import QtQuick 2.12

// A document name as plain, read-only text with the first match of the search selected in
// what is shown: a name longer than its lines ends in "…". The text takes no clicks: they belong
// to the delegate underneath.
Item {
    id: root
    property string fullText: ""
    property string searchText: ""
    property bool dimmed: false
    // The lines the name may fill; more than one wraps it anywhere.
    property int lines: 1
    // The tooltip with the whole name stays clear of this item's top and bottom (the whole row).
    property Item toolTipClearOf: null
    property alias font: input.font
    property alias selectedText: input.selectedText
    readonly property string shownText: elided.elidedText

    implicitWidth: input.implicitWidth
    implicitHeight: input.implicitHeight
    clip: true

    function markSearch() {
        input.deselect()
        if (searchText === "")
            return
        var at = shownText.toLowerCase().indexOf(searchText.toLowerCase())
        if (at >= 0)
            input.select(at, at + searchText.length)
    }
    onSearchTextChanged: markSearch()
    onShownTextChanged: markSearch()
    Component.onCompleted: markSearch()

    // A wrapped line breaks before a glyph that does not fit: each break may leave up to a
    // glyph's width unused.
    TextMetrics {
        id: elided
        font: input.font
        text: root.fullText
        elide: Text.ElideRight
        elideWidth: root.width * root.lines - (root.lines - 1) * input.font.pixelSize
    }
    TextEdit {
        id: input
        anchors.fill: parent
        enabled: false
        readOnly: true
        textFormat: TextEdit.PlainText
        wrapMode: root.lines > 1 ? TextEdit.WrapAnywhere : TextEdit.NoWrap
        font.family: "Verdana"
        color: root.dimmed ? "#B7B8B9" : "#39434C"
        selectionColor: "#FFCA87"
        selectedTextColor: color
        text: root.shownText
    }
    ToolTip {
        text: root.fullText
        clearOf: root.toolTipClearOf
    }
}
