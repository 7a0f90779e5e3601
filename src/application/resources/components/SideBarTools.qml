import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// The side bar's tools (SideBar): text formatting with the font colours, the search and the
// highlight colours. Loaded by the bar the first time it shows, in the bar's own scope.
Column {
    property alias textElement: textElement
    property alias fontColorTable: fontColorTable
    property alias highlightColorTable: highlightColorTable
    property alias searchElement: searchElement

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
        searchedPages: sideBar.searchedPages
        searchPageCount: sideBar.searchPageCount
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
