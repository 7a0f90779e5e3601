import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants
import "js/StartPageHelper.js" as StartPageHelper

// The cloud-state badge of a start-page document; a click asks for what the state needs, and
// while a transfer runs, stops it.
Item {
    id: root
    objectName: "docStateButton"

    property int documentState: CommonConstants.documentStates.Synced
    readonly property string iconName: StartPageHelper.documentStateToString(documentState)
    // Dimmed when synced, lit while hovered or syncing.
    readonly property string iconState: documentState === CommonConstants.documentStates.Synced ? "disabled"
                                        : (area.containsMouse || documentState === CommonConstants.documentStates.Syncing)
                                          ? "hover" : "normal"

    signal upload()
    signal download()
    signal sync()
    signal cancel()

    width: 32
    height: 32
    visible: customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)

    function click() {
        switch (documentState) {
        case CommonConstants.documentStates.Syncing:
            cancel()
            return
        case CommonConstants.documentStates.Download:
            download()
            return
        case CommonConstants.documentStates.NotOnCloud:
        case CommonConstants.documentStates.Upload:
            upload()
            return
        case CommonConstants.documentStates.Error:
            sync()
            return
        default:
            guiLogsController.logError("Error document state (" + documentState + ") for clicked on " + objectName)
        }
    }

    Image {
        objectName: "icon"
        anchors.fill: parent
        visible: root.iconName !== ""
        source: root.iconName === "" ? "" : "qrc:/res/cloudlet_%1_%2.png".arg(root.iconName).arg(root.iconState)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.click()
    }
    ToolTip {
        text: StartPageHelper.documentStateToTranslatedString(root.documentState)
    }
}
