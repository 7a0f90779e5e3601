import QtQuick 2.12
import QtQuick.Controls 1.6
import Statistics 1.0
import "styles"

// The menu of selected text; closes when the pages scroll.
Menu {
    id: root
    signal applyHighlightToSelectedTextRequested(int source)

    style: ContextMenuStyleCustom {}

    MenuItem {
        objectName: "copyTextContextMenu"
        text: qsTr("Copy")
        enabled: tabPageContent.currentModel !== null && tabPageContent.currentModel !== undefined
                 && !thisModel.isCopyTextAndGraphicsProtected()
        onTriggered: {
            statisticsController.trackCopyText(CopyText.ContextMenu)
            thisModel.copySelectedTextToClipboard()
        }
    }
    MenuItem {
        objectName: "highlightTextContextMenu"
        text: qsTr("Add highlight")
        visible: thisModel.isAnyTextSelected()
        enabled: !thisModel.isEditContentProtected()
        onTriggered: {
            tabPageState.annotationMode = TabPageState.AnnotationMode.AddHighlight
            root.applyHighlightToSelectedTextRequested(TextHighlightedParams.ContextMenu)
        }
    }

    property var hideConnection: Connections {
        target: pagesView
        function onHideTextMenu() {
            root.__closeAndDestroy()
            root.destroy()
        }
    }
}
