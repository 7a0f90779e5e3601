import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "js/CommonConstants.js" as CommonConstants

// The page operations beside the FSP page grid.
Rectangle {
    id: fspSideBar
    objectName: "fspSideBar"

    property bool isMaximized: true
    property bool isClipboardEmpty: true
    readonly property string sender: CommonConstants.pageActionFrom.Sidebar
    // Acts, as the main menu does, on the pages the grid draws as chosen.
    readonly property bool anySelected: tabPageState.isAnyPageSelected
    readonly property bool pagesEditable: !thisModel.isEditPagesProtected()
    readonly property bool extractable: !thisModel.isExtractingPagesProtected()

    width: isMaximized ? 205 : 50
    color: "#fbfcff"
    border.width: 1
    border.color: "#d9d9d9"
    // Shown beside the page grid unless the customization leaves it out.
    readonly property bool available: customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)
    visible: tabPageState.previewMode === TabPageState.PreviewMode.FSP && available

    function shortcut(key) {
        return " (%1)".arg(guiController.getShortcutText(key))
    }

    // Its buttons are made the first time the grid shows it, by address: a document opens
    // without the grid.
    ShownOnce {
        anchors.fill: parent
        shown: fspSideBar.visible
        source: "FspSideBarTools.qml"
    }
}
