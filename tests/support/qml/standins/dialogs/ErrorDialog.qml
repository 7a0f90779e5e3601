import QtQuick 2.12

// Stands in for the error dialog of the dialogs layer; records what it was asked to show.
// Shown as soon as it is made, as the real window is; like it, it has no open().
Item {
    objectName: "ErrorDialogStandIn"
    property string descriptionText
    property int dialogType
    property bool opened: true
    function show() { opened = true }
    signal closing()
    function close() { opened = false; closing() }
}
