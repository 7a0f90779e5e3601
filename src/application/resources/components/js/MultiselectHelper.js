// Page selection rules of the thumbnails. Runs in the tab's scope: thumbnailList comes from the
// calling QML file (its selectedItems, currentIndex, count and shiftSelectionBaseIndex).

function range(from, to) {
    var rows = []
    for (var i = Math.min(from, to); i <= Math.max(from, to); ++i)
        rows.push(i)
    return rows
}

function onNewIndex(newIndex, currentIndex, mouse) {
    var ctrl = (mouse.modifiers & Qt.ControlModifier) !== 0
    var shift = (mouse.modifiers & Qt.ShiftModifier) !== 0
    // The anchor is the last plain click or the last Ctrl click that selected a page.
    var deselecting = ctrl && mouse.button !== Qt.RightButton && isIndexSelected(newIndex)
    if (thumbnailList.shiftSelectionBaseIndex === -1 || (!shift && !deselecting))
        thumbnailList.shiftSelectionBaseIndex = newIndex
    if (mouse.button === Qt.RightButton) {
        if (isIndexSelected(newIndex))
            return
        thumbnailList.selectedItems = [newIndex]
    } else if (ctrl) {
        var selection = thumbnailList.selectedItems.slice()
        var at = selection.indexOf(newIndex)
        if (at >= 0)
            selection.splice(at, 1)
        else
            selection.push(newIndex)
        selection.sort(function(a, b) { return a - b })
        thumbnailList.selectedItems = selection
    } else if (shift) {
        thumbnailList.selectedItems = range(thumbnailList.shiftSelectionBaseIndex, newIndex)
    } else {
        thumbnailList.selectedItems = [newIndex]
    }
    thumbnailList.currentIndex = newIndex
}

function selectAll() {
    thumbnailList.selectedItems = thumbnailList.count > 0 ? range(0, thumbnailList.count - 1) : []
}

function deselectAll() {
    thumbnailList.selectedItems = []
    thumbnailList.shiftSelectionBaseIndex = -1
}

function updateSelection(index, count) {
    if (count === 0)
        return
    thumbnailList.selectedItems = range(index, index + count - 1)
    thumbnailList.currentIndex = index
}

function isAnyPageSelected() {
    return thumbnailList.selectedItems.length > 0
}

function areAllPagesSelected() {
    return thumbnailList.selectedItems.length === thumbnailList.count
}

function isIndexSelected(index) {
    return thumbnailList.selectedItems.indexOf(index) >= 0
}

function isMultiselectModifierPresent(mouse) {
    return (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) !== 0
}
