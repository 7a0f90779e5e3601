import QtQuick 2.12
import QtQuick.Window 2.12
import "js/CommonConstants.js" as CommonConstants
import "js/StartPageHelper.js" as StartPageHelper

// A document preview of the start page: fitted, never cached (a regenerated preview shows at
// once), framed unless it is the placeholder, shaded until loaded. Read only while its window is
// on screen: a start page kept out of sight would read previews the list is removing meanwhile.
Item {
    id: root
    property url source
    property string toolTipText: ""
    readonly property bool onScreen: Window.window !== null && Window.window.visibility !== Window.Hidden
    visible: customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)

    Image {
        id: image
        anchors.fill: parent
        source: root.onScreen ? root.source : ""
        fillMode: Image.PreserveAspectFit
        mipmap: true
        cache: false
        asynchronous: true
    }
    Rectangle {
        x: (root.width - image.paintedWidth) / 2 - 1
        y: (root.height - image.paintedHeight) / 2 - 1
        width: image.paintedWidth + 2
        height: image.paintedHeight + 2
        color: "transparent"
        border.width: 1
        border.color: "#E8E9ED"
        visible: image.status === Image.Ready && String(image.source) !== StartPageHelper.placeholderPreview
    }
    Rectangle {
        anchors.fill: parent
        color: "#39434C"
        opacity: 0.11
        visible: image.status !== Image.Ready
    }
    ToolTip {
        text: root.toolTipText
        enabled: root.toolTipText !== ""
    }
}
