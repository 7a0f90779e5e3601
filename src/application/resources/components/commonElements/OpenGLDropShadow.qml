import QtQuick 2.12
import QtGraphicalEffects 1.12

// A drop shadow made only where OpenGL draws the scene: the blur asks for an OpenGL context when
// it is made, and where Qt draws in software there is none (and Qt says so on stderr). Fill the
// item it shadows.
Loader {
    id: shadow

    property Item source
    property color color
    property real radius
    property int samples
    property real verticalOffset
    property bool transparentBorder: false

    active: GraphicsInfo.api === GraphicsInfo.OpenGL
    sourceComponent: Component {
        DropShadow {
            source: shadow.source
            color: shadow.color
            radius: shadow.radius
            samples: shadow.samples
            verticalOffset: shadow.verticalOffset
            transparentBorder: shadow.transparentBorder
        }
    }
}
