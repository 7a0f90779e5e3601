import QtQuick 2.12

// Folder and colour settings.
Recorder {
    id: settings
    property QtObject folders: QtObject {
        function setDocumentsFolder(url) { settings.record("setDocumentsFolder", arguments) }
        function setImagesFolder(url) { settings.record("setImagesFolder", arguments) }
        function getDocumentsFolder() { return "" }
        function getImagesFolder() { return "" }
    }
    property QtObject colors: QtObject {
        property color fontColor: "#000000"
        property color highlightColor: "#ffe610"
    }
    function getFoldersSettings() { return folders }
    function getFontColorSettings() { return colors }
    function getHighlightColorSettings() { return colors }
}
