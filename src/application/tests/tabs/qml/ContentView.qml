import QtQuick 2.12

// Stands in for the document view so tab tests need none of its collaborators.
Item {
    objectName: "ContentViewStandIn"
    function setPreviewState(previewMode) {}
    function setSideBarState(sideBarState) {}
}
