import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "js/CommonConstants.js" as CommonConstants

// The drop indicator at one gap of the thumbnails: pages dropped here go to dropIndex.
Item {
    id: area

    property int dropIndex: 0
    property var previewGrid
    readonly property bool current: previewGrid.dropIndex === dropIndex
    readonly property bool fsp: tabPageState.previewMode === TabPageState.PreviewMode.FSP && previewGrid.columns > 1
    readonly property color indicatorColor: "#4f9ff6"

    width: parent ? parent.width : 0
    height: 125
    visible: current
    opacity: previewGrid.dragOngoing && (previewGrid.moveAllowed || previewGrid.urlsDragged) ? 0.8 : 0

    // The thumbnails on both sides of the gap, or null; looked up only while the indicator shows.
    readonly property var before: current ? previewGrid.thumbnailAt(dropIndex - 1) : null
    readonly property var after: current ? previewGrid.thumbnailAt(dropIndex) : null
    readonly property bool rowStart: dropIndex % Math.max(1, previewGrid.columns) === 0
    readonly property bool straight: dropIndex === 0 || dropIndex === previewGrid.count
                                     || (before !== null && before.height === CommonConstants.previewItemWidth)
                                     || (after !== null && after.height === CommonConstants.previewItemWidth)

    function gapX() {
        var cell = CommonConstants.previewCellWidth
        if (after === null || rowStart || before === null)
            return cell
        var right = cell / 2 + before.width / 2
        var left = cell + cell / 2 - after.width / 2
        return (right + left) / 2
    }
    function gapY() {
        var cellHeight = CommonConstants.previewCellHeight
        var centre = cellHeight / 2 - 6
        var bottom = before !== null ? centre + before.height / 2 : centre - CommonConstants.previewItemHeight / 2 - 10
        if (after === null)
            return before !== null ? cellHeight - 5 : bottom
        var top = cellHeight + centre - after.height / 2
        return (bottom + top) / 2
    }

    Rectangle {
        objectName: "verticalIndicator"
        visible: area.fsp
        x: area.gapX() - width / 2
        y: (CommonConstants.previewCellHeight - height) / 2 - 6
        width: 5
        height: 125
        color: area.indicatorColor
    }
    Item {
        objectName: "horizontalIndicator"
        visible: !area.fsp
        width: 126
        height: 5
        x: (area.width - width) / 2
        y: area.gapY() - height / 2
        Rectangle {
            objectName: "straightBar"
            visible: area.straight
            anchors.fill: parent
            color: area.indicatorColor
        }
        Rectangle {
            objectName: "leftBar"
            visible: !area.straight
            width: 47
            height: parent.height
            color: area.indicatorColor
        }
        Rectangle {
            objectName: "rightBar"
            visible: !area.straight
            x: parent.width - width
            width: 47
            height: parent.height
            color: area.indicatorColor
        }
    }
}
