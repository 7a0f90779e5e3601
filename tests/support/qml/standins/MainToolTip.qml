import QtQml 2.12

Recorder {
    property string type: "simple"
    property bool shown: false
    function showToolTip(text, x, y) { shown = true; record("showToolTip", arguments) }
    function hideToolTip() { shown = false; record("hideToolTip", arguments) }
}
