.pragma library

function removePercent(zoomString) {
    return parseInt(String(zoomString).replace("%", ""), 10)
}

function addPercent(zoomString) {
    var text = String(zoomString)
    return text.indexOf("%") >= 0 ? text : text + "%"
}

// Formats that open as documents or can be appended as pages.
function isExtensionSupported(ext) {
    return ["pdf", "png", "jpg", "jpeg", "bmp", "tif", "tiff"].indexOf(String(ext).toLowerCase()) >= 0
}
