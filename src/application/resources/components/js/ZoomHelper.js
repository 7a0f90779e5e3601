.import "CommonConstants.js" as CommonConstants

// Zoom rules of a document tab. Runs in the tab's scope: pagesView comes from the calling file.

var maximumZoom = 800
var minimumZoom = 1

// Per cent at which the current page fills the view's width; a page width that is not
// positive (no page) is returned unchanged.
function calcFitWidth() {
    var pageWidth = pagesView.getCurrentPageWidth()
    if (pageWidth <= 0)
        return pageWidth
    return Math.round((pagesView.width - CommonConstants.contentScrollWidth) / pageWidth * 100)
}

function calcFitHeight() {
    var pageHeight = pagesView.getCurrentPageHeight()
    if (pageHeight <= 0)
        return pageHeight
    return Math.round(pagesView.height / pageHeight * 100)
}

function zoomIn(zoom) {
    if (zoom < 10)
        return zoom + 1
    return Math.min(maximumZoom, zoom * 1.1)
}

function zoomOut(zoom) {
    return Math.max(minimumZoom, zoom * 0.9)
}
