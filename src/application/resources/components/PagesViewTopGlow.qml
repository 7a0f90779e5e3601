import QtQuick 2.12
import QtGraphicalEffects 1.12

// The shade along the top of the page view (PagesView.qml).
RectangularGlow {
    glowRadius: 1
    spread: 0.05
    color: "black"
    opacity: 0.2
    cornerRadius: 10
}
