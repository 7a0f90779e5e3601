import QtQuick 2.12

// A drop shadow made only where OpenGL draws the scene: the blur asks for an OpenGL context when
// it is made, and where Qt draws in software there is none (and Qt says so on stderr). By address,
// so QtGraphicalEffects is read only there. Fill the item it shadows.
Loader {
    id: shadow

    property Item source
    property color color
    property real radius
    property int samples
    property real verticalOffset
    property bool transparentBorder: false

    active: GraphicsInfo.api === GraphicsInfo.OpenGL
    // Not `source`: this loader's `source` is the item it shadows.
    sourceComponent: active ? Qt.createComponent("OpenGLDropShadowEffect.qml") : null
}
