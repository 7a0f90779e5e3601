.pragma library

// Constants shared by all QML of the product.

var previewAreaWidth = 205
var sideBarStates = { Disabled: 0, TextSideBar: 1, SearchSideBar: 2, HighlightSideBar: 3 }
var documentStates = { Synced: 0, Download: 1, Upload: 2, Syncing: 3, Error: 4, NotOnCloud: 5 }
var filesModeStates = { Recent: 0, Cloud: 1 }
var filesViewStates = { List: 0, Grid: 1 }
var pageActionFrom = { ContextPreview: "CONTEXT_PREVIEW", ContextFSP: "CONTEXT_FSP", Sidebar: "SIDEBAR", MainMenu: "MENU" }
var resizeAction = {
    RightTop: { basePoint: "rightTop" },
    LeftTop: { basePoint: "leftTop" },
    RightBottom: { basePoint: "rightBottom" },
    LeftBottom: { basePoint: "leftBottom" }
}
var controlAvailableTypes = { visible: 0, enabled: 1 }
var previewCellHeight = 194
var previewCellWidth = 178
var previewItemHeight = 162
var previewItemWidth = 116
var contentScrollWidth = 19
var blackTextColor = "#2D3033"
var whiteTextColor = "#FFFFFF"
var linkTextColor = "#1C73E8"
var normalButtonColor = "#4088EA"
var normalWhiteButtonColor = "#FEFEFE"
var hoveredButtonColor = "#1C73E8"
var pressedButtonColor = "#3577D1"
var dialogWindowColor = "#FEFEFE"
var borderColor = "#4088EA"
var dialogType = { Large: 0, Small: 1, ConvertDialog: 4 }
var rectangleHandlerSize = 10
var rotateHandlerSize = 12
var mouseAreaCensorityCorrecting = 6
var resizerMargin = -7
var toolbarTextButtonHeight = 34
var toolbarButtonWidth = 34
var toolbarButtonHeight = 34
var toolbarIconWidth = 34
var toolbarIconHeight = 34
var toolbarCloseButtonWidth = 14
var toolbarCloseButtonHeight = 14
var toolbarActiveSearchButtonWidth = 200
var subToolbarIconWidth = 22
var subToolbarIconHeight = 22
var pagesViewToolbarTopMargin = 28
var buttonTextLeftMargin = 12
var autoScrollMargin = 30
// The interface's font. A start reads what stands in for it ahead (src/main/Program.cpp).
var defaultFont = "Verdana"
var Component = { Null: 0, Ready: 1, Loading: 2, Error: 3 }
// The page object kinds of the pages model (image 1, text 3).
var imagePageObject = 1
var textPageObject = 3
var hoverIndent = 6
var magneticAngles = [-180, -135, -90, -45, 0, 45, 90, 135, 180]
var highlightPredefinedColorsPalette = ["#ff0000", "#ff8721", "#ffe610", "#4eb260"]
var fontPredefinedColorsPalette = ["#000000", "#565f68", "#aaaaaa", "#c3c2c2", "#ffffff"]
