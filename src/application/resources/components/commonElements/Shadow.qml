import QtQuick 2.12
import QtGraphicalEffects 1.12

// A glow behind the target; declare it before the target so that it lies beneath.
Rectangle {
    id: root
    property Item target
    anchors.fill: target
    implicitWidth: target ? target.width + 2 : 0
    implicitHeight: target ? target.height + 2 : 0

    RectangularGlow {
        anchors.fill: parent
        glowRadius: 7
        spread: 0.1
        color: "black"
        opacity: 0.3
        cornerRadius: root.radius + 7
        visible: root.visible
    }
    // Qt's software renderer draws no glow: there a thin line marks the edge instead.
    Rectangle {
        objectName: "shadowOutline"
        anchors.fill: parent
        anchors.margins: -1
        visible: root.visible && GraphicsInfo.api === GraphicsInfo.Software
        color: "transparent"
        border.color: Qt.rgba(0, 0, 0, 0.2)
        radius: root.radius + 1
    }
}
