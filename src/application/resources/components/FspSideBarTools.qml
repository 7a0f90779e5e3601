import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants
import "js/ModelHelper.js" as ModelHelper
import "js/SaveHelper.js" as SaveHelper

// The page operations of the page grid's side bar (FspSideBar), loaded by the bar the first
// time it shows, in the bar's own scope.
Item {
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
        ToolTip { text: fspSideBar.isMaximized ? qsTranslate("FspSideBar", "Hide sidebar") : qsTranslate("FspSideBar", "Show sidebar") }
    }
    Column {
        anchors.top: toggle.bottom
        anchors.topMargin: 4
        x: 1
        spacing: 7

        FspSideBarElement {
            objectName: "fspAddPage"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Add page")
            toolTipText: qsTranslate("FspSideBar", "Add blank page")
            resSource: "fspIcons_addPage"
            enabled: fspSideBar.pagesEditable
            onClicked: ModelHelper.addBlankPage(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspAppendFile"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Append file")
            toolTipText: qsTranslate("FspSideBar", "Insert pages from another file")
            resSource: "fspIcons_appendFile"
            enabled: fspSideBar.pagesEditable
            onClicked: ModelHelper.appendFile(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspCopy"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Copy")
            toolTipText: qsTranslate("FspSideBar", "Copy pages") + fspSideBar.shortcut(StandardKey.Copy)
            resSource: "fspIcons_copy"
            enabled: fspSideBar.anySelected && fspSideBar.extractable
            onClicked: ModelHelper.copyPages(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspPaste"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Paste")
            toolTipText: qsTranslate("FspSideBar", "Paste pages") + fspSideBar.shortcut(StandardKey.Paste)
            resSource: "fspIcons_paste"
            enabled: !fspSideBar.isClipboardEmpty && fspSideBar.anySelected && fspSideBar.pagesEditable
            onClicked: ModelHelper.pastePages(documentId, ModelHelper.lastChosenPage(), fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspRotate"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Rotate")
            toolTipText: qsTranslate("FspSideBar", "Rotate pages")
            resSource: "fspIcons_rotate"
            enabled: fspSideBar.anySelected && fspSideBar.pagesEditable
            onClicked: ModelHelper.rotatePagesRight(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspDelete"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Delete")
            toolTipText: qsTranslate("FspSideBar", "Delete pages") + fspSideBar.shortcut(StandardKey.Delete)
            resSource: "fspIcons_delete"
            enabled: fspSideBar.anySelected && !tabPageState.areAllPagesSelected && fspSideBar.pagesEditable
            onClicked: ModelHelper.deletePages(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspExtract"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Extract")
            toolTipText: qsTranslate("FspSideBar", "Extract pages")
            resSource: "fspIcons_extract"
            enabled: fspSideBar.anySelected && fspSideBar.extractable
            onClicked: SaveHelper.onExtractPages(documentId, fspSideBar.sender)
        }
        FspSideBarElement {
            objectName: "fspSaveAsImage"
            maximized: fspSideBar.isMaximized
            label: qsTranslate("FspSideBar", "Save as image")
            toolTipText: qsTranslate("FspSideBar", "Save pages as images")
            resSource: "fspIcons_saveAsImage"
            enabled: fspSideBar.anySelected && fspSideBar.extractable
            onClicked: ModelHelper.savePagesToImages(documentId, fspSideBar.sender)
        }
    }
}
