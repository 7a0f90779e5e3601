import QtQuick 2.13
import com.zarvel.qmlitems 1.0
import "js/CommonConstants.js" as CommonConstants
import "js/ModelHelper.js" as ModelHelper
import "js/StringUtils.js" as StringUtils

// The grid of thumbnails: one column beside the pages, or the full-width page grid in FSP.
GridView {
    id: grid
    objectName: "previewList"

    readonly property bool fsp: tabPageState.previewMode === TabPageState.PreviewMode.FSP
    readonly property int columns: Math.max(1, Math.floor(width / cellWidth))
    property int dropIndex: -1
    property bool dragOngoing: false
    property bool urlsDragged: false
    property point dragPoint
    readonly property bool moveAllowed: !urlsDragged && ModelHelper.isMovePagesPossible(dropIndex, thumbnailList.selectedItems)
    property alias dragProxy: dragProxy
    property alias dragImage: dragImage
    property alias fileDropArea: gridDropArea

    // While set, the grid makes the cells of its first row only: those of the rest of its first
    // screen would otherwise be made, and their images drawn, before the page in view shows.
    property bool holdCells: false
    displayMarginEnd: holdCells ? -height : 0

    // Set while relayOut runs: the view lets go of its model for a moment, and its current index
    // passes through 0 before it is put back.
    property bool relaying: false
    property bool modelReleased: false

    model: modelReleased ? null : thisModel
    cellWidth: CommonConstants.previewCellWidth
    cellHeight: CommonConstants.previewCellHeight
    leftMargin: fsp ? 15 : 8
    rightMargin: -10
    snapMode: GridView.SnapToRow
    boundsBehavior: Flickable.StopAtBounds
    highlightMoveDuration: 0
    cacheBuffer: 0
    currentIndex: 0
    clip: true
    interactive: false
    // The grid never scrolls sideways.
    contentWidth: width

    // The thumbnail of a cell the view has made, or null. Asked of the view, never by a walk over
    // its children: a binding over them runs again for every cell made, once per cell there.
    function thumbnailAt(row) {
        var cell = row >= 0 && row < count ? itemAtIndex(row) : null
        return cell ? cell.thumbnail : null
    }
    // A new number of columns (the grid leaving or entering FSP, a resize) lays the cells out
    // anew around the current page. Left to itself, the view keeps its first cell where it was,
    // away from the current page, and a move back there makes every cell in between, one by one,
    // thousands on a long document. Made afresh, it makes one screen.
    function relayOut() {
        if (relaying || count === 0)
            return
        var current = currentIndex
        relaying = true
        // A view given its model lays out its first screen at once, cells the page's screen
        // then throws away: with the end of its fill range pulled up to its top it makes one
        // row there.
        displayMarginEnd = -height
        modelReleased = true
        modelReleased = false
        // Placed first, made current after: a current cell out of view would have the view
        // scroll to it and make the cells on the way.
        positionViewAtIndex(current, GridView.Beginning)
        displayMarginEnd = Qt.binding(function() { return holdCells ? -height : 0 })
        currentIndex = current
        relaying = false
    }
    onColumnsChanged: relayOut()
    // The gap the pointer (in grid coordinates) points at, as a page index.
    function computeDropIndex(x, y) {
        var px, py
        if (columns <= 1) {
            px = cellWidth / 2
            py = y + contentY + cellHeight / 2
        } else {
            px = x + contentX + cellWidth / 2
            py = y + contentY
        }
        var row = indexAt(px, py)
        if (row >= 0)
            return row
        if (py < contentHeight) {
            for (var probe = px - cellWidth; probe >= px - width; probe -= cellWidth) {
                var left = indexAt(probe, py)
                if (left >= 0)
                    return left + 1
            }
            return 0
        }
        return count
    }
    function updateDrop(x, y) {
        dragPoint = Qt.point(x, y)
        dropIndex = computeDropIndex(x, y)
        var margin = CommonConstants.autoScrollMargin
        if (contentHeight > height && (y < margin || y > height - margin))
            autoScroll.restart()
    }
    function prepareDrag(item, point) {
        dragImage.width = item.width
        dragImage.height = item.height
        dragProxy.x = point.x - dragProxy.width / 2
        dragProxy.y = point.y - dragProxy.height / 2
    }
    function startDrag(row) {
        dragImage.updatePageImage(documentId, row)
        urlsDragged = false
        dragOngoing = true
        dragProxy.Drag.active = true
        dragImage.visible = true
    }
    function finishDrag() {
        dragImage.visible = false
        dragProxy.Drag.drop()
        dragProxy.Drag.active = false
        dragOngoing = false
        autoScroll.stop()
        thumbnailList.setFocus()
    }

    highlight: Item {
        readonly property var thumbnail: grid.currentItem ? grid.currentItem.thumbnail : null
        readonly property real thumbWidth: thumbnail ? thumbnail.width : CommonConstants.previewItemWidth
        readonly property real thumbHeight: thumbnail ? thumbnail.height : CommonConstants.previewItemHeight
        Rectangle {
            objectName: "currentThumbnailFrame"
            width: parent.thumbWidth + 10
            height: parent.thumbHeight + 10
            x: (grid.cellWidth - width) / 2
            y: (grid.cellHeight - height) / 2 - 5
            color: "#4f9ff6"
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 10
                height: parent.height - 10
                color: "#f8f8f8"
            }
        }
    }

    delegate: Item {
        id: cell
        width: grid.cellWidth
        height: grid.cellHeight
        property alias thumbnail: previewItem
        readonly property bool selected: thumbnailList.selectedItems.indexOf(index) >= 0

        Rectangle {
            objectName: "selectionOverlay"
            anchors.centerIn: previewItem
            width: previewItem.width + 10
            height: previewItem.height + 10
            color: "#2580f6"
            opacity: 0.3
            visible: cell.selected
        }
        PreviewItem {
            id: previewItem
            objectName: "previewItem" + index
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -6
            pageNumber: index
            draggedItemParent: grid
            previewData: model.previewData
        }
        PreviewItemDropArea {
            objectName: "dropIndicator" + (index + 1)
            previewGrid: grid
            dropIndex: index + 1
        }
        Loader {
            active: index === 0
            sourceComponent: PreviewItemDropArea {
                objectName: "dropIndicator0"
                previewGrid: grid
                dropIndex: 0
                width: cell.width
            }
        }
    }

    // The drag proxy: an invisible item the thumbnails drag, with the drag image on it.
    Item {
        id: dragProxy
        objectName: "dragProxy"
        parent: grid.contentItem
        width: 10
        height: 10
        Drag.hotSpot.x: 5
        Drag.hotSpot.y: 5
        Drag.keys: ["pages"]
        Thumbnail {
            id: dragImage
            anchors.centerIn: parent
        }
    }

    DropArea {
        id: gridDropArea
        objectName: "gridDropArea"
        parent: grid
        anchors.fill: parent

        onEntered: {
            grid.urlsDragged = drag.hasUrls
            if (drag.hasUrls) {
                if (thisModel.isEditPagesProtected())
                    return
                drag.accepted = StringUtils.hasSupportedUrl(drag.urls)
                grid.dragOngoing = drag.accepted
            }
            grid.updateDrop(drag.x, drag.y)
        }
        onPositionChanged: grid.updateDrop(drag.x, drag.y)
        onExited: {
            if (grid.urlsDragged)
                grid.dragOngoing = false
            grid.urlsDragged = false
            autoScroll.stop()
        }
        onDropped: {
            var index = grid.dropIndex
            var files = drop.hasUrls
            grid.urlsDragged = false
            autoScroll.stop()
            if (!files) {
                ModelHelper.movePages(documentId, index, thumbnailList.selectedItems, CommonConstants.pageActionFrom.ContextFSP)
                drop.accept()
                return
            }
            grid.dragOngoing = false
            if (thisModel.isEditPagesProtected())
                return
            var urls = []
            for (var i = 0; i < drop.urls.length; ++i)
                urls.push(drop.urls[i])
            modelController.appendFiles(thisModel.getDocumentId(), { "urls": urls, "method": "APPEND" }, index)
            drop.accept()
        }
    }

    onContentYChanged: if (dragOngoing) dropIndex = computeDropIndex(dragPoint.x, dragPoint.y)

    // Scrolls while a drag rests near the top or bottom edge.
    Timer {
        id: autoScroll
        interval: 10
        repeat: false
        onTriggered: {
            if (!grid.dragOngoing)
                return
            var margin = CommonConstants.autoScrollMargin
            var y = grid.dragPoint.y
            var step = y < margin ? -(margin - y) : y > grid.height - margin ? y - (grid.height - margin) : 0
            if (step === 0)
                return
            var top = grid.originY
            var bottom = grid.originY + Math.max(0, grid.contentHeight - grid.height)
            grid.contentY = Math.max(top, Math.min(bottom, grid.contentY + step))
            restart()
        }
    }

    Connections {
        target: typeof contentView !== "undefined" ? contentView : null
        ignoreUnknownSignals: true
        // Brings the current cell into view once a mode's animation ends; a cell in view stays
        // where it is, and the view makes no cells.
        function onViewModeChanged() { grid.positionViewAtIndex(grid.currentIndex, GridView.Contain) }
    }
}
