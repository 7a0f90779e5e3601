import QtQuick 2.12

// Shown as soon as it is made, as the real window is; it has no open().
Item {
    objectName: "MessageDialogStandIn"
    property string messageText
    property var okHandler
    property var okButtonTextGetter
    property var cancelButtonTextGetter
    property string visibleButtons
    property bool opened: true
    function show() { opened = true }
    function accept() { if (okHandler) okHandler() }
}
