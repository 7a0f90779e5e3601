import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants

// The hover frame around an editable object of a page.
Rectangle {
    id: frame
    objectName: "pageObjectFrame"

    property var frameInfo: ({})
    readonly property var boundingRect: frameInfo.boundingRect || Qt.rect(0, 0, 0, 0)
    readonly property var visibleSize: frameInfo.visibleSize || Qt.size(0, 0)

    x: boundingRect.x
    y: boundingRect.y
    width: boundingRect.width
    height: boundingRect.height
    color: "transparent"

    Rectangle {
        objectName: "visibleFrame"
        anchors.centerIn: parent
        width: frame.visibleSize.width + CommonConstants.hoverIndent
        height: frame.visibleSize.height + CommonConstants.hoverIndent
        rotation: frame.frameInfo.rotation || 0
        color: "transparent"
        border.width: 1
        border.color: "#808080"
        antialiasing: true
    }
}
