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

// The extension of a URL's file name, without the dot; "" when it has none.
function fileExtension(url) {
    var text = String(url)
    var name = text.substring(text.lastIndexOf("/") + 1)
    var dot = name.lastIndexOf(".")
    return dot < 0 ? "" : name.substring(dot + 1)
}

// At least one of the URLs names a file of a supported format.
function hasSupportedUrl(urls) {
    for (var i = 0; i < urls.length; ++i)
        if (isExtensionSupported(fileExtension(urls[i])))
            return true
    return false
}

// Outside text (file names, paths, engine messages) for a StyledText label: markup is escaped
// and line breaks become <br>, so only fixed markup around it is interpreted.
function escapeMarkup(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/"/g, "&quot;").replace(/\n/g, "<br>")
}
