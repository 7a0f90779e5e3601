import QtQuick 2.12

// Stands in for the document view until the page view provides it.
Item {
    objectName: "ContentViewStandIn"
    function setPreviewState(previewMode) {}
    function setSideBarState(sideBarState) {}
}
