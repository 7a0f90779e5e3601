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
    property QtObject fontColors: ColorSettings {}
    property QtObject highlightColors: ColorSettings {}
    function getFoldersSettings() { return folders }
    function getFontColorSettings() { return fontColors }
    function getHighlightColorSettings() { return highlightColors }

    component ColorSettings: QtObject {
        property var recent: []
        property var userColors: []
        property string lastSelected: ""
        function getRecentUsedColors() { return recent }
        function setRecentUsedColors(colors) { recent = colors }
        function getUserGeneratedCustomColors() { return userColors }
        function setUserGeneratedCustomColors(colors) { userColors = colors }
        function getLastSelectedColor() { return lastSelected }
        function setLastSelectedColor(color) { lastSelected = color }
    }
}
