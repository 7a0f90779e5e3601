.pragma library

// Scrolling, wheel zoom and the visible part of the current page, on the page view's flickable.

var lineStep = 60
var columnStep = 20

function clamp(value, low, high) {
    return Math.max(low, Math.min(high, value))
}

// The bounds are relative to the content's origin, which a list moves as its delegates change.
function scrollY(flickable, viewHeight, delta) {
    var top = flickable.originY - flickable.topMargin
    var bottom = flickable.originY + flickable.contentHeight + flickable.bottomMargin - viewHeight
    flickable.contentY = clamp(flickable.contentY + delta, top, Math.max(top, bottom))
}

function scrollX(flickable, viewWidth, delta) {
    var left = flickable.originX - flickable.leftMargin
    var right = flickable.originX + flickable.contentWidth + flickable.rightMargin - viewWidth
    flickable.contentX = clamp(flickable.contentX + delta, left, Math.max(left, right))
}

function pageUp(flickable, viewHeight) { scrollY(flickable, viewHeight, -viewHeight) }
function pageDown(flickable, viewHeight) { scrollY(flickable, viewHeight, viewHeight) }
function up(flickable, viewHeight) { scrollY(flickable, viewHeight, -lineStep) }
function down(flickable, viewHeight) { scrollY(flickable, viewHeight, lineStep) }
function left(flickable, viewWidth) { scrollX(flickable, viewWidth, -columnStep) }
function right(flickable, viewWidth) { scrollX(flickable, viewWidth, columnStep) }

// With Ctrl the wheel zooms and is taken; without it the wheel scrolls the view.
function handleWheelEvent(wheel, scrollView, zoomIn, zoomOut) {
    if ((wheel.modifiers & Qt.ControlModifier) === 0) {
        wheel.accepted = false
        return
    }
    if (wheel.angleDelta.y > 0)
        zoomIn()
    else
        zoomOut()
    wheel.accepted = true
}

// The centre of the current page's visible part, in the page item's coordinates.
function getCurrentPageVisibleAreaCenter(pagesView) {
    var page = pagesView.getCurrentPageItemInstance()
    var flickable = pagesView.getFlickable()
    if (page === null || flickable === null)
        return Qt.point(0, 0)
    var topLeft = page.mapToItem(flickable.contentItem, 0, 0)
    var left = Math.max(topLeft.x, flickable.contentX)
    var top = Math.max(topLeft.y, flickable.contentY)
    var right = Math.min(topLeft.x + page.width, flickable.contentX + flickable.width)
    var bottom = Math.min(topLeft.y + page.height, flickable.contentY + flickable.height)
    if (right < left || bottom < top)
        return Qt.point(page.width / 2, page.height / 2)
    return page.mapFromItem(flickable.contentItem, (left + right) / 2, (top + bottom) / 2)
}

function widthExceeded(content, item) {
    return item !== null && content.width < item.width
}

function heightExceeded(content, item) {
    return item !== null && content.height < item.height
}
