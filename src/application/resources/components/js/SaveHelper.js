.import "ModelHelper.js" as ModelHelper

function onExtractPages(documentId, sender) {
    ModelHelper.extractPages(documentId, sender)
}
