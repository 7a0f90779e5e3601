.pragma library
.import "ContentHelper.js" as ContentHelper

// Navigation keys of the page view. The view's state is "Continuous" (pages one below the
// other) or "SingleView" (one page at a time).

function handleKeyEvent(event, pagesView) {
    var flickable = pagesView.getFlickable()
    var continuous = pagesView.state === "Continuous"
    switch (event.key) {
    case Qt.Key_Home:
        pagesView.gotoPage(0)
        break
    case Qt.Key_End:
        pagesView.gotoPage(pagesView.lastItem)
        break
    case Qt.Key_PageUp:
        pagesView.gotoPage(pagesView.currentIndex - 1)
        break
    case Qt.Key_PageDown:
        pagesView.gotoPage(Math.min(pagesView.currentIndex + 1, pagesView.lastItem))
        break
    case Qt.Key_Left:
        if (pagesView.contentWidthExceeded())
            ContentHelper.left(flickable, pagesView.width)
        else
            pagesView.gotoPage(pagesView.currentIndex - 1)
        break
    case Qt.Key_Right:
        if (pagesView.contentWidthExceeded())
            ContentHelper.right(flickable, pagesView.width)
        else
            pagesView.gotoPage(Math.min(pagesView.currentIndex + 1, pagesView.lastItem))
        break
    case Qt.Key_Up:
        if (pagesView.contentHeightExceeded() || continuous)
            ContentHelper.up(flickable, pagesView.height)
        else
            pagesView.gotoPage(pagesView.currentIndex - 1)
        break
    case Qt.Key_Down:
        if (pagesView.contentHeightExceeded() || continuous)
            ContentHelper.down(flickable, pagesView.height)
        else
            pagesView.gotoPage(Math.min(pagesView.currentIndex + 1, pagesView.lastItem))
        break
    default:
        return false
    }
    event.accepted = true
    return true
}
