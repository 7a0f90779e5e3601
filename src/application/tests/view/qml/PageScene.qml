import QtQuick 2.12
import com.zarvel.qmlitems 1.0

// The page view as the tests see it: a column of thumbnails and the list of page delegates,
// both over the context's "pagesModel".
Rectangle {
    id: scene
    width: 1280
    height: 900
    color: "#d8d8d8"

    // The control of a page as the page-view scripts look it up: by object name and id.
    function findControl(row, name, id) {
        var delegates = pages.contentItem.children
        for (var i = 0; i < delegates.length; ++i) {
            var page = delegates[i].children.length > 0 ? delegates[i].children[0] : null
            if (!page || page.objectName !== "page" || page.delegateIndex !== row)
                continue
            for (var j = 0; j < page.children.length; ++j) {
                var child = page.children[j]
                if (child.objectName === name && child.id === id)
                    return child
            }
        }
        return null
    }

    ListView {
        id: previews
        objectName: "previews"
        width: 150
        height: parent.height
        spacing: 12
        topMargin: 12
        cacheBuffer: 0
        model: pagesModel
        delegate: Item {
            id: previewDelegate
            x: 17
            width: 116
            height: 162
            PageListItem {
                objectName: "preview"
                width: 116
                height: 162
                anchors.fill: parent
                preview: model.previewData
                onWidthChanged: previewDelegate.width = imageWidth
                onHeightChanged: previewDelegate.height = imageHeight
            }
        }
    }

    ListView {
        id: pages
        objectName: "pages"
        x: previews.width
        width: parent.width - previews.width
        height: parent.height
        spacing: 10
        topMargin: 10
        clip: true
        model: pagesModel
        delegate: Item {
            width: Math.max(pageItem.width, ListView.view.width)
            height: pageItem.height
            PageItem {
                id: pageItem
                objectName: "page"
                anchors.centerIn: parent
                property int delegateIndex: index
                property bool releasePageBeforeDestroy: false
                page: model.pageData
                Component.onDestruction: if (releasePageBeforeDestroy) release()
            }
        }
    }
}
