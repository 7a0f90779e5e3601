import QtQuick 2.12

// A glow behind the target; declare it before the target so that it lies beneath.
Rectangle {
    id: root
    property Item target
    anchors.fill: target
    implicitWidth: target ? target.width + 2 : 0
    implicitHeight: target ? target.height + 2 : 0

    // By address and only where OpenGL draws the scene: QtGraphicalEffects is then not read with
    // a tab whose scene Qt draws in software, nor is a glow made for every page and thumbnail.
    Loader {
        anchors.fill: parent
        active: GraphicsInfo.api === GraphicsInfo.OpenGL
        source: "ShadowGlow.qml"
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
