import QtQuick 2.12
import QtQuick.Templates 2.12 as T
import com.zarvel.qmlitems 1.0
import com.zarvel.qmlmodels 1.0

// The files of the convert and merge windows as rows laid out by hand: rows follow the model's
// insertions and removals, a held row is dragged to a new place (a dashed placeholder marks
// it), the list scrolls by the wheel, the scroll bar and a row dragged to an edge. The model
// moves its rows without notification; the view has already moved its items by then.
Rectangle {
    id: root

    property var model: null
    property Component fileItem: Component { FileListViewItem {} }
    property Component dashedItem: Component {
        DashedBorderRect {
            width: 746
            height: 52
            borderWidth: 1
            radius: 4
            color: "#0090ff"
        }
    }

    readonly property int margins: 16
    readonly property int spacing: 16
    readonly property int scrollStep: 150
    readonly property int rowHeight: 52

    // Rows in display order; the dragged row (or null) and the place it was last moved to.
    property var items: []
    property int itemsCount: 0
    property Item draggedItem: null
    property int lastMovedIndex: -1
    property Item placeholder: null
    property bool animationEnabled: true

    readonly property real visibleTop: Math.abs(content.y)
    readonly property real displayHeight: clipArea.height
    readonly property real visibleBottom: displayHeight + visibleTop
    readonly property real contentHeight: itemsCount > 0 ? margins + itemsCount * (rowHeight + spacing) : 0

    color: enabled ? "#E8EAED" : "#fcfbfc"

    function rowY(index) {
        return margins + (rowHeight + spacing) * index
    }
    function place(item, index) {
        item.x = margins
        item.y = rowY(index)
    }
    function indexOfPosition(position) {
        for (var i = 0; i < items.length; ++i)
            if (items[i].position === position)
                return i
        return -1
    }
    function renumber() {
        for (var i = 0; i < items.length; ++i)
            items[i].position = i + 1
    }
    function scrollTo(top) {
        content.y = -Math.max(0, Math.min(top, Math.max(0, contentHeight - displayHeight)))
    }
    function scrollUp() {
        content.y += Math.min(scrollStep, visibleTop)
    }
    function scrollDown() {
        content.y -= Math.min(scrollStep, Math.max(0, contentHeight - visibleBottom))
    }

    function createRow(modelIndex, row) {
        if (fileItem.status !== Component.Ready) {
            guiLogsController.logError("Error loading component:%1".arg(fileItem.errorString()))
            return
        }
        var item = fileItem.createObject(content, {
            name: model.data(modelIndex, FilesListModel.NameRole),
            size: model.data(modelIndex, FilesListModel.SizeRole),
            position: row + 1
        })
        if (item === null) {
            guiLogsController.logError("Failed to create file item!")
            return
        }
        item.dim = Qt.binding(function() { return !root.enabled })
        wire(item)
        items.push(item)
        itemsCount = items.length
        place(item, items.length - 1)
    }

    function removeRow(index) {
        if (index < 0 || index >= items.length) {
            guiLogsController.logError("Incorrect index for remove file item: %1!".arg(index))
            return
        }
        animationEnabled = false
        var removed = items.splice(index, 1)[0]
        itemsCount = items.length
        if (removed === draggedItem)
            endDrag()
        removed.parent = null
        removed.destroy()
        if (contentHeight > displayHeight)
            content.y += Math.min(rowHeight + spacing, visibleTop)
        // Never leave the content scrolled past its end, where no scroll bar could bring it back.
        scrollTo(visibleTop)
        animationEnabled = true
        for (var i = index; i < items.length; ++i) {
            place(items[i], i)
            items[i].position = i + 1
        }
    }

    // Rows left behind by a clear, which the model does not report one by one.
    function removeAllRows() {
        endDrag()
        for (var i = 0; i < items.length; ++i) {
            items[i].parent = null
            items[i].destroy()
        }
        items = []
        itemsCount = 0
        animationEnabled = false
        content.y = 0
        animationEnabled = true
    }

    function wire(item) {
        item.removeItemRequested.connect(function() { root.model.remove(item.position - 1) })
        item.dragStarted.connect(function() { startDrag(item) })
        item.dragFinished.connect(function() { finishDrag(item) })
        item.dragged.connect(function(drag) { swap(drag, item.position) })
        item.moved.connect(function() { followDraggedItem(item) })
    }

    function startDrag(item) {
        var index = items.indexOf(item)
        if (index < 0)
            return
        item.parent = root
        item.y = item.y - (visibleTop - clipArea.y)
        placeholder = dashedItem.createObject(content)
        if (placeholder)
            place(placeholder, index)
        lastMovedIndex = index
        draggedItem = item
    }

    function finishDrag(item) {
        if (indexOfPosition(item.position) < 0 || item !== draggedItem)
            return
        item.parent = content
        place(item, lastMovedIndex)
        endDrag()
        renumber()
    }

    function endDrag() {
        if (placeholder)
            placeholder.destroy()
        placeholder = null
        draggedItem = null
        lastMovedIndex = -1
    }

    // The model moves one row; two moves exchange rows that are not neighbours.
    function swap(dragPosition, dropPosition) {
        var dragIndex = indexOfPosition(dragPosition)
        var dropIndex = indexOfPosition(dropPosition)
        if (dragIndex < 0 || dropIndex < 0 || dragIndex === dropIndex)
            return
        if (placeholder)
            place(placeholder, dropIndex)
        place(items[dropIndex], dragIndex)
        var dropped = items[dropIndex]
        items[dropIndex] = items[dragIndex]
        items[dragIndex] = dropped
        var first = Math.min(dragIndex, dropIndex)
        var last = Math.max(dragIndex, dropIndex)
        model.move(first, last)
        if (last - first > 1)
            model.move(last - 1, first)
        lastMovedIndex = dropIndex
    }

    function followDraggedItem(item) {
        if (item !== draggedItem)
            return
        if (item.y <= 10)
            scrollUp()
        else if (item.y + item.height >= clipArea.y + displayHeight - 10 && visibleBottom < contentHeight)
            scrollDown()
    }

    // While the content scrolls under a dragged row, the row takes the place it covers most.
    function checkOverlap() {
        if (!draggedItem)
            return
        var topLeft = draggedItem.mapToItem(content, 0, 0)
        for (var i = 0; i < items.length; ++i) {
            var other = items[i]
            if (other === draggedItem)
                continue
            var w = Math.min(topLeft.x + draggedItem.width, other.x + other.width) - Math.max(topLeft.x, other.x)
            var h = Math.min(topLeft.y + draggedItem.height, other.y + other.height) - Math.max(topLeft.y, other.y)
            if (w > 0 && h > 0 && w * h > other.width * other.height / 2) {
                swap(draggedItem.position, other.position)
                return
            }
        }
    }

    function onModelEmpty() {
        if (items.length > 0)
            removeAllRows()
    }

    // Connections cannot name a signal that starts with a capital. The model outlives the
    // window, so the handler goes with the list.
    property var emptySource: null
    Component.onCompleted: {
        if (!model)
            return
        for (var i = 0; i < model.rowCount(); ++i)
            createRow(model.index(i, 0), i)
        emptySource = model
        emptySource.Empty.connect(onModelEmpty)
    }
    Component.onDestruction: {
        if (emptySource)
            emptySource.Empty.disconnect(onModelEmpty)
    }

    Connections {
        target: root.model
        // The list model reports an appended row under a parent index that names the new row.
        function onRowsInserted(parent, first, last) { root.createRow(parent, first) }
        function onRowsRemoved(parent, first, last) { root.removeRow(first) }
    }

    Item {
        id: clipArea
        objectName: "clipArea"
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        clip: true

        Item {
            id: content
            objectName: "content"
            width: parent.width
            height: Math.max(root.contentHeight, clipArea.height)
            onYChanged: root.checkOverlap()
            Behavior on y {
                enabled: root.animationEnabled
                NumberAnimation { duration: 500; easing.type: Easing.Linear }
            }
        }
    }

    MouseArea {
        objectName: "wheelArea"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: {
            if (root.contentHeight <= root.displayHeight)
                return
            if (wheel.angleDelta.y > 0)
                root.scrollUp()
            else if (wheel.angleDelta.y < 0)
                root.scrollDown()
        }
    }

    T.ScrollBar {
        id: scrollBar
        objectName: "scrollBar"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: 10
        orientation: Qt.Vertical
        size: root.contentHeight > 0 ? Math.min(1, root.displayHeight / root.contentHeight) : 1
        position: root.contentHeight > 0 ? root.visibleTop / root.contentHeight : 0
        contentItem: Rectangle {
            objectName: "scrollHandle"
            implicitWidth: 10
            radius: 1
            color: root.enabled ? "#c5c4c7" : "#f0f0f1"
            visible: root.contentHeight - 1 > root.displayHeight
        }
        onPressedChanged: root.animationEnabled = !pressed
        onPositionChanged: {
            if (pressed)
                content.y = -(root.contentHeight * position)
        }
    }
}
