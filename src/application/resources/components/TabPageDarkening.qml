import QtQuick 2.12
import QtGraphicalEffects 1.12

// The tab page dimmed by TabPageContent while a merge or convert window of its window is open.
BrightnessContrast {
    source: tabPageRoot
    brightness: tabPageDarkening.brightness
}
