import QtQml 2.12

// Recording stand-ins for every name the start page reads; each records [name, arguments…].
QtObject {
    component Recorder: QtObject {
        property var calls: []
        function record(name, args) {
            var call = [name]
            for (var i = 0; i < args.length; ++i)
                call.push(args[i])
            calls.push(call)
        }
    }

    property QtObject applicationWindow: Recorder {
        function openDocumentWithMode() { record("openDocumentWithMode", arguments) }
        function isActiveWindow() { return true }
        function activateWindow() {}
    }
    property QtObject windowsController: Recorder {
        function showMergeWindowRequested() { record("showMergeWindowRequested", arguments) }
        function showMergeWindowAndAppendFilesRequested(urls) { record("showMergeWindowAndAppendFilesRequested", arguments) }
        function showConvertWindowRequested() { record("showConvertWindowRequested", arguments) }
        function showConvertWindowAndAppendFilesRequested(urls) { record("showConvertWindowAndAppendFilesRequested", arguments) }
    }
    property QtObject modelController: Recorder {
        function createNewDocument() { record("createNewDocument", arguments) }
        function openDocuments(info) { record("openDocuments", [info.urls, info.method]) }
    }
    property QtObject statisticsController: Recorder {
        function trackOpenMergeWindow(source) { record("trackOpenMergeWindow", arguments) }
        function trackCreateNewFile(source) { record("trackCreateNewFile", arguments) }
    }
    property QtObject startPageSettings: Recorder {
        property int mode: 0
        property int view: 0
        function getFilesMode() { return mode }
        function getFilesView() { return view }
        function setFilesMode(value) { mode = value }
        function setFilesView(value) { view = value }
    }
    property QtObject settingsController: QtObject {
        function getStartPageSettings() { return startPageSettings }
    }
    property QtObject guiController: Recorder {
        function retrieveFilesListFromCloud() { record("retrieveFilesListFromCloud", arguments) }
        function removeRecentFiles(paths) { record("removeRecentFiles", arguments) }
    }
    property QtObject fileUtils: Recorder {
        function openFileInFileManager(url) { record("openFileInFileManager", arguments) }
    }
    property QtObject tabPageState: QtObject {
        property bool isAnyPageSelected: true
        property bool areAllPagesSelected: true
        property bool isActiveView: true
    }
    property QtObject accountGuiController: Recorder {
        property bool isLoggedIn: false
        property string accountEmail: "<i>zoe@example.com</i>"
        function showAccountLoginDialog(mode) { record("showAccountLoginDialog", arguments) }
        function showStorageLimitCapacityInfoDialogIfNeed() { record("showStorageLimitCapacityInfoDialogIfNeed", arguments) }
    }
    property QtObject cloudFilesController: Recorder {
        signal uploadProgressValueUpdated(string filePath, real value)
        signal downloadProgressValueUpdated(string id, real value)
        function openFiles(ids) { record("openFiles", arguments) }
        function removeFiles(ids) { record("removeFiles", arguments) }
        function uploadFiles(urls) { record("uploadFiles", arguments) }
        function downloadFiles(ids) { record("downloadFiles", arguments) }
        function syncFiles(ids) { record("syncFiles", arguments) }
        function cancelDownloads(ids) { record("cancelDownloads", arguments) }
    }
}
