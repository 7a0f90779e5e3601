import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants
import "js/ModelHelper.js" as ModelHelper
import "js/SaveHelper.js" as SaveHelper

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
    TwoStateStyledButton {
        id: toggle
        objectName: "fspSideBarToggle"
        x: 8
        y: 5
        width: 26
        height: 26
        iconWidth: 26
        iconHeight: 26
        isFirstState: fspSideBar.isMaximized
        firstStateResSource: "fspIcons_minimizeIcon"
        secondStateResSource: "fspIcons_maximizeIcon"
        onClicked: fspSideBar.isMaximized = !fspSideBar.isMaximized
        ToolTip { text: fspSideBar.isMaximized ? qsTr("Hide sidebar") : qsTr("Show sidebar") }
    }
    Column {
        anchors.top: toggle.bottom
        anchors.topMargin: 4
        x: 1
        spacing: 7

        FspSideBarElement {
            objectName: "fspAddPage"
            maximized: fspSideBar.isMaximized
            label: qsTr("Add page")
            toolTipText: qsTr("Add blank page")
            resSource: "fspIcons_addPage"
            enabled: fspSideBar.pagesEditable
            onClicked: ModelHelper.addBlankPage(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspAppendFile"
            maximized: fspSideBar.isMaximized
            label: qsTr("Append file")
            toolTipText: qsTr("Insert pages from another file")
            resSource: "fspIcons_appendFile"
            enabled: fspSideBar.pagesEditable
            onClicked: ModelHelper.appendFile(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspCopy"
            maximized: fspSideBar.isMaximized
            label: qsTr("Copy")
            toolTipText: qsTr("Copy pages") + fspSideBar.shortcut(StandardKey.Copy)
            resSource: "fspIcons_copy"
            enabled: fspSideBar.anySelected && fspSideBar.extractable
            onClicked: ModelHelper.copyPages(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspPaste"
            maximized: fspSideBar.isMaximized
            label: qsTr("Paste")
            toolTipText: qsTr("Paste pages") + fspSideBar.shortcut(StandardKey.Paste)
            resSource: "fspIcons_paste"
            enabled: !fspSideBar.isClipboardEmpty && fspSideBar.anySelected && fspSideBar.pagesEditable
            onClicked: ModelHelper.pastePages(documentId, ModelHelper.lastChosenPage(), fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspRotate"
            maximized: fspSideBar.isMaximized
            label: qsTr("Rotate")
            toolTipText: qsTr("Rotate pages")
            resSource: "fspIcons_rotate"
            enabled: fspSideBar.anySelected && fspSideBar.pagesEditable
            onClicked: ModelHelper.rotatePagesRight(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspDelete"
            maximized: fspSideBar.isMaximized
            label: qsTr("Delete")
            toolTipText: qsTr("Delete pages") + fspSideBar.shortcut(StandardKey.Delete)
            resSource: "fspIcons_delete"
            enabled: fspSideBar.anySelected && !tabPageState.areAllPagesSelected && fspSideBar.pagesEditable
            onClicked: ModelHelper.deletePages(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspExtract"
            maximized: fspSideBar.isMaximized
            label: qsTr("Extract")
            toolTipText: qsTr("Extract pages")
            resSource: "fspIcons_extract"
            enabled: fspSideBar.anySelected && fspSideBar.extractable
            onClicked: SaveHelper.onExtractPages(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspSaveAsImage"
            maximized: fspSideBar.isMaximized
            label: qsTr("Save as image")
            toolTipText: qsTr("Save pages as images")
            resSource: "fspIcons_saveAsImage"
            enabled: fspSideBar.anySelected && fspSideBar.extractable
            onClicked: ModelHelper.savePagesToImages(documentId, fspSideBar.sender)
        }
    }
}
