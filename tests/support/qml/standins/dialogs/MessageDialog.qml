import QtQuick 2.12

Item {
    objectName: "MessageDialogStandIn"
    property string messageText
    property var okHandler
    property string visibleButtons
    property bool opened: false
    function open() { opened = true }
    function show() { opened = true }
    function accept() { if (okHandler) okHandler() }
}
