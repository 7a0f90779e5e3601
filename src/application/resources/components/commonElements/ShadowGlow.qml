import QtQuick 2.12
import QtGraphicalEffects 1.12

// The glow of a Shadow (`root`, the shadow that loads it), filling its rectangle.
RectangularGlow {
    glowRadius: 7
    spread: 0.1
    color: "black"
    opacity: 0.3
    cornerRadius: root.radius + 7
    visible: root.visible
}
