import QtQuick 2.12
import QtQuick.Controls 1.6
import "styles"

// The menu of the in-place text editor, loaded by the text item.
Menu {
    id: root
    property bool selectionTextAvailable: false
    property bool canPaste: false
    signal copyRequested()
    signal cutRequested()
    signal pasteRequested()

    style: ContextMenuStyleCustom {}

    MenuItem {
        objectName: "copyTextInputContextMenu"
        text: qsTr("Copy")
        enabled: root.selectionTextAvailable
        onTriggered: root.copyRequested()
    }
    MenuItem {
        objectName: "cutTextInputContextMenu"
        text: qsTr("Cut")
        enabled: root.selectionTextAvailable
        onTriggered: root.cutRequested()
    }
    MenuItem {
        objectName: "pasteTextInputContextMenu"
        text: qsTr("Paste")
        enabled: root.canPaste
        onTriggered: root.pasteRequested()
    }
}
