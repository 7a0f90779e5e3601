import QtQuick 2.12
import QtQuick.Controls 1.6
import "styles"
import "js/CommonConstants.js" as CommonConstants
import "js/ModelHelper.js" as ModelHelper

// The menu of the thumbnails' empty space, made when first opened: pastes after the last page.
Menu {
    style: ContextMenuStyleCustom {}
    MenuItem {
        objectName: "pasteContextMenu"
        text: qsTr("Paste")
        visible: customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)
        enabled: !tabPageContent.isPageClipboardEmpty && !thisModel.isEditPagesProtected()
        onTriggered: ModelHelper.pastePages(documentId, thumbnailList.count - 1, thumbnailList.actionMode)
    }
}
