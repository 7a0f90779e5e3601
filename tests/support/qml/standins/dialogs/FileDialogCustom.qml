import QtQuick 2.12

// Records the mode and settings asked for; accept(urls) plays the user's choice.
Item {
    objectName: "FileDialogCustomStandIn"
    property int modality
    property string mode
    property string settings
    property string format
    property string selectedFilterExtension: "png"
    property var onAcceptedHandler
    property bool opened: false
    function setModeSaveFile() { mode = "save" }
    function setModeOpenFile() { mode = "open" }
    function setModeOpenFiles() { mode = "openFiles" }
    function setPdfDocumentsSettings() { settings = "pdf" }
    function setSaveAsImageFilesSettings() { settings = "images" }
    function setAllSupportedFormatsSettings() { settings = "all" }
    function setAddImageFilesSettings() { settings = "addImages" }
    function setFormat(name) { format = name }
    function getSelectedFilterExtension() { return selectedFilterExtension }
    function saveImagesFolder(url) {}
    function open() { opened = true }
    function accept(urls) { if (onAcceptedHandler) onAcceptedHandler(urls) }
}
