import QtQuick 2.12
import QtQuick.Controls 1.6
import "styles"
import "js/CommonConstants.js" as CommonConstants

// The context menu of one document of the start page.
Menu {
    id: root

    property int filesModeState: CommonConstants.filesModeStates.Recent
    property int documentState: CommonConstants.documentStates.Synced
    readonly property bool cloudMode: filesModeState === CommonConstants.filesModeStates.Cloud

    signal openFile()
    signal showFileInFolder()
    signal removeRecentFile()
    signal removeFileFromCloud()
    signal cloudSync()
    signal download()

    style: ContextMenuStyleCustom {}

    MenuItem {
        objectName: "openStartPageContextMenuItem"
        text: qsTranslate("StartPageContextMenu", "Open File")
        onTriggered: root.openFile()
    }
    MenuItem {
        objectName: "showInFolderStartPageContextMenuItem"
        text: qsTranslate("StartPageContextMenu", "Open file in folder")
        visible: !root.cloudMode
        onTriggered: root.showFileInFolder()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "removeStartPageContextMenuItem"
        text: root.cloudMode ? qsTranslate("StartPageContextMenu", "Remove from cloud")
                             : qsTranslate("StartPageContextMenu", "Remove from recent")
        onTriggered: root.cloudMode ? root.removeFileFromCloud() : root.removeRecentFile()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "syncStartPageContextMenuItem"
        text: qsTranslate("StartPageContextMenu", "Sync")
        visible: customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)
                 && root.documentState !== CommonConstants.documentStates.Download
                 && root.documentState !== CommonConstants.documentStates.Upload
        onTriggered: root.cloudSync()
    }
    MenuItem {
        objectName: "uploadStartPageContextMenuItem"
        text: qsTranslate("StartPageContextMenu", "Upload")
        visible: root.documentState === CommonConstants.documentStates.Upload
        onTriggered: root.cloudSync()
    }
    MenuItem {
        objectName: "downloadStartPageContextMenuItem"
        text: qsTranslate("StartPageContextMenu", "Download")
        visible: root.documentState === CommonConstants.documentStates.Download
        onTriggered: root.download()
    }
}
