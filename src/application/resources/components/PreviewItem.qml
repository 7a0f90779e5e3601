import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants
import "js/MultiselectHelper.js" as MultiselectHelper

// One thumbnail: the page's preview, its shadow or a loading placeholder, and its number.
Item {
    id: previewItem

    property int pageNumber: 0
    property var draggedItemParent
    property var previewData
    property alias listItem: pageListItem
    property alias clickArea: clickArea
    readonly property bool hasImage: imageReady

    property bool imageReady: false

    width: CommonConstants.previewItemWidth
    height: CommonConstants.previewItemHeight

    // The thumbnail takes the size of the painted preview once it is known.
    function updateSize() {
        imageReady = pageListItem.haveValidImage()
        if (pageListItem.imageWidth > 0 && pageListItem.imageHeight > 0) {
            width = pageListItem.imageWidth
            height = pageListItem.imageHeight
        }
    }

    // Plain copies of a mouse event, which lives only while its handler runs.
    function mouseOf(mouse) {
        return { button: mouse.button, modifiers: mouse.modifiers, x: mouse.x, y: mouse.y }
    }
    function popupMenu() {
        if (!thisModel.isEditPagesProtected())
            thumbnailList.popupPageMenu()
    }

    Shadow {
        target: pageListItem
        visible: previewItem.imageReady
    }
    PageListItem {
        id: pageListItem
        objectName: "pageListItem"
        anchors.fill: parent
        preview: previewItem.previewData
        onImageChanged: previewItem.updateSize()
        onSizeChanged: previewItem.updateSize()
        Component.onCompleted: previewItem.updateSize()
    }
    ZarvelLogoLoader {
        id: loader
        visible: !previewItem.imageReady
        circleWidth: 14
        circleHeight: 14
        distanceBetweenCircles: 10
        onWidthChanged: placePreview()
        onHeightChanged: placePreview()
        Component.onCompleted: placePreview()
    }
    Text {
        objectName: "pageNumber"
        anchors.top: parent.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        height: 12
        text: previewItem.pageNumber + 1
        font.family: CommonConstants.defaultFont
        font.pixelSize: 11
        color: CommonConstants.blackTextColor
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: {
                if (mouse.button === Qt.RightButton) {
                    thumbnailList.itemClicked(previewItem.pageNumber, previewItem.mouseOf(mouse))
                    previewItem.popupMenu()
                    return
                }
                thumbnailList.itemClicked(previewItem.pageNumber, previewItem.mouseOf(mouse))
            }
        }
    }
    MouseArea {
        id: clickArea
        objectName: "thumbnailMouseArea"
        anchors.fill: parent
        anchors.margins: -10
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: customizationManager.getAvailable("dragContent", CommonConstants.controlAvailableTypes.enabled)
                     ? previewItem.draggedItemParent.dragProxy : null
        drag.axis: tabPageState.previewMode === TabPageState.PreviewMode.FSP ? Drag.XAndYAxis : Drag.YAxis
        drag.smoothed: false
        drag.threshold: 4

        onPressed: {
            var grid = previewItem.draggedItemParent
            grid.currentIndex = previewItem.pageNumber
            if (!MultiselectHelper.isIndexSelected(previewItem.pageNumber) && !MultiselectHelper.isMultiselectModifierPresent(mouse))
                thumbnailList.itemClicked(previewItem.pageNumber, previewItem.mouseOf(mouse))
            thumbnailList.deselectObjects()
            grid.prepareDrag(previewItem, mapToItem(grid.contentItem, mouse.x, mouse.y))
            thumbnailList.setFocus()
        }
        onReleased: {
            if (drag.active)
                return
            if (mouse.button === Qt.RightButton)
                previewItem.popupMenu()
            thumbnailList.itemClicked(previewItem.pageNumber, previewItem.mouseOf(mouse))
        }
        onDoubleClicked: {
            if (!MultiselectHelper.isMultiselectModifierPresent(mouse))
                thumbnailList.itemDoubleClicked(previewItem.pageNumber)
        }
        drag.onActiveChanged: {
            var grid = previewItem.draggedItemParent
            if (drag.active)
                grid.startDrag(previewItem.pageNumber)
            else
                grid.finishDrag()
        }
    }
}
