import QtQuick 2.12
import QtGraphicalEffects 1.12

// The blur of an OpenGLDropShadow (`shadow`, the loader that makes it).
DropShadow {
    source: shadow.source
    color: shadow.color
    radius: shadow.radius
    samples: shadow.samples
    verticalOffset: shadow.verticalOffset
    transparentBorder: shadow.transparentBorder
}
