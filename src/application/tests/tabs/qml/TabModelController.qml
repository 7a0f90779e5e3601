import QtQml 2.12
import "qrc:/standins"

// The model controller as the tab page hears it: its error signals and the calls it takes.
Recorder {
    property bool isPagesClipboardEmpty: true
    property bool openingStartupFiles: false
    signal openFailuresReported(var lines)
    signal errorDialogRequested(string text)
    signal fileExistsError(string text, string filePath, int idx)
    signal appendError(string filePath)
    signal appendErrors(var filePaths)
    signal printError()
    signal createNewFileError()
    function savePagesToImages(documentId, pages, url, overwrite) { record("savePagesToImages", arguments) }
    function processUnopenedFiles() { record("processUnopenedFiles", arguments) }
    function openFailuresSeen() { record("openFailuresSeen", arguments) }
}
