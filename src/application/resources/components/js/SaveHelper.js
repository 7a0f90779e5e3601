.import "ModelHelper.js" as ModelHelper

function onExtractPages(documentId, pages, sender) {
    ModelHelper.extractPages(documentId, pages, sender)
}
