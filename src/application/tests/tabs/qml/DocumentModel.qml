import QtQml 2.12
import "qrc:/standins"

// The tab's document model as the tab page uses it.
Recorder {
    property int documentId: 7
    function getDocumentId() { return documentId }
    function applyChangesToPdf() { record("applyChangesToPdf", arguments) }
}
