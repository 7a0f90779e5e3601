import QtQml 2.12

// Answers like the customization proxy: every control is available unless listed here as
// "objectName:type" (type 0 visible, 1 enabled).
Recorder {
    property var unavailable: []
    function getAvailable(objectName, type) {
        return unavailable.indexOf(objectName + ":" + type) < 0
    }
    function getProductNameWithOrgVersioned() { return "Zarvel Doxenta" }
    function updateControls(objectName) { record("updateControls", arguments) }
}
