import QtQml 2.12

// Enumerations as numbers: Edit 0, AddText 1, None 2 and so on.
Recorder {
    property int editMode: 2
    property int annotationMode: 2
    property int previewMode: 0
    property int previousPreviewMode: 0
    property int zoomMode: 0
    property bool isAnyPageSelected: false
    property bool areAllPagesSelected: false
    property bool isActiveView: true
    property int lastPreviewMode: 0
    onPreviewModeChanged: {
        previousPreviewMode = lastPreviewMode
        lastPreviewMode = previewMode
    }
}
