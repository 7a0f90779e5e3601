import QtQml 2.12

// Shortcut texts are "<key>" for a standard key number and the sequence itself for a text.
Recorder {
    property string customCursor: ""
    function getShortcutText(key) { return typeof key === "number" ? "<" + key + ">" : String(key) }
    function setCustomCursor(name, rotateAngle) { record("setCustomCursor", arguments); customCursor = name }
    function restoreDefaultCursor() { record("restoreDefaultCursor", arguments); customCursor = "" }
    function isCustomCursorSet() { return customCursor !== "" }
}
