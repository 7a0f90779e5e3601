import QtQuick 2.12
import QtQuick.Controls 1.6
import QtQuick.Controls.Styles 1.4
import com.zarvel.qmlitems 1.0
import "commonElements"
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/ContentHelper.js" as ContentHelper

// The edit sub-toolbar: add an image, a text or a signature.
ToolBar {
    id: subToolbar
    objectName: "subToolbar"

    readonly property bool editTextBlocksAvailable: customizationManager.getAvailable("editTextBlocks", CommonConstants.controlAvailableTypes.enabled)

    height: 36
    style: ToolBarStyle {
        padding { left: 0; right: 0; top: 0; bottom: 0 }
        background: Rectangle {
            color: "#fbfcff"
            OneSideBorder { side: "bottom"; color: "#d9d9d9" }
        }
    }

    function prepare() {
        pagesView.deselectPageObjects()
        pagesView.setFocus()
        thisModel.applyChangesToPdf()
    }
    // An image control for the new object on the current page, selected, in the edit mode.
    function selectNewImage(pageItem, id) {
        tabPageState.editMode = TabPageState.EditMode.Edit
        var control = pagesView.createImageControlComponent(pageItem, id)
        if (control)
            control.select()
    }
    function openAddImageDialog(sourceType) {
        pagesView.setFocus()
        var component = Qt.createComponent("FileDialogCustom.qml")
        if (component.status !== Component.Ready) {
            console.debug("Error: " + component.errorString())
            return
        }
        var dialog = component.createObject(subToolbar, { modality: Qt.WindowModal })
        if (dialog === null) {
            console.debug("Error: can't create object FileDialogCustom.qml")
            return
        }
        dialog.setModeOpenFile()
        dialog.setAddImageFilesSettings()
        dialog.onAcceptedHandler = function(url) {
            guiLogsController.logDebug("Attempt to add image from: " + sourceType)
            thisModel.applyChangesToPdf()
            dialog.saveImagesFolder(url)
            var pageItem = pagesView.getCurrentPageItemInstance()
            if (pageItem === null)
                return
            var centre = ContentHelper.getCurrentPageVisibleAreaCenter(pagesView)
            var id = thisModel.addImage(pagesView.currentIndex, url, centre.x, centre.y)
            if (id === -1)
                return
            statisticsController.trackAddImage(sourceType)
            selectNewImage(pageItem, id)
        }
        dialog.open()
    }
    function changeAddTextMode() {
        prepare()
        if (tabPageState.editMode === TabPageState.EditMode.AddText)
            tabPageState.editMode = TabPageState.EditMode.Edit
        else if (tabPageState.editMode === TabPageState.EditMode.Edit)
            tabPageState.editMode = TabPageState.EditMode.AddText
    }
    function openAddSignature() {
        prepare()
        var centre = ContentHelper.getCurrentPageVisibleAreaCenter(pagesView)
        modelController.requestAddSignature(documentId, pagesView.currentIndex, centre.x, centre.y)
    }

    Connections {
        target: modelController
        function onSignatureAdded(signedDocumentId, pageIndex, signatureId) {
            if (signedDocumentId !== documentId)
                return
            statisticsController.trackAddImage("SIGN_DRAW")
            var pageItem = pagesView.getCurrentPageItemInstance()
            if (pageItem !== null)
                subToolbar.selectNewImage(pageItem, signatureId)
        }
    }

    AlignableRowLayout {
        anchors.fill: parent
        spacing: 20

        SubToolbarButton {
            objectName: "addImageButtonSubToolbar"
            AlignableRowLayout.visible: subToolbar.editTextBlocksAvailable
            label: qsTr("Image")
            resSource: visible ? "addImage" : ""
            onClicked: subToolbar.openAddImageDialog("TOOLBAR")
        }
        SubToolbarButton {
            objectName: "addTextButtonSubToolbar"
            AlignableRowLayout.visible: subToolbar.editTextBlocksAvailable
            label: qsTr("Text")
            active: tabPageState.editMode === TabPageState.EditMode.AddText
            resSource: !visible ? "" : active ? "addTextModeEnabled" : "addTextModeDisabled"
            onClicked: subToolbar.changeAddTextMode()
        }
        SubToolbarButton {
            objectName: "addSignatureButtonSubToolbar"
            label: subToolbar.editTextBlocksAvailable ? qsTr("Signature") : qsTr("Add signature")
            resSource: "addSignature"
            onClicked: subToolbar.openAddSignature()
        }
    }
}
