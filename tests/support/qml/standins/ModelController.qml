import QtQml 2.12

Recorder {
    property bool clipboardEmpty: true
    // Pages that appendFiles adds to the tab's stand-in model.
    property int appendedPages: 0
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
        thisModel.pagesCount += appendedPages
    }
    function movePages(documentId, pages, index) { record("movePages", arguments) }
    function openDocuments(info) { record("openDocuments", arguments) }
    function isClipboardEmpty() { return clipboardEmpty }
}
