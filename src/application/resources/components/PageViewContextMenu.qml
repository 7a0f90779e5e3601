import QtQuick 2.12
import QtQuick.Controls 1.6
import Statistics 1.0
import "styles"
import "js/CommonConstants.js" as CommonConstants

// The menu of the page area.
Menu {
    id: root
    property int currentPageIndex: 0
    readonly property bool pageEditAllowed: !thisModel.isEditPagesProtected()

    style: ContextMenuStyleCustom {}

    function documentIdOfTab() {
        return tabPageContent.currentModel.getDocumentId()
    }

    MenuItem {
        id: pasteItem
        objectName: "pastePageViewContextMenu"
        text: qsTr("Paste")
        visible: customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)
                 && !pagesView.isClipboardEmpty()
        onTriggered: pagesView.pasteObjectFromClipboard(false)
    }
    MenuSeparator { visible: pasteItem.visible }
    MenuItem {
        text: qsTr("Anticlockwise Rotation")
        enabled: root.pageEditAllowed
        onTriggered: modelController.rotatePages(root.documentIdOfTab(), [root.currentPageIndex], false)
    }
    MenuItem {
        text: qsTr("Rotate Clockwise")
        enabled: root.pageEditAllowed
        onTriggered: modelController.rotatePages(root.documentIdOfTab(), [root.currentPageIndex], true)
    }
    MenuItem {
        text: qsTr("180 Degree Rotation")
        enabled: root.pageEditAllowed
        onTriggered: modelController.reversePages(root.documentIdOfTab(), [root.currentPageIndex])
    }
    MenuSeparator {}
    MenuItem {
        objectName: "fullscreenPageViewContextMenu"
        text: qsTr("Fullscreen mode")
        onTriggered: {
            statisticsController.trackFullscreenOpened(SlidaraOpen.ContextMenu)
            applicationWindow.toggleFullScreen()
        }
    }
}
