import QtQuick 2.12
import QtQuick.Controls 1.6
import Statistics 1.0
import "styles"

// The menu of a highlight, loaded by the highlight item.
Menu {
    id: root
    objectName: "highlightItemContextMenu"
    signal removeRequested()

    style: ContextMenuStyleCustom {}

    MenuItem {
        objectName: "removeHighlightContextMenu"
        text: qsTr("Remove highlight")
        onTriggered: {
            root.removeRequested()
            statisticsController.trackHighlightDeleted(HighlightDeletedParams.ContextMenu)
        }
    }
}
