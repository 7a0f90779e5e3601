import QtQuick 2.12

// Stands in for the error dialog of the dialogs layer; records what it was asked to show.
Item {
    objectName: "ErrorDialogStandIn"
    property string descriptionText
    property int dialogType
    property bool opened: false
    function open() { opened = true }
    function show() { opened = true }
    signal closing()
    function close() { opened = false; closing() }
}
