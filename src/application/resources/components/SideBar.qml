import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// The right side bar: text formatting with the font colours, the search, or the highlight
// colours, by the content view's side-bar state.
Rectangle {
    id: sideBar
    objectName: "sideBar"

    property int matchCount: -1
    // Pages searched so far and the document's; both 0 without a search.
    property int searchedPages: 0
    property int searchPageCount: 0
    readonly property int state_: typeof contentView !== "undefined" ? contentView.sideBarState
                                                                     : CommonConstants.sideBarStates.Disabled
    // Its tools are made the first time the bar shows: a document opens without it.
    readonly property Item textElement: tools.item ? tools.item.textElement : null
    readonly property Item fontColorTable: tools.item ? tools.item.fontColorTable : null
    readonly property Item highlightColorTable: tools.item ? tools.item.highlightColorTable : null
    readonly property Item searchElement: tools.item ? tools.item.searchElement : null

    signal highlightClearRequested()
    signal highlightColorChangeRequested(color rgbColor)
    signal fontColorChangeRequested(color selectedColor)

    width: 205
    color: "#fbfcff"

    function getFontFamily() { return tools.made().textElement.getFontFamily() }
    function getFontStyle() { return tools.made().textElement.getFontStyle() }
    function getFontPointSizeF() { return tools.made().textElement.getFontPointSizeF() }
    function visibleTable() {
        if (!tools.item)
            return null
        if (fontColorTable.visible)
            return fontColorTable
        if (highlightColorTable.visible)
            return highlightColorTable
        return null
    }
    function getCurrentColor() {
        var table = visibleTable()
        return table ? table.getCurrentColor() : undefined
    }
    function addToRecentColor(rgbColor) {
        var table = visibleTable()
        if (table)
            table.addToRecentColorRequested(rgbColor)
    }

    OneSideBorder {
        side: "left"
        color: "#d9d9d9"
    }
    Connections {
        target: thisModel
        function onSetSearchResultsCount(count) { sideBar.matchCount = count }
        function onSearchProgress(searchedPages, pageCount) {
            sideBar.searchedPages = searchedPages
            sideBar.searchPageCount = pageCount
        }
        // Selecting a text tells its font before the bar shows: the tools made for it take it.
        function onSetFont(fontName, styleName, fontSizeF) {
            if (!tools.item)
                tools.made().textElement.setFont(fontName, styleName, fontSizeF)
        }
    }
    Connections {
        target: rootLayout
        function onUpdateSearchElementAfterOpenningWindow() { sideBar.matchCount = thisModel.getSearchResultsCount() }
    }

    ShownOnce {
        id: tools
        shown: sideBar.visible
        visible: true
        // By its address: the tools' files and imports are read only when the bar first shows.
        source: "SideBarTools.qml"
    }
}
