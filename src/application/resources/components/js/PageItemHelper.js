.pragma library

function hasObjectName(item, name) {
    return item !== null && item !== undefined && item.objectName === name
}

function isImageTransformItem(item) {
    return hasObjectName(item, "ImageTransformItem")
}

function isTextTransformItem(item) {
    return hasObjectName(item, "TextTransformItem")
}

function isHighlightItem(item) {
    return hasObjectName(item, "TextHighlightItem")
}
