import QtQml 2.12

Recorder {
    property bool clipboardEmpty: true
    // Pages that appendFiles adds to the tab's stand-in model.
    property int appendedPages: 0
    signal selectChanged(int documentId, int fromIndex, int pagesCount)
    signal pageRotationChanged()
    signal signatureAdded(int documentId, int pageIndex, int signatureId)
    signal fitToWidth(int documentId)
    signal imageDialogRequestedForSigning()
    signal switchToFSP(int documentId)
    function rotatePages(documentId, pages, clockwise) { record("rotatePages", arguments) }
    function reversePages(documentId, pages) { record("reversePages", arguments) }
    function deletePages(documentId, pages) { record("deletePages", arguments) }
    function copyPages(documentId, pages) { record("copyPages", arguments) }
    function pastePages(documentId, index) { record("pastePages", arguments) }
    function savePages(documentId, pages, url) { record("savePages", arguments) }
    function savePagesToImages(documentId, pages, url) { record("savePagesToImages", arguments) }
    function addBlankPage(documentId, index) { record("addBlankPage", arguments) }
    function appendFiles(documentId, info, index) {
        record("appendFiles", arguments)
        if (typeof thisModel !== "undefined" && thisModel.pagesCount !== undefined)
            thisModel.pagesCount += appendedPages
    }
    function movePages(documentId, pages, index) { record("movePages", arguments) }
    function openDocuments(info) { record("openDocuments", arguments) }
    function isClipboardEmpty() { return clipboardEmpty }
    function changeContentZoomRequested(documentId, value) { record("changeContentZoomRequested", arguments) }
    function getPageCustomImage(documentId, index, size) { return undefined }
    function printDocument(documentId, source) { record("printDocument", arguments) }
    function requestAddSignature(documentId, pageIndex, x, y) { record("requestAddSignature", arguments) }
}
