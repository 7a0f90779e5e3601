import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// The right side bar: text formatting with the font colours, the search, or the highlight
// colours, by the content view's side-bar state.
Rectangle {
    id: sideBar
    objectName: "sideBar"

    property int matchCount: -1
    readonly property int state_: typeof contentView !== "undefined" ? contentView.sideBarState
                                                                     : CommonConstants.sideBarStates.Disabled
    property alias textElement: textElement
    property alias fontColorTable: fontColorTable
    property alias highlightColorTable: highlightColorTable
    property alias searchElement: searchElement

    signal highlightClearRequested()
    signal highlightColorChangeRequested(color rgbColor)
    signal fontColorChangeRequested(color selectedColor)

    width: 205
    color: "#fbfcff"

    function getFontFamily() { return textElement.getFontFamily() }
    function getFontStyle() { return textElement.getFontStyle() }
    function getFontPointSizeF() { return textElement.getFontPointSizeF() }
    function visibleTable() {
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
    }
    Connections {
        target: rootLayout
        function onUpdateSearchElementAfterOpenningWindow() { sideBar.matchCount = thisModel.getSearchResultsCount() }
    }

    Column {
        spacing: 16
        topPadding: 12
        leftPadding: 12

        SideBarTextElement {
            id: textElement
            visible: sideBar.state_ === CommonConstants.sideBarStates.TextSideBar
        }
        SideBarColorTableElement {
            id: fontColorTable
            objectName: "fontColorTable"
            visible: sideBar.state_ === CommonConstants.sideBarStates.TextSideBar
            colorSettings: settingsController.getFontColorSettings()
            predefinedColorsModel: CommonConstants.fontPredefinedColorsPalette
            colorText: qsTranslate("SideBarFontColorTable", "Font color:")
            isResetColorButtonVisible: false
            onColorChangeRequested: sideBar.fontColorChangeRequested(selectedColor)
        }
        SideBarSearchElement {
            id: searchElement
            visible: sideBar.state_ === CommonConstants.sideBarStates.SearchSideBar
            matchCount: sideBar.matchCount
        }
        SideBarColorTableElement {
            id: highlightColorTable
            objectName: "highlightColorTable"
            visible: sideBar.state_ === CommonConstants.sideBarStates.HighlightSideBar
            colorSettings: settingsController.getHighlightColorSettings()
            predefinedColorsModel: CommonConstants.highlightPredefinedColorsPalette
            isTitleToolTextVisible: true
            titleToolText: qsTranslate("SideBarHighlightElement", "Highlight text")
            colorText: qsTranslate("SideBarHighlightElement", "Color:")
            onClearRequested: sideBar.highlightClearRequested()
            onColorChangeRequested: sideBar.highlightColorChangeRequested(selectedColor)
        }
    }
}
