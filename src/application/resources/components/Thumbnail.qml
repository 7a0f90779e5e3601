import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import "js/CommonConstants.js" as CommonConstants

// The drag image of the thumbnails: the dragged page, the sheets behind it and the count.
Item {
    id: thumbnail
    objectName: "dragThumbnail"

    property int selectedCount: thumbnailList.selectedItems.length
    property alias image: thumbnailItem.image

    width: 162
    height: 116
    visible: false
    opacity: 0.65

    function updatePageImage(documentId, pageNumber) {
        var image = modelController.getPageCustomImage(documentId, pageNumber, Qt.size(width, height))
        if (image)
            thumbnailItem.image = image
    }

    ThumbnailSheet {
        x: 11
        y: -13
        visible: thumbnail.selectedCount >= 3
    }
    ThumbnailSheet {
        x: 5
        y: -7
        visible: thumbnail.selectedCount >= 2
    }
    ThumbnailSheet {
        x: -1
        y: -1
        ThumbnailItem {
            id: thumbnailItem
            x: 1
            y: 1
            width: thumbnail.width
            height: thumbnail.height
        }
    }
    Rectangle {
        objectName: "selectedCountBadge"
        anchors.centerIn: parent
        visible: thumbnail.selectedCount > 1
        width: countText.implicitWidth + 12
        height: countText.implicitHeight + 8
        radius: 4
        color: "#4f9ff6"
        Text {
            id: countText
            anchors.centerIn: parent
            text: thumbnail.selectedCount
            color: "white"
            font.family: "Open Sans"
            font.pixelSize: 11
        }
    }
}
