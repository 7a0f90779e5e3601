import QtQuick 2.12
import QtQuick.Controls 1.6
import "styles"
import "js/CommonConstants.js" as CommonConstants
import "js/ModelHelper.js" as ModelHelper
import "js/SaveHelper.js" as SaveHelper

// The page menu of the thumbnails, made when first opened; lives as long as the thumbnail area
// (PreviewArea, which also owns deleting, as the Delete key deletes without the menu).
Menu {
    id: root
    readonly property bool isClipboardEmpty: tabPageContent.isPageClipboardEmpty
    readonly property string actionMode: thumbnailList.actionMode
    readonly property var model: tabPageContent.currentModel
    readonly property bool hasModel: model !== null && model !== undefined
    readonly property bool hasSelection: thumbnailList.selectedItems.length > 0
    // Copying, extracting and saving pages need the extraction right; changing them the right
    // to edit pages as well.
    readonly property bool extractionAllowed: hasModel && !model.isExtractingPagesProtected()
    readonly property bool pageEditAllowed: extractionAllowed && !model.isEditPagesProtected()

    style: ContextMenuStyleCustom {}

    function available(objectName, type) {
        return customizationManager.getAvailable(objectName, type)
    }

    MenuItem {
        id: copyItem
        objectName: "copyPageContextMenu"
        text: qsTr("Copy")
        shortcut: StandardKey.Copy
        visible: root.available("copyPageContextMenu", CommonConstants.controlAvailableTypes.visible)
        enabled: root.available("copyPageContextMenu", CommonConstants.controlAvailableTypes.enabled) && root.extractionAllowed
                 && root.hasSelection && tabPageState.isActiveView
        onTriggered: ModelHelper.copyPages(documentId, root.actionMode)
    }
    MenuItem {
        id: pasteItem
        objectName: "pastePageContextMenu"
        text: qsTr("Paste")
        shortcut: StandardKey.Paste
        visible: root.available("pastePageContextMenu", CommonConstants.controlAvailableTypes.visible)
        enabled: root.available("pastePageContextMenu", CommonConstants.controlAvailableTypes.enabled) && !root.isClipboardEmpty
                 && root.pageEditAllowed && root.hasSelection && tabPageState.isActiveView
        onTriggered: ModelHelper.pastePages(documentId, ModelHelper.lastChosenPage(), root.actionMode)
    }
    MenuItem {
        id: deleteItem
        objectName: "deletePageContextMenu"
        text: qsTr("Delete page")
        visible: thumbnailList.deleteVisible
        enabled: thumbnailList.deleteEnabled
        onTriggered: thumbnailList.deleteSelectedPages()
    }
    MenuSeparator {
        visible: copyItem.visible || pasteItem.visible || deleteItem.visible
    }
    MenuItem {
        objectName: "rotateLeftPageContextMenu"
        text: qsTr("Anticlockwise Rotation")
        enabled: root.pageEditAllowed
        onTriggered: ModelHelper.rotatePagesLeft(documentId, root.actionMode)
    }
    MenuItem {
        objectName: "rotateRightPageContextMenu"
        text: qsTr("Rotate Clockwise")
        enabled: root.pageEditAllowed
        onTriggered: ModelHelper.rotatePagesRight(documentId, root.actionMode)
    }
    MenuItem {
        objectName: "rotate180PageContextMenu"
        text: qsTr("180 Degree Rotation")
        enabled: root.pageEditAllowed
        onTriggered: ModelHelper.rotatePages180(documentId, root.actionMode)
    }
    MenuSeparator {
        visible: extractItem.visible || saveItem.visible
    }
    MenuItem {
        id: extractItem
        objectName: "extractPageContextMenu"
        text: qsTr("Extract")
        visible: root.available("extractPageContextMenu", CommonConstants.controlAvailableTypes.visible)
        enabled: root.extractionAllowed
        onTriggered: SaveHelper.onExtractPages(documentId, root.actionMode)
    }
    MenuItem {
        id: saveItem
        objectName: "savePageContextMenu"
        text: qsTr("Save page as image...")
        visible: root.available("savePageContextMenu", CommonConstants.controlAvailableTypes.visible)
        enabled: root.extractionAllowed
        onTriggered: ModelHelper.savePagesToImages(documentId, root.actionMode)
    }

}
