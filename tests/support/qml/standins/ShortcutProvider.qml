import QtQml 2.12

Recorder {
    function getShortcutTexts(name) { record("getShortcutTexts", arguments); return [] }
    function getShortcutMainText(name) { record("getShortcutMainText", arguments); return "" }
}
