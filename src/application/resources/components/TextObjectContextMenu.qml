import QtQuick 2.12
import QtQuick.Controls 1.6
import Statistics 1.0
import "styles"

// The menu of a text object.
Menu {
    id: root
    property var pageObjectTransformControl: parent

    style: ContextMenuStyleCustom {}

    MenuItem {
        objectName: "editTextObjectContextMenu"
        text: qsTr("Edit")
        onTriggered: {
            statisticsController.trackTextBlockAction(TextBlockActions.Edit, TextBlockActions.ContextMenu)
            root.pageObjectTransformControl.edit()
        }
    }
    MenuItem {
        objectName: "cutTextObjectContextMenu"
        text: qsTr("Cut")
        enabled: !thisModel.isCopyTextAndGraphicsProtected()
        onTriggered: {
            statisticsController.trackTextBlockAction(TextBlockActions.Cut, TextBlockActions.ContextMenu)
            root.pageObjectTransformControl.cut()
        }
    }
    MenuItem {
        objectName: "copyTextObjectContextMenu"
        text: qsTr("Copy")
        enabled: !thisModel.isCopyTextAndGraphicsProtected()
        onTriggered: {
            statisticsController.trackTextBlockAction(TextBlockActions.Copy, TextBlockActions.ContextMenu)
            root.pageObjectTransformControl.copy()
        }
    }
    MenuItem {
        objectName: "deleteTextObjectContextMenu"
        text: qsTr("Delete")
        onTriggered: {
            statisticsController.trackTextBlockAction(TextBlockActions.Delete, TextBlockActions.ContextMenu)
            root.pageObjectTransformControl.remove()
        }
    }
}
